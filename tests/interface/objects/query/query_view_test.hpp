#pragma once

#include <memory>
#include <string>

#include <gtkmm/notebook.h>
#include <gtkmm/textview.h>

#include "interface/actions/query_actions.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/widgets/book_title_bar.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::objects {

// A SQL worksheet on the test's database inside a test workspace; the page carries the query
// commands and their F5 key.
class QueryViewTest : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    if (HasFatalFailure()) return;
    m_workspace = std::make_unique<tests::TestWorkspace>(m_connection);
    m_workbench = std::make_unique<tests::TestWorkbench>(*m_workspace);
    m_view = dynamic_cast<QueryView*>(m_workspace->build_page(contracts::ide::PageType::of<QueryView>("QueryView"),
                                                              "Query", "orvandel-object-query", m_db.database(),
                                                              m_db.database(), "", "", false, false));
    ASSERT_TRUE(m_view);
    // The query commands on the page, with their default keys.
    m_actions = std::make_shared<actions::QueryActions>(m_view);
    actions::core::ActionsBase::attach(*m_view, m_actions);
    auto& window = m_workspace->window();
    window.set_default_size(900, 700);
    window.present();
    // Message boxes and presses go over it.
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window.gobj())));
  }
  void TearDown() override {
    // A question left open belongs to this test only.
    for (auto* window : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(window->gobj())) window->destroy();
    m_workbench.reset();
    m_workspace.reset();
    SqlPageTest::TearDown();
  }

  // Presses F5 and waits until the run has written its last line.
  void run(const std::string& text) {
    m_view->set_sql(text);
    run_current();
  }
  void run_current() {
    const auto before = messages().size();
    m_done = false;
    auto connection = m_view->signal_command_executed().connect([this](const std::string&) { m_done = true; });
    ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(m_view->gobj()), "F5"));
    ASSERT_TRUE(
        tests::iterate_until([&] { return m_done || messages().find("Failed ", before) != std::string::npos; }));
    connection.disconnect();
  }
  std::string messages() { return m_view->get_view_message().editor.get_buffer()->get_text().raw(); }
  std::string tab_title(int page) {
    auto& book = m_view->get_book_results();
    auto* bar = dynamic_cast<widgets::BookTitleBar*>(book.get_tab_label(*book.get_nth_page(page)));
    return bar ? bar->get_text() : "";
  }

  std::unique_ptr<tests::TestWorkspace> m_workspace;
  std::unique_ptr<tests::TestWorkbench> m_workbench;
  std::shared_ptr<actions::QueryActions> m_actions;
  QueryView* m_view = nullptr;
  bool m_done = false;
};

}  // namespace orvandel::interface::objects
