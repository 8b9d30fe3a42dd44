#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <gtksourceview/gtksource.h>

#include "interface/editor/code_view.hpp"
#include "interface/intellisense/call_tip.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/database_provider.hpp"
#include "interface/intellisense/intelli_sense_completion.hpp"
#include "interface/intellisense/proposal.hpp"
#include "interface/intellisense/reference_provider.hpp"
#include "interface/intellisense/snippet_provider.hpp"
#include "interface/setting/editor_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/setting/server.hpp"
#include "tests/interface/editor/editor_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::intellisense::completion_focus_gui_test {
namespace {

using tests::iterate_until;

// A code editor bound to a server whose dictionary holds the shop database (orders, customers),
// a few keywords and functions, and whose snippet set holds the built-in snippets and one more.
class CompletionGui : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    m_server = orvandel::model::setting::Server::create_with_provider("MySQL");
    auto host = DataHost::create("shop");
    auto add = [&](DataTarget target, MemberType type, int index, const std::string& schema, const std::string& entity,
                   const std::string& name, const std::string& type_name, const std::string& signature) {
      host->append(MemberDetail::create_with_args(target, type, index, schema.empty() ? "" : "shop", schema, entity,
                                                  name, type_name, signature, ""));
    };
    add(DataTarget::STRUCTURE, MemberType::DATABASE, 0, "", "", "shop", "DATABASE", "shop");
    host->append(MemberDetail::create_with_args(DataTarget::STRUCTURE, MemberType::SCHEMA, 0, "shop", "", "", "shop",
                                                "SCHEMA", "shop", ""));
    add(DataTarget::STRUCTURE, MemberType::TABLE, 0, "shop", "", "orders", "BASE TABLE", "orders");
    add(DataTarget::STRUCTURE, MemberType::TABLE, 0, "shop", "", "customers", "BASE TABLE", "customers");
    add(DataTarget::STRUCTURE, MemberType::TABLE, 0, "shop", "", "sheets", "BASE TABLE", "sheets");
    add(DataTarget::STRUCTURE, MemberType::COLUMN, 0, "shop", "orders", "id", "int(11)", "id int(11)");
    add(DataTarget::STRUCTURE, MemberType::COLUMN, 1, "shop", "orders", "customer_id", "int(11)", "customer_id int");
    add(DataTarget::STRUCTURE, MemberType::COLUMN, 2, "shop", "orders", "total", "decimal(10,2)", "total");
    add(DataTarget::STRUCTURE, MemberType::COLUMN, 0, "shop", "customers", "name", "varchar(40)", "name");
    for (auto* keyword : {"SELECT", "FROM", "SHOW", "WHERE"})
      add(DataTarget::KEYWORDS, MemberType::KEYWORD, 0, "", "", keyword, "", "");
    add(DataTarget::STANDARD, MemberType::FUNCTION, 0, "", "", "ROUND", "Unknown", "ROUND(X, D)");
    add(DataTarget::STANDARD, MemberType::FUNCTION, 0, "", "", "DATE_FORMAT", "Unknown", "DATE_FORMAT(date, format)");
    auto& registry = DataHostManager::get_singleton();
    registry.register_datahost(m_server->get_uuid(), host);
    registry.register_snippets(m_server->get_uuid(), m_folder.path());
    auto select = CodeUnit::create();
    select->set_trigger("selfrom");
    select->set_category("DQL");
    select->set_description("Rows <of> a table");
    select->set_text("SELECT cols FROM tbl;");
    select->get_placeholders() = {{7, 11}, {17, 20}};
    registry.get_snippets(m_server->get_uuid())->append(select);

    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(900, 500);
    m_view = Gtk::make_managed<editor::CodeView>();
    m_window->set_child(*m_view);
    auto setting = setting::UserSetting::create();
    setting->get_editor()->set_autocompletion(true);
    m_view->initialize(setting, m_server, true);
    m_window->present();
    iterate_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(m_view->editor)); });
    gtk_widget_grab_focus(GTK_WIDGET(m_view->editor));
  }

  void TearDown() override {
    m_window.reset();
    auto& registry = DataHostManager::get_singleton();
    registry.shutdown_datahost(m_server->get_uuid());
    registry.shutdown_snippets(m_server->get_uuid());
    GuiTest::TearDown();
  }

  // A key press as the completion's key controller receives it; true when handled there.
  bool press(guint keyval, GdkModifierType state = GdkModifierType(0)) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(completion().get_key_controller(), "key-pressed", keyval, 0u, state, &handled);
    return handled;
  }

  // Types `text` through the editor's key handling, as the keyboard would (Enter meets the handler
  // on the view's parent first); what the handlers leave goes to the text view.
  void type(const std::string& text) {
    for (char c : text) {
      const guint keyval = c == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(static_cast<guchar>(c));
      const bool shifted = c == '(' || c == ')';
      gboolean taken = FALSE;
      if (c == '\n')
        g_signal_emit_by_name(completion().get_enter_controller(), "key-pressed", keyval, 0u, GdkModifierType(0),
                              &taken);
      if (!taken && !press(keyval, shifted ? GDK_SHIFT_MASK : GdkModifierType(0)))
        gtk_text_buffer_insert_at_cursor(GTK_TEXT_BUFFER(m_view->buffer), &c, 1);
    }
  }

  // The names the provider offers once the popup has been filled for the last key.
  std::vector<std::string> offered(CompletionProvider& provider, const std::string& expected) {
    return offered_when(provider, [&](const std::vector<std::string>& names) {
      return std::find(names.begin(), names.end(), expected) != names.end();
    });
  }
  // The same, waiting until the whole list is `expected` (a slow machine may still show the
  // population of the key before).
  std::vector<std::string> offered_exactly(CompletionProvider& provider, const std::vector<std::string>& expected) {
    return offered_when(provider, [&](const std::vector<std::string>& names) { return names == expected; });
  }
  std::vector<std::string> offered_when(CompletionProvider& provider,
                                        const std::function<bool(const std::vector<std::string>&)>& ready) {
    std::vector<std::string> names;
    // The engine's update for the last key is queued on the main loop.
    tests::settle();
    iterate_until([&] {
      names.clear();
      GListModel* store = G_LIST_MODEL(provider.get_store());
      for (guint i = 0; i < g_list_model_get_n_items(store); ++i) {
        auto* proposal = static_cast<OrvandelProposal*>(g_list_model_get_item(store, i));
        names.push_back(Proposal::get_name(proposal));
        g_object_unref(proposal);
      }
      return ready(names);
    });
    return names;
  }

  // Accepts the named proposal of the provider's last population.
  void accept(CompletionProvider& provider, const std::string& name) {
    GListModel* store = G_LIST_MODEL(provider.get_store());
    for (guint i = 0; i < g_list_model_get_n_items(store); ++i) {
      auto* proposal = static_cast<OrvandelProposal*>(g_list_model_get_item(store, i));
      if (Proposal::get_name(proposal) == name) {
        ASSERT_NE(provider.get_last_context(), nullptr);
        gtk_source_completion_provider_activate(provider.gobj(), provider.get_last_context(),
                                                GTK_SOURCE_COMPLETION_PROPOSAL(proposal));
      }
      g_object_unref(proposal);
    }
  }

  std::string text() const { return m_view->get_text(); }

  // The whole screen: the popup and the call tip are surfaces of their own.
  static void screenshot(const std::string& name) { EXPECT_FALSE(tests::save_screen_png(name).empty()); }

  IntelliSenseCompletion& completion() { return *dynamic_cast<IntelliSenseCompletion*>(m_view->get_completion()); }

  tests::editor::TempFolder m_folder;
  std::shared_ptr<orvandel::model::setting::Server> m_server;
  std::unique_ptr<Gtk::Window> m_window;
  editor::CodeView* m_view = nullptr;
};

TEST_F(CompletionGui, DatabasesTablesAndAliasedColumnsAreOffered) {
  auto& provider = completion().get_database_provider();
  type("SELECT * FROM sh");
  auto names = offered_exactly(provider, {"SHOW", "shop", "sheets"});
  EXPECT_EQ(names, (std::vector<std::string>{"SHOW", "shop", "sheets"}));

  type("op.");
  // Everything of the schema: its tables first among its names by the dictionary's order.
  names = offered(provider, "orders");
  for (auto* table : {"orders", "customers", "sheets"})
    EXPECT_NE(std::find(names.begin(), names.end(), table), names.end()) << table;
  EXPECT_EQ(std::find(names.begin(), names.end(), "SHOW"), names.end());
  accept(provider, "orders");
  EXPECT_EQ(text(), "SELECT * FROM shop.orders");

  type(" o WHERE o.");
  names = offered_exactly(provider, {"total", "id", "customer_id"});
  EXPECT_EQ(names, (std::vector<std::string>{"total", "id", "customer_id"}));
  screenshot("completion_popup");
  accept(provider, "total");
  EXPECT_EQ(text(), "SELECT * FROM shop.orders o WHERE o.total");
}

TEST_F(CompletionGui, ASnippetExpandsWithItsPlaceholdersAsTabStops) {
  auto& provider = completion().get_snippet_provider();
  type("WHERE x = 1; self");
  auto names = offered(provider, "selfrom");
  EXPECT_EQ(names, (std::vector<std::string>{"selfrom"}));
  accept(provider, "selfrom");
  EXPECT_EQ(text(), "WHERE x = 1; SELECT cols FROM tbl;");
  // The first placeholder is selected for typing over.
  GtkTextIter start, end;
  ASSERT_TRUE(gtk_text_buffer_get_selection_bounds(GTK_TEXT_BUFFER(m_view->buffer), &start, &end));
  gchar* selected = gtk_text_iter_get_text(&start, &end);
  EXPECT_STREQ(selected, "cols");
  g_free(selected);

  // Snippets without placeholders go in as plain text, replacing only the last segment.
  m_view->set_text("");
  type("t.case_d");
  offered(provider, "CASE_DIRECT");
  accept(provider, "CASE_DIRECT");
  EXPECT_EQ(text().rfind("t.CASE\n\tWHEN condition1 THEN result1", 0), 0u) << text();
}

// After a ";" or a blank nothing is offered unasked, so Return starts a new line; a typed word
// brings the snippets back.
TEST_F(CompletionGui, NoSnippetIsOfferedBeforeAWordIsTyped) {
  auto& provider = completion().get_snippet_provider();
  type("SELECT 1;");
  tests::settle();
  EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(provider.get_store())), 0u);
  type(" upd");
  const auto names = offered(provider, "UPDATE_ROWS");
  EXPECT_NE(std::find(names.begin(), names.end(), "UPDATE_ROWS"), names.end());
}

TEST_F(CompletionGui, NothingIsOfferedInsideAStringOrAComment) {
  auto& names = completion().get_database_provider();
  auto& snippets = completion().get_snippet_provider();
  for (const char* typed : {"SELECT 'sh", "SELECT \"it's a sh", "-- sh", "SELECT 1 /* sel", "# sel"}) {
    SCOPED_TRACE(typed);
    m_view->set_text("");
    type(typed);
    tests::settle();
    EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(names.get_store())), 0u);
    EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(snippets.get_store())), 0u);
  }
  screenshot("completion_quiet_in_comment");
  // Past the closing quote and comment the names come back.
  m_view->set_text("");
  type("SELECT 'x' /* y */ FROM sh");
  const auto offered_names = offered(names, "shop");
  EXPECT_NE(std::find(offered_names.begin(), offered_names.end(), "shop"), offered_names.end());
}

TEST_F(CompletionGui, TheCallTipShowsTheSignatureWithTheCurrentArgument) {
  auto& tip = completion().get_call_tip();
  type("SELECT DATE_FORMAT(");
  ASSERT_TRUE(iterate_until([&] { return tip.is_visible(); }));
  const std::string on = "<span foreground=\"red\" underline=\"single\">";
  // The underscore of the name stays text: mnemonics are off.
  EXPECT_STREQ(gtk_label_get_text(tip.get_label()), "DATE_FORMAT(date, format)");
  type("d,");
  EXPECT_EQ(std::string(gtk_label_get_label(tip.get_label())), "DATE_FORMAT(date," + on + " format</span>)");
  screenshot("completion_calltip");
  type(")");
  EXPECT_TRUE(iterate_until([&] { return !tip.is_visible(); }));

  // Without an entry for the callee no tip opens.
  type(" + NOPE(");
  tests::settle();
  EXPECT_FALSE(tip.is_visible());
}

TEST_F(CompletionGui, HoverHelpShowsTheCallAroundTheCursor) {
  auto& hover = completion().get_reference_provider();
  auto* buffer = GTK_TEXT_BUFFER(m_view->buffer);
  m_view->set_text("SELECT ROUND(1.5, ");
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_place_cursor(buffer, &end);
  GtkWidget* label = g_object_ref_sink(hover.create_label(buffer));
  EXPECT_EQ(hover.analyze_and_get_signature(buffer), "ROUND(X, D)");
  EXPECT_EQ(std::string(gtk_label_get_label(GTK_LABEL(label))),
            "ROUND(X,<span foreground=\"red\" underline=\"single\"> D</span>)");
  g_object_unref(label);
  // No call before the cursor: an empty label.
  m_view->set_text("SELECT 1");
  label = g_object_ref_sink(hover.create_label(buffer));
  EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(label)), "");
  g_object_unref(label);
}

// Enter after a word typed in full ends the line, whatever its case; after part of a word it takes
// the proposal.
TEST_F(CompletionGui, EnterAfterAWordTypedInFullEndsTheLine) {
  auto host = DataHostManager::get_singleton().get_datahost(m_server->get_uuid());
  host->append(
      MemberDetail::create_with_args(DataTarget::KEYWORDS, MemberType::KEYWORD, 0, "", "", "", "BEGIN", "", "", ""));
  host->append(MemberDetail::create_with_args(DataTarget::STANDARD, MemberType::FUNCTION, 0, "", "", "",
                                              "begin_timestamp", "Unknown", "begin_timestamp()", ""));
  auto& provider = completion().get_database_provider();
  // The popup is a popover of the view; Enter reaches the text view only while it is hidden.
  auto popup_shown = [&] {
    for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(m_view->editor)); child;
         child = gtk_widget_get_next_sibling(child))
      if (GTK_IS_POPOVER(child) && gtk_widget_get_visible(child)) return true;
    return false;
  };
  for (const char* word : {"BEGIN", "begin"}) {
    SCOPED_TRACE(word);
    m_view->set_text("");
    type(word);
    const auto names = offered(provider, "begin_timestamp");
    EXPECT_NE(std::find(names.begin(), names.end(), "BEGIN"), names.end());
    ASSERT_TRUE(iterate_until(popup_shown));
    type("\n");
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(text(), std::string(word) + "\n");
  }
  m_view->set_text("");
  type("begi");
  offered(provider, "begin_timestamp");
  ASSERT_TRUE(iterate_until(popup_shown));
  EXPECT_FALSE(press(GDK_KEY_Return));
  EXPECT_TRUE(popup_shown());
}

TEST_F(CompletionGui, KeysLeftToTheTextViewAndSwitchingOff) {
  EXPECT_FALSE(press(GDK_KEY_Return));
  EXPECT_FALSE(press(GDK_KEY_a, GDK_CONTROL_MASK));
  EXPECT_FALSE(press(GDK_KEY_A, GDK_SHIFT_MASK));
  EXPECT_FALSE(press(GDK_KEY_a, GDK_LOCK_MASK));
  EXPECT_TRUE(press(GDK_KEY_space, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
  // A selection is replaced by a letter and kept by a delimiter.
  m_view->set_text("abc");
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(GTK_TEXT_BUFFER(m_view->buffer), &start, &end);
  gtk_text_buffer_select_range(GTK_TEXT_BUFFER(m_view->buffer), &end, &start);
  press(GDK_KEY_space);
  EXPECT_EQ(text(), "abc ");
  m_view->select_all();
  press(GDK_KEY_x);
  EXPECT_EQ(text(), "x");

  completion().disable();
  EXPECT_FALSE(press(GDK_KEY_y));
  EXPECT_EQ(text(), "x");
  completion().enable();
  completion().enable();
  EXPECT_TRUE(press(GDK_KEY_y));
  EXPECT_EQ(text(), "xy");
}

}  // namespace
}  // namespace orvandel::interface::intellisense::completion_focus_gui_test
