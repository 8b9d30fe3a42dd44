// Two query pages in one workspace, driven in process: a key goes to the page in front and runs
// its command there, never the page behind it; a page closed through the workspace is freed.
#include <string>

#include <gtest/gtest.h>
#include <libpanel.h>

#include "tests/interface/objects/query/query_view_test.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::objects::query_page_keys_gui_test {
namespace {

class QueryPageKeys : public QueryViewTest {
protected:
  // Another page of the same kind, in front, with its commands and their keys.
  QueryView* open_another() {
    auto* page = dynamic_cast<QueryView*>(m_workspace->build_page(contracts::ide::PageType::of<QueryView>("QueryView"),
                                                                  "Query", "orvandel-object-query", m_db.database(),
                                                                  m_db.database(), "", "", false, false));
    if (page) actions::core::ActionsBase::attach(*page, std::make_shared<actions::QueryActions>(page));
    return page;
  }
  // Brings `page` to the front with the keyboard in it, as choosing its tab does.
  bool to_front(QueryView& page) {
    m_workspace->show_worksheet(page);
    panel_widget_focus_default(page.panel_gobj());
    return tests::iterate_until([&] {
      GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(m_workspace->window().gobj()));
      return focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(page.gobj()));
    });
  }
  GtkWidget* window() { return GTK_WIDGET(m_workspace->window().gobj()); }
};

// F5 runs the statement of the page in front, whichever of the two that is.
TEST_F(QueryPageKeys, AKeyRunsTheCommandOfThePageInFrontOnly) {
  auto* behind = m_view;
  auto* second = open_another();
  ASSERT_NE(second, nullptr);
  int runs[2] = {0, 0};
  behind->signal_command_executed().connect([&](const std::string&) { ++runs[0]; });
  second->signal_command_executed().connect([&](const std::string&) { ++runs[1]; });
  behind->set_sql("SELECT 1");
  second->set_sql("SELECT 2");
  const struct {
    QueryView* front;
    int runs_first;
    int runs_second;
  } cases[] = {{second, 0, 1}, {behind, 1, 1}, {second, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.front == second ? "the second page in front" : "the first page in front");
    ASSERT_TRUE(to_front(*c.front));
    GtkWidget* taker = tests::route_shortcut(window(), "F5");
    ASSERT_NE(taker, nullptr) << "no widget on the way from the focus took F5";
    EXPECT_TRUE(taker == GTK_WIDGET(c.front->gobj()) || gtk_widget_is_ancestor(taker, GTK_WIDGET(c.front->gobj())))
        << G_OBJECT_TYPE_NAME(taker) << " took F5";
    ASSERT_TRUE(tests::iterate_until([&] { return runs[0] + runs[1] == c.runs_first + c.runs_second; }));
    // Both pages run on one connection, one statement after another: what the key started has come.
    ASSERT_TRUE(tests::worker_drained(*m_connection));
    tests::settle();
    EXPECT_EQ(runs[0], c.runs_first);
    EXPECT_EQ(runs[1], c.runs_second);
  }
}

// A page that ran a statement and is then closed through the workspace is finalized once the main
// loop has run what the close left: nothing of the program keeps it.
TEST_F(QueryPageKeys, APageClosedThroughTheWorkspaceIsFreed) {
  auto* page = open_another();
  ASSERT_NE(page, nullptr);
  page->set_sql("SELECT 1");
  bool ran = false;
  page->signal_command_executed().connect([&](const std::string&) { ran = true; });
  ASSERT_TRUE(to_front(*page));
  ASSERT_NE(tests::route_shortcut(window(), "F5"), nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return ran; }));
  ASSERT_TRUE(tests::worker_drained(*m_connection));

  GWeakRef weak;
  g_weak_ref_init(&weak, page->gobj());
  m_workspace->close_worksheet(*page);
  page = nullptr;
  const bool freed = tests::iterate_until([&] {
    GObject* alive = static_cast<GObject*>(g_weak_ref_get(&weak));
    if (alive) g_object_unref(alive);
    return !alive;
  });
  EXPECT_TRUE(freed) << "the closed page is still held";
  // The page that stays goes on working.
  EXPECT_TRUE(to_front(*m_view));
  g_weak_ref_clear(&weak);
}

}  // namespace
}  // namespace orvandel::interface::objects::query_page_keys_gui_test
