#include <string>

#include <gtest/gtest.h>
#include <gtkmm/notebook.h>
#include <gtksourceview/gtksource.h>

#include "interface/editor/code_view.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/intelli_sense_completion.hpp"
#include "tests/interface/objects/query/query_view_test.hpp"
#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::objects::query_view_completion_focus_gui_test {
namespace {

using intellisense::DataHost;
using intellisense::DataHostManager;
using intellisense::DataTarget;
using intellisense::MemberDetail;
using intellisense::MemberType;

// The worksheet's editor with a dictionary of a few keywords, typed into as the keyboard does.
class QueryViewCompletion : public QueryViewTest {
protected:
  static constexpr const char* uuid = "query-gui-test";

  void SetUp() override {
    QueryViewTest::SetUp();
    if (HasFatalFailure()) return;
    auto host = DataHost::create("test");
    for (auto* keyword : {"SELECT", "SHOW", "SET", "FROM", "TRUE", "TRUNCATE"})
      host->append(MemberDetail::create_with_args(DataTarget::KEYWORDS, MemberType::KEYWORD, 0, "", "", "", keyword, "",
                                                  "", ""));
    DataHostManager::get_singleton().register_datahost(uuid, host);
    m_view->get_view_editor().get_completion()->initialize(uuid, "MySQL");
  }
  void TearDown() override {
    QueryViewTest::TearDown();
    DataHostManager::get_singleton().shutdown_datahost(uuid);
  }

  void type(const std::string& text) {
    auto* completion = dynamic_cast<intellisense::IntelliSenseCompletion*>(m_view->get_view_editor().get_completion());
    ASSERT_NE(completion, nullptr);
    for (char c : text) {
      gboolean handled = FALSE;
      g_signal_emit_by_name(completion->get_key_controller(), "key-pressed", gdk_unicode_to_keyval(c), 0u,
                            GdkModifierType(0), &handled);
      if (!handled) gtk_text_buffer_insert_at_cursor(GTK_TEXT_BUFFER(m_view->get_view_editor().buffer), &c, 1);
    }
  }

  // The completion's popup: a popover the engine puts on the source view.
  GtkWidget* popup() {
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(m_view->get_view_editor().editor)); child;
         child = gtk_widget_get_next_sibling(child))
      if (GTK_IS_POPOVER(child) && std::string(G_OBJECT_TYPE_NAME(child)) == "GtkSourceCompletionList") return child;
    return nullptr;
  }
  bool popup_shown() {
    GtkWidget* list = popup();
    return list && gtk_widget_get_mapped(list);
  }

  // The whole screen: the popup is a surface of its own.
  static void screenshot(const std::string& name) { EXPECT_FALSE(tests::save_screen_png(name).empty()); }
};

// Whether the run ends in a result table, which takes the keyboard, or only in a message, the
// popup of the word typed last is gone once the statement has run.
TEST_F(QueryViewCompletion, RunningThePageClosesTheCompletionPopup) {
  struct Case {
    const char* typed;
    int pages;
  };
  for (const auto& [typed, pages] : {Case{"DO 1 AND TRUE", 1}, Case{"SELECT 1 AS se", 2}}) {
    SCOPED_TRACE(typed);
    m_view->set_sql("");
    // Back in the editor, as after a click into it.
    gtk_widget_grab_focus(GTK_WIDGET(m_view->get_view_editor().editor));
    type(typed);
    ASSERT_TRUE(tests::iterate_until([&] { return popup_shown(); }));
    screenshot(std::string("query-completion-before-run-") + std::to_string(pages));
    run_current();
    EXPECT_EQ(m_view->get_book_results().get_n_pages(), pages) << messages();
    screenshot(std::string("query-completion-after-run-") + std::to_string(pages));
    EXPECT_FALSE(popup_shown());
  }
}

TEST_F(QueryViewCompletion, TheKeyboardLeavingTheEditorClosesThePopup) {
  gtk_widget_grab_focus(GTK_WIDGET(m_view->get_view_editor().editor));
  type("SELECT se");
  ASSERT_TRUE(tests::iterate_until([&] { return popup_shown(); }));
  GtkWidget* output = tests::find_button(GTK_WIDGET(m_view->gobj()), "Output");
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(gtk_widget_grab_focus(output));
  EXPECT_TRUE(tests::iterate_until([&] { return !popup_shown(); }));
}

}  // namespace
}  // namespace orvandel::interface::objects::query_view_completion_focus_gui_test
