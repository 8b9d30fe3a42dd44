#include "interface/widgets/button_names.hpp"

#include <adwaita.h>

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include "interface/objects/editors/object_editor.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/connection_dialog.hpp"
#include "interface/setting/preferences_dialog.hpp"
#include "interface/widgets/toolbar.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workspace/workspace.hpp"
#include "tests/interface/app/test_application.hpp"
#include "tests/support/gui/animations.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::widgets::button_names_gui_test {
namespace {

using tests::iterate_until;

// Whether the button shows a text of its own: a label drawn inside it.
bool shows_text(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) && *gtk_label_get_text(GTK_LABEL(widget))) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    if (shows_text(child)) return true;
  return false;
}

bool has_accessible_name(GtkWidget* button) {
  return gtk_test_accessible_has_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL) ||
         gtk_test_accessible_has_relation(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
}

// Where a button is, for the message: its type, its icon and the widgets it sits in.
std::string describe(GtkWidget* button) {
  std::string text = G_OBJECT_TYPE_NAME(button);
  std::function<const char*(GtkWidget*)> icon = [&](GtkWidget* widget) -> const char* {
    if (GTK_IS_IMAGE(widget) && gtk_image_get_icon_name(GTK_IMAGE(widget)))
      return gtk_image_get_icon_name(GTK_IMAGE(widget));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      if (const char* name = icon(child)) return name;
    return nullptr;
  };
  if (const char* name = icon(button)) text += std::string(" icon ") + name;
  if (const char* name = gtk_widget_get_name(button); name && !g_str_has_prefix(name, "Gtk"))
    text += " #" + std::string(name);
  for (GtkWidget* parent = gtk_widget_get_parent(button); parent; parent = gtk_widget_get_parent(parent))
    text += std::string(" < ") + G_OBJECT_TYPE_NAME(parent);
  return text;
}

// The shown buttons below `root` that a screen reader could not name: one that shows no text of its
// own needs an accessible label. The button part of a menu or split button is checked with it.
// Returns how many buttons it looked at.
int unnamed_buttons(GtkWidget* root, std::vector<std::string>& found) {
  int seen = 0;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    if (!gtk_widget_get_mapped(child)) continue;
    if (ButtonNames::is_button(child)) {
      ++seen;
      if (!shows_text(child) && !has_accessible_name(child)) found.push_back(describe(child));
      continue;
    }
    seen += unnamed_buttons(child, found);
  }
  return seen;
}

// `expected` when that is the button's accessible label, else what the toolkit says it is.
std::string accessible_label(GtkWidget* button, const char* expected) {
  gchar* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, expected);
  std::string text = mismatch ? mismatch : expected;
  g_free(mismatch);
  return text;
}

using ButtonNamesGui = tests::GuiTest;

// A toolbar that shows its buttons as icons alone still gives each its label, to a screen reader and
// as the tooltip; a tooltip of its own is kept.
TEST_F(ButtonNamesGui, AnIconOnlyToolbarNamesEachButtonByItsLabel) {
  Gtk::Window window;
  auto* toolbar = Gtk::make_managed<Toolbar>();
  auto add = [&](const char* icon, const char* label, const char* tooltip) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    box->append(*Gtk::make_managed<Gtk::Image>(Glib::ustring(icon)));
    box->append(*Gtk::make_managed<Gtk::Label>(label));
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*box);
    if (tooltip) button->set_tooltip_text(tooltip);
    toolbar->append(*button);
    return button;
  };
  auto* save = add("document-save-symbolic", "Save", nullptr);
  auto* run = add("media-playback-start-symbolic", "Execute", "Run the statements");
  toolbar->set_style(ToolbarStyle::ICON);
  window.set_child(*toolbar);
  window.present();
  ASSERT_TRUE(iterate_until([&] { return run->get_mapped(); }));
  for (auto* button : {save, run}) {
    EXPECT_FALSE(shows_text(GTK_WIDGET(button->gobj())));
    EXPECT_TRUE(has_accessible_name(GTK_WIDGET(button->gobj())));
  }
  EXPECT_EQ(accessible_label(GTK_WIDGET(save->gobj()), "Save"), "Save");
  EXPECT_EQ(accessible_label(GTK_WIDGET(run->gobj()), "Execute"), "Execute");
  EXPECT_EQ(save->get_tooltip_text(), "Save");
  EXPECT_EQ(run->get_tooltip_text(), "Run the statements");
}

// A button whose label inside is its mnemonic is named by that label; a second name would be read
// after it ("Edit Edit"). A button that shows its text otherwise gets its name from it.
TEST_F(ButtonNamesGui, AButtonNamedByItsMnemonicLabelGetsNoSecondName) {
  ButtonNames::install();
  Gtk::Window window;
  auto* box = Gtk::make_managed<Gtk::Box>();
  auto add = [&](const char* text, bool mnemonic) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* label = Gtk::make_managed<Gtk::Label>(text, mnemonic);
    if (mnemonic) label->set_mnemonic_widget(*button);
    button->set_child(*label);
    button->set_tooltip_text("Edit");
    box->append(*button);
    return GTK_WIDGET(button->gobj());
  };
  GtkWidget* edit = add("_Edit", true);
  GtkWidget* open = add("Open", false);
  window.set_child(*box);
  window.present();
  ASSERT_TRUE(iterate_until([&] { return gtk_widget_get_mapped(open); }));
  EXPECT_TRUE(gtk_test_accessible_has_relation(GTK_ACCESSIBLE(edit), GTK_ACCESSIBLE_RELATION_LABELLED_BY));
  EXPECT_FALSE(gtk_test_accessible_has_property(GTK_ACCESSIBLE(edit), GTK_ACCESSIBLE_PROPERTY_LABEL));
  EXPECT_EQ(accessible_label(open, "Open"), "Open");
}

// The application's windows, at a width where toolbars show icons alone: the connections page, a
// workspace with every kind of page in front in turn, the connection dialog and the preferences.
TEST_F(ButtonNamesGui, EveryShownButtonOfTheApplicationHasAName) {
  auto account = tests::test_server_account();
  ASSERT_TRUE(account) << tests::no_server_message;
  const std::string db = "ot_names_" + std::to_string(getpid());
  ASSERT_TRUE(tests::run_client(*account, "",
                                "DROP DATABASE IF EXISTS `" + db + "`; CREATE DATABASE `" + db + "`; USE `" + db +
                                    "`; CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20), KEY ix_name (name));"
                                    " CREATE TRIGGER items_bi BEFORE INSERT ON items FOR EACH ROW SET NEW.name = "
                                    "TRIM(NEW.name); CREATE VIEW items_v AS SELECT id, name FROM items;"
                                    " CREATE FUNCTION items_f(a INT) RETURNS INT RETURN a + 1;"
                                    " CREATE PROCEDURE items_p(IN a INT) SELECT a")
                  .ok);
  tests::TempFolder install("orvandel-install");
  std::vector<std::string> unnamed;
  auto application = tests::TestApplication::create([&](tests::TestApplication& app) {
    auto* window = app.get_workbench();
    auto walk = [&](Gtk::Widget& root, const std::string& where) {
      // What is shown now has its place and its names, and no page is still sliding in.
      EXPECT_TRUE(tests::laid_out(GTK_WIDGET(root.gobj()))) << where;
      EXPECT_TRUE(tests::animations_ended(GTK_WIDGET(root.gobj()))) << where;
      tests::settle();
      std::vector<std::string> found;
      EXPECT_GT(unnamed_buttons(GTK_WIDGET(root.gobj()), found), 0) << where;
      for (const auto& button : found) unnamed.push_back(where + ": " + button);
    };
    ASSERT_TRUE(iterate_until([&] { return window->get_mapped(); }));
    walk(*window, "connections");

    auto server = tests::saved_profile("Names", *account);
    server->set_initial(db);
    bool opened = false;
    window->get_starter()->open_server(server, false, [&] { opened = true; });
    ASSERT_TRUE(iterate_until([&] { return opened && window->get_workspace(); }, std::chrono::seconds(20)));
    window->set_default_size(1100, 800);
    auto* workspace = window->get_open_workspaces().front();
    ASSERT_TRUE(iterate_until([&] { return !workspace->get_repository_pane().is_loading(); }));
    walk(*window, "workspace");
    const std::pair<const char*, std::string> pages[] = {
        {"QueryView", "items"},      {"ContentView", "items"},    {"SearchView", "items"},
        {"HistoryView", "items"},    {"ToolsView", "items"},      {"ModelView", "items"},
        {"TableView", "items"},      {"IndexView", "items"},      {"DatabaseView", db},
        {"TriggerView", "items_bi"}, {"StandardView", "items_v"}, {"FunctionView", "items_f"},
        {"ProcedureView", "items_p"}};
    for (const auto& [kind, object] : pages) {
      const std::string extend = std::string(kind) == "IndexView" ? "ix_name" : "";
      auto* page =
          workspace->build_page(*workspace->get_page_type(kind), kind, "", db, db, object, extend, false, false);
      ASSERT_NE(page, nullptr) << kind;
      workspace->show_worksheet(*page);
      if (auto* editor = dynamic_cast<objects::ObjectEditor*>(page)) {
        EXPECT_TRUE(iterate_until([&] { return editor->get_ready(); }, std::chrono::seconds(20))) << kind;
      }
      walk(*window, kind);
      workspace->close_worksheet(*page);
    }

    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "starter.new", "s", "MySQL"));
    setting::ConnectionDialog* connection = nullptr;
    ASSERT_TRUE(iterate_until([&] {
      for (auto* toplevel : Gtk::Window::list_toplevels())
        if ((connection = dynamic_cast<setting::ConnectionDialog*>(toplevel)) && connection->get_mapped()) return true;
      return false;
    }));
    walk(*connection, "connection dialog");
    connection->button_cancel_clicked_handler();

    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "workbench.preferences", nullptr));
    setting::PreferencesDialog* preferences = nullptr;
    ASSERT_TRUE(iterate_until([&] {
      for (auto* toplevel : Gtk::Window::list_toplevels())
        if ((preferences = dynamic_cast<setting::PreferencesDialog*>(toplevel)) && preferences->get_mapped())
          return true;
      return false;
    }));
    walk(*preferences, "preferences");
    preferences->close();
    for (auto* toplevel : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(toplevel->gobj())) toplevel->destroy();
    window->close();
  });
  application->set_app_home(install.path());
  EXPECT_EQ(application->run(0, nullptr), 0);
  tests::run_client(*account, "", "DROP DATABASE IF EXISTS `" + db + "`");
  std::string list;
  for (const auto& button : unnamed) list += "\n  " + button;
  EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " buttons without a name:" << list;
}

}  // namespace
}  // namespace orvandel::interface::widgets::button_names_gui_test
