// The columns of a table offered as switches in an expander row, for a page that lets the user pick
// the columns a trigger watches.
#include "interface/objects/pages/imixin_trigger.hpp"

#include <adwaita.h>

#include <gtkmm/window.h>

#include "tests/interface/objects/editors/object_editor_test_support.hpp"

namespace orvandel::interface::objects::imixin_trigger_gui_test {
namespace {

using MixinTriggerTest = tests::EditorTest;

struct Page : IMixinTrigger {};

// The rows the expander shows, as "name:on" or "name:off".
std::vector<std::string> switches(const IMixinTrigger::Rows& rows) {
  std::vector<std::string> shown;
  for (auto* row : *rows) {
    auto* toggle = adw_action_row_get_activatable_widget(ADW_ACTION_ROW(row));
    shown.push_back(std::string(gtk_widget_get_name(row)) +
                    (gtk_switch_get_active(GTK_SWITCH(toggle)) ? ":on" : ":off"));
  }
  return shown;
}

TEST_F(MixinTriggerTest, TheTablesColumnsBecomeSwitchesAndABuildReplacesThem) {
  auto* expander = ADW_EXPANDER_ROW(adw_expander_row_new());
  auto* list = gtk_list_box_new();
  gtk_list_box_append(GTK_LIST_BOX(list), GTK_WIDGET(expander));
  Gtk::Window window;
  window.set_child(*Glib::wrap(list));
  window.present();
  // The columns chosen so far.
  gtk_widget_set_name(GTK_WIDGET(expander), "parent_code");
  Page page;
  auto rows = std::make_shared<std::vector<GtkWidget*>>();
  std::vector<std::string> toggled;
  bool done = false;
  auto build = [&](const std::string& table) {
    done = false;
    page.build_expander_widgets_async(
        expander, rows, m_connection, database(), database(), table,
        [&](GtkWidget* row) { toggled.push_back(gtk_widget_get_name(row)); },
        [&](const auto& result) {
          try {
            page.build_expander_widgets_finish(result);
          } catch (const Glib::Error&) {
          }
          done = true;
        });
    ASSERT_TRUE(tests::iterate_until([&] { return done; }));
  };
  build("child");
  EXPECT_EQ(switches(rows), (std::vector<std::string>{"id:off", "parent_code:on"}));
  gtk_switch_set_active(GTK_SWITCH(adw_action_row_get_activatable_widget(ADW_ACTION_ROW(rows->front()))), TRUE);
  EXPECT_EQ(toggled, (std::vector<std::string>{"id"}));
  auto* first = rows->front();
  EXPECT_EQ(gtk_widget_get_ancestor(first, ADW_TYPE_EXPANDER_ROW), GTK_WIDGET(expander));

  // A second build takes the first one's rows away.
  g_object_ref(first);
  build("child");
  EXPECT_EQ(rows->size(), 2u);
  EXPECT_EQ(gtk_widget_get_parent(first), nullptr);
  g_object_unref(first);

  // A table the server does not know: the box says so, the rows stay.
  build("no_such_table");
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }));
  EXPECT_EQ(message_headings().front(), "Failed to load table schema");
  EXPECT_EQ(rows->size(), 2u);
}

}  // namespace
}  // namespace orvandel::interface::objects::imixin_trigger_gui_test
