#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <gtksourceview/gtksource.h>

#include "interface/editor/code_view.hpp"
#include "interface/intellisense/collector_thread.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/proposal.hpp"
#include "interface/setting/editor_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/setting/server.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

// Last: the X headers define macros that the C++ headers above must not see.
#include <gdk/x11/gdkx.h>

namespace orvandel::interface::intellisense::keyword_enter_focus_gui_test {
namespace {

using tests::iterate_until;

// A code editor on the test server with the dictionary the program collects for it: the keyword
// and function lists of its own keyword file and every database's tables and columns (the server's
// own `mysql` schema among them, and a shop whose orders have an ordered_at and whose shipments name
// a column with the reserved word `order` and one named as the introducer `_binary`), and the
// program's own snippet set. Keys come from the display, as a keyboard's do.
class KeywordEnter : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    auto account = tests::test_server_account();
    ASSERT_TRUE(account) << tests::no_server_message;
    m_account = *account;
    ASSERT_TRUE(
        tests::run_client(m_account, "",
                          "DROP DATABASE IF EXISTS `" + m_shop + "`; CREATE DATABASE `" + m_shop + "`; USE `" + m_shop +
                              "`; CREATE TABLE orders (id INT PRIMARY KEY, ordered_at DATETIME, note TEXT);"
                              "CREATE TABLE airport (id SMALLINT PRIMARY KEY, `from` CHAR(3), `to` CHAR(3), "
                              "from_city VARCHAR(40));"
                              "INSERT INTO airport VALUES (1, 'BER', 'MUC', 'Berlin'), (2, 'MUC', 'BER', 'Munich');"
                              "CREATE TABLE flight_old (from_old CHAR(3));"
                              "CREATE TABLE shipment (`order` INT, `_binary` INT)")
            .ok);
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_server = tests::test_profile(*account, "", m_log.uuid());
    m_connection->open(m_server, nullptr);
    g_mkdir_with_parents(m_document.file("Profile").c_str(), 0700);
    auto& collector = CollectorThread::get_singleton();
    collector.start(m_connection, m_document.path(), 0);
    auto host = DataHostManager::get_singleton().get_datahost(m_server->get_uuid());
    ASSERT_NE(host, nullptr);
    // Columns come last, database by database: once the registry table's are in, the dictionary
    // holds what the test types against (later databases may still come in while it types, as in
    // the program).
    ASSERT_TRUE(iterate_until(
        [&] {
          DataHost::Members members;
          host->get_members(members, "begin_timestamp", 10);
          return !members.empty();
        },
        std::chrono::seconds(30)));
    ASSERT_TRUE(host->query("", "", "BEGIN")) << "the keyword file names BEGIN";
    ASSERT_TRUE(iterate_until(
        [&] {
          DataHost::Members members;
          host->get_members(members, "ordered_at", 10);
          return !members.empty();
        },
        std::chrono::seconds(30)));
    DataHostManager::get_singleton().register_snippets(m_server->get_uuid(), m_document.path());

    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(900, 500);
    m_view = Gtk::make_managed<editor::CodeView>();
    m_window->set_child(*m_view);
    auto setting = setting::UserSetting::create();
    setting->get_editor()->set_autocompletion(true);
    m_view->initialize(setting, m_server, true);
    m_window->present();
    ASSERT_TRUE(iterate_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(m_view->editor)); }));
    // The completion list opens over the window and takes its place from it.
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(m_window->gobj())));
    gtk_widget_grab_focus(GTK_WIDGET(m_view->editor));
    // The display's keyboard goes to this window.
    ASSERT_TRUE(tests::xdotool({"windowfocus", "--sync", window_id()}));
    ASSERT_TRUE(iterate_until([&] { return m_window->is_active(); }));
  }

  void TearDown() override {
    m_window.reset();
    if (m_server) {
      CollectorThread::get_singleton().stop(m_server->get_uuid(), true);
      DataHostManager::get_singleton().shutdown_snippets(m_server->get_uuid());
    }
    if (m_connection) m_connection->close();
    if (!m_account.host.empty()) tests::run_client(m_account, "", "DROP DATABASE IF EXISTS `" + m_shop + "`");
    GuiTest::TearDown();
  }

  std::string window_id() {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window->gobj()));
    return std::to_string(gdk_x11_surface_get_xid(surface));
  }

  // Types `text` a key at a time, pausing between keys as a person does.
  static bool type(const std::string& text) { return tests::type_text(text, 150); }
  // Types into an empty editor and waits until every key has arrived: on a busy machine the popup
  // shows for the first letters while the last are still on their way.
  bool type_all(const std::string& keys) {
    if (type(keys) &&
        iterate_until([&] { return g_utf8_strlen(text().c_str(), -1) == static_cast<glong>(keys.size()); }))
      return true;
    ADD_FAILURE() << "typed \"" << keys << "\", the editor holds \"" << text() << "\"";
    return false;
  }
  static bool key(const std::string& name) { return tests::press_keys(name); }

  bool popup_shown() const {
    for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(m_view->editor)); child;
         child = gtk_widget_get_next_sibling(child))
      if (GTK_IS_POPOVER(child) && gtk_widget_get_visible(child)) return true;
    return false;
  }

  std::string text() const { return m_view->get_text(); }

  // Records, while it lives, the changes of a completion popup's rows, its context's busy state and
  // its highlight.
  struct PopupChanges {
    explicit PopupChanges(GObject* list) : list(list ? G_OBJECT(g_object_ref(list)) : nullptr) {
      if (!list) return;
      g_object_get(list, "context", &context, nullptr);
      const auto note =
          +[](GObject*, GParamSpec* property, std::string* log) { *log += std::string(" ") + property->name + ";"; };
      g_signal_connect(list, "notify::proposal", G_CALLBACK(note), &log);
      if (!context) return;
      g_signal_connect(context, "notify::busy", G_CALLBACK(note), &log);
      g_signal_connect(context, "items-changed",
                       G_CALLBACK(+[](GObject*, guint, guint removed, guint added, std::string* log) {
                         *log += " items-changed -" + std::to_string(removed) + " +" + std::to_string(added) + ";";
                       }),
                       &log);
    }
    ~PopupChanges() {
      for (GObject* watched : {list, context})
        if (watched) {
          g_signal_handlers_disconnect_by_data(watched, &log);
          g_object_unref(watched);
        }
    }
    PopupChanges(const PopupChanges&) = delete;
    PopupChanges& operator=(const PopupChanges&) = delete;
    GObject* list = nullptr;
    GObject* context = nullptr;
    std::string log;
  };

  // The list of the completion popup on show; null when none shows.
  GObject* popup_list() const {
    const GType list_type = g_type_from_name("GtkSourceCompletionListBox");
    std::function<GtkWidget*(GtkWidget*)> list_in = [&](GtkWidget* widget) -> GtkWidget* {
      if (list_type && G_TYPE_CHECK_INSTANCE_TYPE(widget, list_type)) return widget;
      for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = list_in(child)) return found;
      return nullptr;
    };
    for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(m_view->editor)); child;
         child = gtk_widget_get_next_sibling(child))
      if (GtkWidget* list = GTK_IS_POPOVER(child) && gtk_widget_get_visible(child) ? list_in(child) : nullptr)
        return G_OBJECT(list);
    return nullptr;
  }

  // The row the popup highlights, read from the popup's list itself.
  struct Shown {
    std::string name;
    std::string icon;
    // What taking it puts in the editor.
    std::string insert;
    // Whether it is the popup's first row.
    bool first = false;
  };
  Shown highlighted() const {
    Shown shown;
    if (GObject* list = popup_list()) {
      GObject* proposal = nullptr;
      GObject* context = nullptr;
      g_object_get(list, "proposal", &proposal, "context", &context, nullptr);
      if (proposal && context) {
        shown.name = Proposal::get_name(reinterpret_cast<OrvandelProposal*>(proposal));
        shown.icon = Proposal::get_icon(reinterpret_cast<OrvandelProposal*>(proposal));
        shown.insert = Proposal::get_insert(reinterpret_cast<OrvandelProposal*>(proposal));
        gpointer first = g_list_model_get_item(G_LIST_MODEL(context), 0);
        shown.first = first == proposal;
        if (first) g_object_unref(first);
      }
      if (proposal) g_object_unref(proposal);
      if (context) g_object_unref(context);
    }
    return shown;
  }
  // The row the popup highlights once it highlights one that `ready` accepts; no name when it never
  // does.
  Shown highlighted_row_when(const std::function<bool(const Shown&)>& ready) {
    Shown row;
    iterate_until([&] {
      const auto shown = highlighted();
      if (shown.name.empty() || !ready(shown)) return false;
      row = shown;
      return true;
    });
    return row;
  }
  std::string highlighted_when(const std::function<bool(const Shown&)>& ready) {
    return highlighted_row_when(ready).name;
  }

  tests::ServerAccount m_account;
  const std::string m_shop = "ot_enter_" + std::to_string(getpid());
  tests::ServerLog m_log;
  tests::TempFolder m_document{"orvandel-keyword-enter"};
  std::shared_ptr<orvandel::model::setting::Server> m_server;
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_connection;
  std::unique_ptr<Gtk::Window> m_window;
  editor::CodeView* m_view = nullptr;
};

// The popup lists the registry table's begin_timestamp with the keyword; Enter after the keyword
// ends the line instead of taking that column, in either case and with Caps Lock on. After part of
// a word Enter still takes the selected proposal.
TEST_F(KeywordEnter, EnterAfterAKeywordTypedInFullEndsTheLine) {
  struct Case {
    const char* keys;
    bool caps_lock;
    const char* typed;
  };
  for (const Case& c : {Case{"BEGIN", false, "BEGIN"}, Case{"begin", false, "begin"}, Case{"begin", true, "BEGIN"},
                        Case{"UPDATE", false, "UPDATE"}}) {
    SCOPED_TRACE(std::string(c.keys) + (c.caps_lock ? " with Caps Lock" : ""));
    m_view->set_text("");
    if (c.caps_lock) {
      ASSERT_TRUE(key("Caps_Lock"));
    }
    ASSERT_TRUE(type_all(c.keys));
    ASSERT_TRUE(iterate_until([&] { return popup_shown(); }));
    // What the popup showed when Enter went, and what changed it from then on, for a failure's message.
    const auto shown = highlighted();
    PopupChanges changes(popup_list());
    ASSERT_TRUE(key("Return"));
    if (c.caps_lock) {
      ASSERT_TRUE(key("Caps_Lock"));
    }
    EXPECT_TRUE(iterate_until([&] { return text() == std::string(c.typed) + "\n"; }))
        << text() << "; highlighted at Enter: " << shown.name << (shown.first ? " (first)" : "")
        << "; the popup:" << changes.log;
  }

  m_view->set_text("");
  ASSERT_TRUE(type_all("begi"));
  ASSERT_TRUE(iterate_until([&] { return popup_shown(); }));
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(iterate_until([&] { return text().size() > 4u; })) << text();
  EXPECT_EQ(text().find('\n'), std::string::npos) << text();
}

// A keyword and Enter typed in a burst, as a fast typist does, still end the line.
TEST_F(KeywordEnter, EnterRightAfterTheKeywordEndsTheLine) {
  // Either way the popup shows from the second letter on, and Enter comes right after the last.
  for (const int apart : {5, 60})
    for (const char* word : {"BEGIN", "begin", "UPDATE"}) {
      SCOPED_TRACE(std::string(word) + ", keys " + std::to_string(apart) + " ms apart");
      m_view->set_text("");
      std::vector<std::string> keys;
      for (const char* letter = word; *letter; ++letter) keys.emplace_back(1, *letter);
      keys.emplace_back("Return");
      ASSERT_TRUE(tests::press_keys_in_a_row(keys, apart));
      tests::settle();
      EXPECT_EQ(text(), std::string(word) + "\n");
      if (popup_shown()) {
        ASSERT_TRUE(key("Escape"));
      }
    }
}

// The word typed in full is the row highlighted first, and Enter after it ends the line; Down moves
// the highlight to the next proposal, and Enter takes that one: the column named with the reserved
// word goes in quoted, the keyword as listed.
TEST_F(KeywordEnter, EnterTakesTheRowThePopupHighlights) {
  ASSERT_TRUE(type_all("SELECT * FROM order"));
  ASSERT_TRUE(iterate_until([&] { return popup_shown(); }));
  const auto first = highlighted_row_when([](const auto& shown) { return shown.first; });
  EXPECT_EQ(Glib::ustring(first.name).lowercase(), "order");
  // What changed the popup's rows or its highlight from here on, for the message of a failure.
  PopupChanges changes(popup_list());
  changes.log += " Down:";
  ASSERT_TRUE(key("Down"));
  const auto moved = highlighted_row_when([](const auto& shown) { return !shown.first; });
  ASSERT_FALSE(moved.name.empty());
  // The keyword ORDER and the column `order` share the word: either may come first.
  EXPECT_EQ(Glib::ustring(moved.name).lowercase().rfind("order", 0), 0u) << moved.name;
  EXPECT_EQ(moved.insert, moved.name == "order" ? "`order`" : moved.name);
  changes.log += " Return:";
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(iterate_until([&] { return text() == "SELECT * FROM " + moved.insert; }))
      << text() << "; first row " << first.name << " (" << first.icon << "), highlighted " << moved.name << " ("
      << moved.icon << "); the popup:" << changes.log;

  m_view->set_text("");
  ASSERT_TRUE(type_all("SELECT * FROM order"));
  ASSERT_TRUE(iterate_until([&] { return popup_shown(); }));
  highlighted_when([](const auto& shown) { return shown.first; });
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(iterate_until([&] { return text() == "SELECT * FROM order\n"; })) << text();
}

// Where a statement starts, the keywords that start one come first: "UPD" offers UPDATE before
// UPDATEXML and the columns of the server's own schemas; inside a statement the order is the usual.
TEST_F(KeywordEnter, KeywordsThatStartAStatementComeFirstWhereOneStarts) {
  for (const char* before : {"", "SELECT 1;\n", "SELECT 1; "}) {
    SCOPED_TRACE(before);
    m_view->set_text(before);
    ASSERT_TRUE(key("ctrl+End"));
    ASSERT_TRUE(type("UPD"));
    ASSERT_TRUE(iterate_until([&] { return popup_shown(); }));
    // Read once the popup shows the proposals of the whole word, not of its first letters.
    EXPECT_EQ(highlighted_when([](const auto& shown) {
                return shown.first && g_ascii_strncasecmp(shown.name.c_str(), "UPD", 3) == 0;
              }),
              "UPDATE");
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(iterate_until([&] { return !popup_shown(); }));
  }
  m_view->set_text("SELECT * FROM orders WHERE ");
  ASSERT_TRUE(key("ctrl+End"));
  ASSERT_TRUE(type("ordered_"));
  ASSERT_TRUE(iterate_until([&] { return popup_shown(); }));
  EXPECT_EQ(highlighted_when([](const auto& shown) {
              return shown.first && g_ascii_strncasecmp(shown.name.c_str(), "ordered_", 8) == 0;
            }),
            "ordered_at");
}

// After a WHERE the FROM table's own columns come first, before the functions and another table's
// columns that share their first letters; the reserved name Enter takes goes in quoted, also inside
// a backquote opened by hand, and the statement runs in either quoting mode. FROM typed in full
// still ends the line.
TEST_F(KeywordEnter, AReservedColumnIsListedFirstAndTakenQuoted) {
  for (const char* typed : {"fro", "`fro"}) {
    SCOPED_TRACE(typed);
    m_view->set_text("");
    ASSERT_TRUE(type_all(std::string("SELECT * FROM airport WHERE ") + typed));
    ASSERT_TRUE(iterate_until([&] { return popup_shown(); }));
    EXPECT_EQ(highlighted_when([](const auto& shown) {
                return shown.first && g_ascii_strncasecmp(shown.name.c_str(), "fro", 3) == 0;
              }),
              "from");
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(iterate_until([&] { return text() == "SELECT * FROM airport WHERE `from`"; })) << text();
  }
  ASSERT_TRUE(type(" = 'MUC'"));
  ASSERT_TRUE(iterate_until([&] { return text() == "SELECT * FROM airport WHERE `from` = 'MUC'"; })) << text();
  for (const char* mode : {"DEFAULT", "'ANSI_QUOTES'"}) {
    auto result = tests::run_client(m_account, m_shop, std::string("SET SESSION sql_mode = ") + mode + "; " + text());
    EXPECT_TRUE(result.ok) << mode << ": " << result.error;
    EXPECT_EQ(result.output, "2\tMUC\tBER\tMunich\n") << mode;
  }

  m_view->set_text("");
  ASSERT_TRUE(type_all("SELECT * FROM"));
  ASSERT_TRUE(iterate_until([&] { return popup_shown(); }));
  highlighted_when([](const auto& shown) { return shown.first; });
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(iterate_until([&] { return text() == "SELECT * FROM\n"; })) << text();
}

// A column named as a character set introducer goes in quoted: bare, the server would read a
// string's introducer and refuse the statement.
TEST_F(KeywordEnter, AColumnNamedAsAnIntroducerIsTakenQuoted) {
  ASSERT_TRUE(type_all("SELECT _bina"));
  ASSERT_TRUE(iterate_until([&] { return popup_shown(); }));
  const auto shown = highlighted_row_when([](const auto& row) { return row.first && row.name == "_binary"; });
  EXPECT_EQ(shown.insert, "`_binary`");
  ASSERT_TRUE(key("Return"));
  ASSERT_TRUE(iterate_until([&] { return text() == "SELECT `_binary`"; })) << text();
  auto result = tests::run_client(m_account, m_shop, text() + " FROM shipment");
  EXPECT_TRUE(result.ok) << result.error;
}

// A snippet's trigger typed in full is highlighted first, before a keyword of the same name, and
// Enter puts the snippet in its place.
TEST_F(KeywordEnter, EnterAfterASnippetsFullNameInsertsTheSnippet) {
  struct Case {
    const char* keys;
    const char* trigger;
    const char* inserted;
  };
  // Typed as is or with Shift, which the completion narrows by itself.
  for (const Case& c : {Case{"CASE_DIRECT", "CASE_DIRECT", "CASE\n\tWHEN condition1 THEN result1"},
                        Case{"update_rows", "UPDATE_ROWS", "UPDATE table_reference \nSET column_1 = expr1"},
                        Case{"UPDATE_ROWS", "UPDATE_ROWS", "UPDATE table_reference \nSET column_1 = expr1"}}) {
    SCOPED_TRACE(c.keys);
    m_view->set_text("");
    ASSERT_TRUE(type_all(c.keys));
    ASSERT_TRUE(iterate_until([&] { return popup_shown(); }));
    EXPECT_EQ(highlighted_when([](const auto& shown) { return shown.first && shown.icon == "orvandel-pane-snippet"; }),
              c.trigger);
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(iterate_until([&] { return text().rfind(c.inserted, 0) == 0; })) << text();
  }
}

}  // namespace
}  // namespace orvandel::interface::intellisense::keyword_enter_focus_gui_test
