/*
 * Checks the page of tool tiles without a server and without the real tools. The fixture puts stub
 * actions in the window's "tools" group, and each stub records its name in a shared list, so a
 * simulated press on a tile can be followed from the gesture to the action it runs. The same test
 * also covers rebuilding, selection and the layout of the tiles.
 */
#include "interface/objects/tools/tools_view.hpp"

#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/gestureclick.h>

#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::objects::tools_view_gui_test {
namespace {

using contracts::ide::PageType;

class ToolsViewTest : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Never opened: the page needs a connection object, not a server.
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    workspace = std::make_unique<tests::TestWorkspace>(connection);
    tools = Gio::SimpleActionGroup::create();
    for (const char* name : {"export", "import", "history", "document", "diagram"}) {
      auto action = Gio::SimpleAction::create(name);
      // Capturing name by value copies a pointer to a string literal, which stays valid after the
      // loop ends.
      action->signal_activate().connect([this, name](const Glib::VariantBase&) { ran.push_back(name); });
      tools->add_action(action);
    }
    // The prefix given here joins the action name, so "diagram" is found as "tools.diagram" from
    // widgets inside the window.
    workspace->window().insert_action_group("tools", tools);
    workspace->window().set_default_size(1400, 500);
    workspace->window().present();
  }
  void TearDown() override {
    workspace.reset();
    GuiTest::TearDown();
  }

  // GtkFlowBox wraps its items in FlowBoxChild widgets; this returns the tile inside each wrapper,
  // in display order.
  std::vector<Gtk::Widget*> tiles(ToolsView& view) {
    std::vector<Gtk::Widget*> result;
    for (auto* child = view.get_flow_box().get_first_child(); child; child = child->get_next_sibling())
      if (auto* box = dynamic_cast<Gtk::FlowBoxChild*>(child)) result.push_back(box->get_child());
    return result;
  }

  static std::string title_of(Gtk::Widget* tile) { return static_cast<const char*>(tile->get_data("title")); }

  std::shared_ptr<vossa::contracts::database::IConnection> connection;
  std::unique_ptr<tests::TestWorkspace> workspace;
  Glib::RefPtr<Gio::SimpleActionGroup> tools;
  std::vector<std::string> ran;
};

TEST_F(ToolsViewTest, ShowsFiveTilesThatRunTheirToolsActions) {
  auto* view = dynamic_cast<ToolsView*>(workspace->build_page(PageType::of<ToolsView>("ToolsView"), "Tools",
                                                              "orvandel-feature-tools", "", "", "", "", false, false));
  ASSERT_NE(view, nullptr);
  auto shown = tiles(*view);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(title_of(shown[0]), "Export data");
  EXPECT_EQ(title_of(shown[4]), "Model");
  EXPECT_EQ(view->active_eventbox(), nullptr);

  // A second initialize rebuilds the tiles instead of adding to them.
  view->initialize(connection, "", "", "", "");
  // Fetched anew, since the pointers in the old vector belong to the tiles just replaced.
  shown = tiles(*view);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(view->active_eventbox(), nullptr);

  // A press on "Model" runs "tools.diagram" and selects that tile.
  auto controllers = shown[4]->observe_controllers();
  ASSERT_EQ(controllers->get_n_items(), 1u);
  auto gesture = std::dynamic_pointer_cast<Gtk::GestureClick>(controllers->get_object(0));
  ASSERT_TRUE(gesture);
  // The arguments are the press count, x and y. The coordinates must be written as doubles,
  // because the variadic call reads them as such.
  g_signal_emit_by_name(gesture->gobj(), "pressed", 1, 5.0, 5.0);
  EXPECT_EQ(ran, std::vector<std::string>{"diagram"});
  EXPECT_EQ(view->active_eventbox(), shown[4]);

  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(workspace->window().gobj())));
  // Wide enough for ten: the five tiles share one line at one size.
  int y = shown[0]->get_parent()->get_allocation().get_y();
  int width = shown[0]->get_parent()->get_allocation().get_width();
  for (auto* tile : shown) {
    EXPECT_EQ(tile->get_parent()->get_allocation().get_y(), y);
    EXPECT_EQ(tile->get_parent()->get_allocation().get_width(), width);
  }
  save_png(workspace->window(), "tools-view");
}

}  // namespace
}  // namespace orvandel::interface::objects::tools_view_gui_test
