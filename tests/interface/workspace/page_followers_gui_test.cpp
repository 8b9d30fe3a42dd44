// The parts of a workspace that follow its pages: the side pane a kind asks for serves the page in
// front, and the layout keeps a record of each document page while it is open.
#include <memory>
#include <vector>

#include <libpanel.h>

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "interface/objects/worksheet.hpp"
#include "interface/setting/layout_setting.hpp"
#include "interface/setting/work_view.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::workspace::page_followers_gui_test {
namespace {

using contracts::ide::IWorksheet;
using contracts::ide::PageType;

class ServedPage : public objects::Worksheet {
public:
  ServedPage() : Glib::ObjectBase("OrvandelServedPage") {}
};

class PlainPage : public objects::Worksheet {
public:
  PlainPage() : Glib::ObjectBase("OrvandelPlainPage") {}
};

class PageFollowers : public tests::GuiTest {
protected:
  void SetUp() override {
    tests::GuiTest::SetUp();
    auto& registry = PageRegistry::get_default();
    registry.add_pane({"served", "orvandel-object-query", "Served",
                       [](contracts::ide::IWorkspace&) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Label>(); },
                       [this](Gtk::Widget&, IWorksheet* page) { m_served.push_back(page); }});
    registry.add(PageType::of<ServedPage>("ServedPage").with_panes({"served"}));
    registry.add(PageType::of<PlainPage>("PlainPage"));
    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(1000, 700);
    m_workspace = Gtk::make_managed<Workspace>();
    m_window->set_child(*m_workspace);
    m_window->present();
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(m_window->gobj())));
  }
  void TearDown() override {
    if (m_window) m_window->destroy();
    m_window.reset();
    tests::settle();
    auto& registry = PageRegistry::get_default();
    registry.remove("ServedPage");
    registry.remove("PlainPage");
    registry.remove_pane("served");
    tests::GuiTest::TearDown();
  }

  IWorksheet* open(const char* kind, const char* title) {
    return m_workspace->build_page(*PageRegistry::get_default().find(kind), title, "orvandel-object-query", "", "", "",
                                   "", false, false);
  }

  std::unique_ptr<Gtk::Window> m_window;
  Workspace* m_workspace = nullptr;
  // The pages the side pane was told it serves, in order.
  std::vector<IWorksheet*> m_served;
};

// Brought back by a click on its tab over a page of another kind, the page is served again; once it
// closes the pane serves no page, so it keeps nothing of one that is gone. The closed page's record
// leaves the open layout.
TEST_F(PageFollowers, ASidePaneServesThePageInFrontAndLetsGoOfItOnceItCloses) {
  auto* served = open("ServedPage", "Served");
  ASSERT_NE(served, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return !m_served.empty(); }));
  EXPECT_EQ(m_served.back(), served);
  ASSERT_NE(open("PlainPage", "Plain"), nullptr);

  m_served.clear();
  auto* frame =
      gtk_widget_get_ancestor(GTK_WIDGET(dynamic_cast<objects::Worksheet&>(*served).gobj()), PANEL_TYPE_FRAME);
  ASSERT_NE(frame, nullptr);
  GtkWidget* tab = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    tab = tests::find_label(GTK_WIDGET(panel_frame_get_header(PANEL_FRAME(frame))), "Served");
    return tab && gtk_widget_get_mapped(tab);
  }));
  ASSERT_TRUE(tests::pointer_click(tab));
  ASSERT_TRUE(tests::iterate_until([&] { return m_workspace->get_worksheet() == served; }));
  EXPECT_EQ(m_served, std::vector<IWorksheet*>{served});
  ASSERT_EQ(m_workspace->get_layout()->get_views().size(), 2u);

  m_served.clear();
  m_workspace->close_worksheet(*served);
  ASSERT_TRUE(tests::iterate_until([&] { return m_workspace->get_worksheets().size() == 1; }));
  EXPECT_EQ(m_served, std::vector<IWorksheet*>{nullptr});
  ASSERT_EQ(m_workspace->get_layout()->get_views().size(), 1u);
  EXPECT_EQ(m_workspace->get_layout()->get_views().front()->get_title(), "Plain");
}

}  // namespace
}  // namespace orvandel::interface::workspace::page_followers_gui_test
