/*
 * Checks the SQL history page against a real MySQL server. The fixture opens a connection tied to
 * a server log, builds a workspace on it, and lets a test run statements before or after it opens
 * pages. Log lines reach an open page asynchronously, so a test waits on the main loop for the
 * expected text before it checks what must be absent. Connection, log, workspace and the
 * process-wide logging level are shared by the helpers, and TearDown gives the level back and
 * takes the rest down in a set order.
 */
#include "interface/objects/tools/history_view.hpp"

#include <gtkmm/togglebutton.h>

#include "interface/setting/logging_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/toolbar.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/container/icontainer.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::objects::history_view_gui_test {
namespace {

using contracts::ide::PageType;

// HistoryViewTest derives from ServerTest, not GuiTest, so this subclass lends it save_png through
// a static method. The empty TestBody overrides the pure virtual one of testing::Test.
struct HistoryPng : tests::GuiTest {
  static std::string save(Gtk::Widget& widget, const std::string& name) { return save_png(widget, name); }
  void TestBody() override {}
};

class HistoryViewTest : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so this one has to
    // stop by itself.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tests::ensure_gtk()) << "No display: GUI tests need DISPLAY.";
    // Comes before the connection because its uuid goes into the profile that the connection opens
    // with.
    log = std::make_unique<tests::ServerLog>();
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    connection->open(tests::test_profile(account(), database(), log->uuid()), nullptr);
    workspace = std::make_unique<tests::TestWorkspace>(connection);
    workspace->window().set_default_size(900, 500);
    workspace->window().present();
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(workspace->window().gobj())));
    account_name = "'hv_" + database() + "'@'localhost'";
    // A page follows the user's logging level, and the settings of an earlier test in this process
    // (the application's, whose default is "risky") may still be registered: these tests read the
    // SQL lines, so they run at "plain", the level of a process without settings.
    if (auto* container = vossa::foundation::Services::container(); container && container->has<setting::UserSetting>())
      logging = container->resolve<setting::UserSetting>()->get_logging();
    // Stays null without a container or a registered UserSetting; then no level is changed here or
    // restored in TearDown.
    if (logging) {
      saved_level = logging->get_logger_level();
      logging->set_logger_level(1);
    }
  }
  void TearDown() override {
    if (logging) logging->set_logger_level(saved_level);
    sql("DROP USER IF EXISTS " + account_name);
    // The workspace goes while its connection is still open, and the log goes after the connection
    // is closed.
    workspace.reset();
    tests::settle();
    if (connection) connection->close();
    log.reset();
    ServerTest::TearDown();
  }

  HistoryView& open() {
    // The first false is the reuse flag, so a second call in one test builds another page instead
    // of returning the first.
    auto* page = workspace->build_page(PageType::of<HistoryView>("HistoryView"), "History logs",
                                       "orvandel-feature-history", "Unknown", "Unknown", "Unknown", "", false, false);
    return *dynamic_cast<HistoryView*>(page);
  }

  static std::string text_of(HistoryView& view) { return view.editor_message.get_buffer()->get_text(); }

  // Runs a statement as pages do, on the connection's worker, and waits for its answer.
  void run(const std::string& statement) {
    // The callback ignores the result, so a failing statement, such as the one on no_such_table,
    // ends the wait too.
    bool done = false;
    connection->execute_no_query_async(statement, [&](const auto&) { done = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return done; }));
  }

  std::unique_ptr<tests::ServerLog> log;
  std::shared_ptr<vossa::contracts::database::IConnection> connection;
  std::unique_ptr<tests::TestWorkspace> workspace;
  std::string account_name;
  std::shared_ptr<setting::LoggingSetting> logging;
  int saved_level = 0;
};

TEST_F(HistoryViewTest, ShowsTheLogWithSecretsMaskedAndMarkupAsText) {
  run("SELECT '<b>bold</b> & more'");
  run("CREATE USER " + account_name + " IDENTIFIED BY 'sekret-pw'");
  auto& view = open();
  // Read without waiting: lines logged before the page existed must be there once open returns.
  std::string text = text_of(view);
  EXPECT_NE(text.find("SQL: SELECT '<b>bold</b> & more'"), std::string::npos) << text;
  EXPECT_NE(text.find("IDENTIFIED BY '***'"), std::string::npos) << text;
  EXPECT_EQ(text.find("sekret-pw"), std::string::npos);

  // New lines arrive as they are written, in every history page of the connection.
  auto& second = open();
  run("ALTER USER " + account_name + " IDENTIFIED BY 'other-pw<i>'");
  for (auto* page : {&view, &second}) {
    // The wait comes first because the password check below would also pass while the line is
    // still missing.
    ASSERT_TRUE(tests::iterate_until([&] { return text_of(*page).find("ALTER USER") != std::string::npos; }));
    text = text_of(*page);
    EXPECT_EQ(text.find("other-pw"), std::string::npos) << text;
  }
  run("SELECT '<span>'");
  ASSERT_TRUE(tests::iterate_until([&] { return text_of(view).find("SELECT '<span>'") != std::string::npos; }));
  HistoryPng::save(workspace->window(), "history-view");
}

TEST_F(HistoryViewTest, LevelFilterClearAndWrap) {
  auto& view = open();
  ASSERT_TRUE(
      tests::iterate_until([&] { return text_of(view).find("register GUI log handler(1).") != std::string::npos; }));
  view.update_level_filter(0);
  const std::string before = text_of(view);
  run("SELECT 1");
  // A failure after it shows; lines come in the order they were written, so the success's would
  // be in by then.
  run("SELECT * FROM no_such_table");
  ASSERT_TRUE(tests::iterate_until([&] { return text_of(view).find("no_such_table") != std::string::npos; }));
  const std::string after = text_of(view);
  // rfind with position 0 matches at the very start or not at all, so 0 means the earlier text is
  // intact.
  EXPECT_EQ(after.rfind(before, 0), 0u);
  // Searching from before.size() looks at the new lines alone; the same words further up don't
  // count.
  EXPECT_EQ(after.find("SELECT 1", before.size()), std::string::npos) << "a success at the risky level adds nothing";

  // Clearing empties this page's buffer but not the log behind it, which is why the page opened
  // further down still shows no_such_table.
  tests::click(tests::find_button(GTK_WIDGET(view.gobj()), "Clear all"));
  EXPECT_EQ(text_of(view), "");
  view.update_level_filter(1);
  run("SELECT 2");
  ASSERT_TRUE(tests::iterate_until([&] { return text_of(view).find("SQL: SELECT 2") != std::string::npos; }));
  EXPECT_EQ(text_of(view).find("no_such_table"), std::string::npos) << "the cleared lines stay gone";
  // A new page shows the whole log again.
  EXPECT_NE(text_of(open()).find("no_such_table"), std::string::npos);

  auto* wrap = dynamic_cast<Gtk::ToggleButton*>(Glib::wrap(tests::find_button(GTK_WIDGET(view.gobj()), "Word Wrap")));
  ASSERT_NE(wrap, nullptr);
  // GTK emits toggled only on a change, so going off and then on makes the second step real
  // whatever the initial state.
  wrap->set_active(false);
  EXPECT_EQ(view.editor_message.get_wrap_mode(), Gtk::WrapMode::NONE);
  wrap->set_active(true);
  EXPECT_EQ(view.editor_message.get_wrap_mode(), Gtk::WrapMode::WORD);
}

}  // namespace
}  // namespace orvandel::interface::objects::history_view_gui_test
