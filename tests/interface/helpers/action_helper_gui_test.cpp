/*
 * Checks the static ActionHelper against a real Gtk::Window and a Gio action group: activating
 * actions, changing their state and sensitivity, refusing links, building menus and picking an
 * image file. The helper reaches the window and the group through two callbacks that a test
 * installs first, and the fixture clears them afterwards. Menu tests read the returned models
 * directly, while the picker test answers through a stub and then looks at the label or at the
 * alert that opens.
 */
#include "interface/helpers/action_helper.hpp"

#include <adwaita.h>
#include <giomm/simpleaction.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "interface/helpers/file_picker.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::helpers::action_helper_gui_test {
namespace {

class ActionHelperTest : public tests::GuiTest {
protected:
  // The two sources are static state of the helper, and the lambdas a test installs capture its
  // local variables by reference. They are emptied here so that no later test calls into a window
  // or group that is gone.
  void TearDown() override {
    ActionHelper::set_main_window_source({});
    ActionHelper::set_group_lookup({});
    GuiTest::TearDown();
  }

  // Labels of a menu's items, submenus and sections opened as "label>" and "[".
  static std::vector<std::string> labels(const Glib::RefPtr<Gio::MenuModel>& menu) {
    // The result has one entry for each item, in menu order. An item without a string label, such
    // as an untitled section, gives an empty string, so positions and counts still match the menu.
    std::vector<std::string> out;
    for (int i = 0; i < menu->get_n_items(); ++i) {
      auto label = menu->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VariantType("s"));
      std::string text;
      if (label) text = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get();
      out.push_back(text);
    }
    return out;
  }
};

TEST_F(ActionHelperTest, ActivatesGroupActionsOnTheMainWindowAndChangesState) {
  Gtk::Window window;
  auto group = Gio::SimpleActionGroup::create();
  int about = 0;
  std::string opened;
  group->add_action("about", [&] { ++about; });
  group->add_action_with_parameter("open", Glib::VariantType("s"), [&](const Glib::VariantBase& value) {
    opened = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
  });
  auto mode = group->add_action_radio_string("mode", "a");
  window.insert_action_group("workbench", group);
  ActionHelper::set_main_window_source([&] { return &window; });
  ActionHelper::set_group_lookup(
      [&](const std::string& name) { return name == "workbench" ? group : Glib::RefPtr<Gio::SimpleActionGroup>(); });

  EXPECT_TRUE(ActionHelper::activate_action("workbench", "about"));
  EXPECT_EQ(about, 1);
  // Here group and action come as one dotted name, and the string reaches the handler as the "s"
  // parameter.
  EXPECT_TRUE(ActionHelper::activate_action_simple("workbench.open", std::string("x.sql")));
  EXPECT_EQ(opened, "x.sql");
  EXPECT_FALSE(ActionHelper::activate_action("workbench", "missing"));

  // The radio action starts at "a", so reading "b" back shows that the state was changed on the
  // group's own action.
  ActionHelper::update_action_state("workbench", "mode", Glib::Variant<Glib::ustring>::create("b"));
  Glib::ustring state;
  mode->get_state(state);
  EXPECT_EQ(std::string(state), "b");
  ActionHelper::update_action_sensitive("workbench", "about", false);
  EXPECT_FALSE(std::dynamic_pointer_cast<Gio::SimpleAction>(group->lookup_action("about"))->get_enabled());

  ActionHelper::set_main_window_source([] { return nullptr; });
  EXPECT_FALSE(ActionHelper::activate_action("workbench", "about"));
}

TEST_F(ActionHelperTest, OnlyWebAndMailLinksLeaveTheProgram) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "smb://host/share", ""})
    EXPECT_FALSE(ActionHelper::open_with_default_app(url)) << url;
}

TEST_F(ActionHelperTest, MenusHaveTheirSections) {
  // Rows starting with "-" are separators. The leading one, the doubled pair and the trailing one
  // must not create empty sections, so these six rows give two sections, A and B.
  const std::vector<std::vector<std::string>> rows = {{"-", "", "", "", ""},         {"i", "A", "win.a", "", ""},
                                                      {"-", "", "", "", ""},         {"-", "", "", "", ""},
                                                      {"i", "B", "win.b", "s", "x"}, {"-", "", "", "", ""}};
  auto tools = ActionHelper::build_tools_menu(rows);
  ASSERT_EQ(tools->get_n_items(), 2);
  EXPECT_EQ(labels(tools->get_item_link(0, Gio::MenuModel::Link::SECTION)), std::vector<std::string>{"A"});
  EXPECT_EQ(labels(tools->get_item_link(1, Gio::MenuModel::Link::SECTION)), std::vector<std::string>{"B"});

  auto encodings = ActionHelper::build_encoding_menu("workspace.encoding", false);
  ASSERT_EQ(encodings->get_n_items(), 3);
  auto first = labels(encodings->get_item_link(0, Gio::MenuModel::Link::SECTION));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find("(UTF-8)"), std::string::npos);
  auto common = labels(encodings->get_item_link(1, Gio::MenuModel::Link::SECTION));
  EXPECT_EQ(common.size(), 5u);

  auto languages = ActionHelper::build_language_menu("workspace.language", true);
  ASSERT_EQ(languages->get_n_items(), 3);
  EXPECT_EQ(labels(languages), (std::vector<std::string>{"", "", ""}));
}

TEST_F(ActionHelperTest, ImageFilePickerWritesThePathOrSaysWhyNot) {
  tests::FilePickerStub picker;
  // This is a reference to the stub's own list, so the count grows from 1 to 2 as the helper asks
  // again.
  const auto& requests = picker.requests();
  Gtk::Window window;
  Gtk::Label label("none");
  window.set_child(label);
  window.present();

  ActionHelper::load_image_file(label, "label");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "Open file");
  EXPECT_EQ(requests[0].folder, FilePicker::special_dir(G_USER_DIRECTORY_PICTURES));
  ASSERT_EQ(requests[0].filters.size(), 4u);
  EXPECT_EQ(requests[0].filters[0].name, "All images files");
  EXPECT_EQ(requests[0].filters[0].patterns, (std::vector<std::string>{"*.bmp", "*.png", "*.jpg", "*.jpeg"}));
  picker.answer(FilePicker::Outcome::CHOSEN, "/srv/img/logo.png");
  EXPECT_EQ(label.get_label(), "/srv/img/logo.png");

  // Here even a dismissal is told, over the target's window.
  ActionHelper::load_image_file(label, "label");
  ASSERT_EQ(requests.size(), 2u);
  picker.answer(FilePicker::Outcome::DISMISSED, "", "Dismissed by user");
  EXPECT_EQ(label.get_label(), "/srv/img/logo.png");
  Gtk::Window* alert = nullptr;
  // The test holds no pointer to the alert, so it is looked for among GTK's top-level windows.
  for (auto* each : Gtk::Window::list_toplevels())
    if (ADW_IS_MESSAGE_DIALOG(each->gobj()) && each->get_visible()) alert = each;
  ASSERT_NE(alert, nullptr);
  EXPECT_STREQ(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(alert->gobj())),
               "Failed to open the file: Dismissed by user");
  EXPECT_EQ(alert->get_transient_for(), &window);
  // GTK keeps its own reference to a top-level window until it is destroyed, so the alert would
  // otherwise outlive this test.
  gtk_window_destroy(GTK_WINDOW(alert->gobj()));
}

}  // namespace
}  // namespace orvandel::interface::helpers::action_helper_gui_test
