/*
 * Takes a workspace's saved layout through a full round trip: the tests open a workspace from the
 * fixture, build pages, let layout.json be written to m_folder, then read the record or load it
 * into a second workspace. Unsaved text travels apart from the layout, in a file under AutoSave
 * whose path the view's record holds as its cached value. Saves, loads and backups end through
 * callbacks or timers, so a test runs the main loop until a flag or condition holds before it
 * looks at pages or files. "QueryView" gives the light StandInQuery unless a test adds the real
 * query page to the registry under that name.
 */
#include "tests/interface/workspace/workspace_gui_fixture.hpp"

namespace orvandel::interface::workspace::workspace_layout_gui_test {
namespace {

using namespace workspace_gui_fixture;

// Two pages of the same title are saved, the first dirty and the second left alone, so that
// position tells their records apart: index 0 must name a backup file and index 1 must have an
// empty path.
TEST_F(WorkspaceGui, TheLayoutComesBackWithUnsavedQueryTextAndTheBackupIsDeleted) {
  const auto* type = PageRegistry::get_default().find("QueryView");
  {
    // The braces limit the names, not the workspace's life: open_workspace hands back a reference,
    // so leaving the block destroys nothing by itself.
    auto& workspace = open_workspace(m_connection);
    auto* dirty = dynamic_cast<StandInQuery*>(
        workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false));
    dirty->text = "SELECT 'unsaved'";
    dirty->make_dirty_and_event();
    workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false);
    bool saved = false;
    // The callback marks the end of the save. Reading layout.json before the flag is set could
    // find the file absent or not yet complete.
    workspace.save_layout_async([&](const auto&) { saved = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  }
  ASSERT_TRUE(Glib::file_test(Glib::build_filename(m_folder, "layout.json"), Glib::FileTest::IS_REGULAR));
  auto record = setting::LayoutSetting::create();
  record->load(Glib::build_filename(m_folder, "layout.json"));
  // Fatal on purpose, because the lines below index both records.
  ASSERT_EQ(record->get_views().size(), 2u);
  // Kept as a copy because the path is needed again at the end: the file must exist here, before
  // the reopen, and be gone once the second workspace has loaded.
  const std::string cached = record->get_views()[0]->get_cached();
  EXPECT_EQ(Glib::path_get_dirname(cached), Glib::build_filename(m_folder, "AutoSave"));
  EXPECT_EQ(Glib::file_get_contents(cached), "SELECT 'unsaved'");
  EXPECT_EQ(record->get_views()[1]->get_cached(), "");
  // Both pages were built as "New query"; the second one is recorded with a number in front, which
  // keeps the two titles distinct.
  EXPECT_EQ(record->get_views()[1]->get_title(), "2 - New query");

  auto& reopened = open_workspace(m_connection);
  const int count = load_layout(reopened);
  ASSERT_GE(count, 0);
  EXPECT_EQ(count, 2);
  auto pages = reopened.get_worksheets();
  ASSERT_EQ(pages.size(), 2u);
  auto* restored = dynamic_cast<StandInQuery*>(pages[0]);
  EXPECT_EQ(restored->text, "SELECT 'unsaved'");
  // The page must be dirty again, not merely filled: with the backup deleted, its text is in no
  // file the user saved.
  EXPECT_TRUE(restored->get_dirty());
  EXPECT_FALSE(pages[1]->get_dirty());
  EXPECT_FALSE(Glib::file_test(cached, Glib::FileTest::EXISTS));
}

// The real query page, bound to a file and left with unsaved text: it comes back with the text the
// user had, still bound to the file, and the file is not poured in under it.
TEST_F(WorkspaceGui, AnUnsavedPageOnAFileComesBackWithItsOwnTextStillBound) {
  tests::register_user_settings();
  PageRegistry::get_default().add(contracts::ide::PageType::of<objects::QueryView>("QueryView"));
  // Looked up after the add above, so that the type found builds objects::QueryView, which the
  // casts in this test depend on.
  const auto* type = PageRegistry::get_default().find("QueryView");
  const std::string file = Glib::build_filename(m_folder, "script.sql");
  Glib::file_set_contents(file, "SELECT 'as saved';\n");
  // Gives a placeholder for a page of another class instead of following a null pointer, so it can
  // also be used in failure messages.
  auto text_of = [](IWorksheet* sheet) {
    auto* page = dynamic_cast<objects::QueryView*>(sheet);
    return page ? page->get_view_editor().get_text() : std::string("(no page)");
  };
  {
    auto& workspace = open_workspace(m_connection);
    auto* page = dynamic_cast<objects::QueryView*>(
        workspace.build_page(*type, "script.sql", "orvandel-object-query", database(), "", "", file, false, false));
    ASSERT_TRUE(page);
    // The file's text has to be in the editor before the new text is set. A load that ended later
    // could put "as saved" over it.
    ASSERT_TRUE(tests::iterate_until([&] { return loaded(*page, "as saved"); }));
    page->get_view_editor().set_text("SELECT 'typed since';");
    ASSERT_TRUE(page->get_dirty());
    bool saved = false;
    workspace.save_layout_async([&](const auto&) { saved = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  }

  auto& reopened = open_workspace(m_connection);
  const int count = load_layout(reopened);
  ASSERT_GE(count, 0);
  ASSERT_EQ(reopened.get_worksheets().size(), 1u);
  auto* restored = dynamic_cast<objects::QueryView*>(reopened.get_worksheets()[0]);
  ASSERT_TRUE(restored);
  // The backup comes in once a load of the file has ended, so the file cannot come in after it.
  EXPECT_TRUE(tests::iterate_until([&] { return loaded(*restored, "typed since"); })) << text_of(restored);
  EXPECT_EQ(text_of(restored), "SELECT 'typed since';");
  EXPECT_EQ(restored->get_filename(), file);
  EXPECT_TRUE(restored->get_dirty());
  // Neither saving the layout nor restoring the page may write to the bound file. Until the
  // explicit save below, the typed text lives only in the page and its backup.
  EXPECT_EQ(Glib::file_get_contents(file), "SELECT 'as saved';\n");

  // Saving writes the user's text over the file, and nothing else.
  bool saved = false;
  restored->save_async([&](const auto&) { saved = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  // A search backwards from position 0 can match only at the very start, so this tests a prefix.
  // It accepts extra characters after the statement, such as a final newline.
  EXPECT_EQ(Glib::file_get_contents(file).rfind("SELECT 'typed since';", 0), 0u) << Glib::file_get_contents(file);
  EXPECT_EQ(Glib::file_get_contents(file).find("as saved"), std::string::npos) << Glib::file_get_contents(file);
}

// A workspace reopens its pages where the user left them: query pages on their files (one bound by
// Save As) with the cursor where it stood, the table browser's cursor and the search keyword.
TEST_F(WorkspaceGui, TheLayoutBringsBackFilesCursorsAndTheSearchKeyword) {
  vossa::foundation::Services::initialize();
  vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
  auto& registry = PageRegistry::get_default();
  registry.add(contracts::ide::PageType::of<objects::QueryView>("QueryView"));
  registry.add(contracts::ide::PageType::of<objects::SearchView>("SearchView"));
  registry.add(contracts::ide::PageType::of<objects::ContentView>("ContentView"));
  // Three rows, so that the waits below can take a row count of 3 as the sign that the table's
  // content has arrived.
  sql("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20)); INSERT INTO items VALUES (1, 'a'), (2, 'b'), (3, "
      "'c')");
  const std::string opened = Glib::build_filename(m_folder, "opened.sql");
  const std::string saved_as = Glib::build_filename(m_folder, "saved.sql");
  Glib::file_set_contents(opened, "SELECT 1;\nSELECT 22;\nSELECT 333;\n");
  auto text_of = [](IWorksheet* sheet) {
    auto* page = dynamic_cast<objects::QueryView*>(sheet);
    return page ? page->get_view_editor().get_text() : std::string("(no page)");
  };
  auto cursor_of = [](contracts::IViewExecutable* page) {
    int line = 0, column = 0;
    page->get_cursor_position(&line, &column);
    return std::make_pair(line, column);
  };
  auto grid_cursor_of = [](objects::ContentView* page) {
    int row = 0, column = 0;
    page->get_datagrid()->get_cursor_position(row, column);
    return std::make_pair(row, column);
  };
  {
    auto& workspace = open_workspace(m_connection);
    auto* on_file = dynamic_cast<objects::QueryView*>(workspace.build_page(
        *registry.find("QueryView"), "opened.sql", "orvandel-object-query", database(), "", "", opened, false, false));
    ASSERT_TRUE(on_file);
    ASSERT_TRUE(tests::iterate_until([&] { return loaded(*on_file, "333"); }));
    // The third line, "SELECT 333;", has 11 characters, so column 5 lies well inside it and the
    // position can be kept exactly.
    on_file->set_cursor_position(3, 5);

    auto* unbound = dynamic_cast<objects::QueryView*>(workspace.build_page(
        *registry.find("QueryView"), "New query", "orvandel-object-query", database(), "", "", "", false, false));
    unbound->set_sql("SELECT 'new';");
    // The stub has to exist before the save asks for a file name. The save then stays pending
    // until answer supplies the path, and only after that can the callback set the flag.
    tests::FilePickerStub picker;
    bool saved = false;
    unbound->save_file_async("Save As", [&](const auto&) { saved = true; });
    picker.answer(helpers::FilePicker::Outcome::CHOSEN, saved_as);
    ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
    // The page was built with an empty file name, so what the layout must record is the binding
    // gained here, not the one it started with.
    ASSERT_EQ(unbound->get_filename(), saved_as);

    auto* search = dynamic_cast<objects::SearchView*>(workspace.build_page(
        *registry.find("SearchView"), "Search", "orvandel-object-search", database(), "", "", "", false, false));
    search->set_keyword("items");

    auto* browser = dynamic_cast<objects::ContentView*>(workspace.build_page(*registry.find("ContentView"), "items",
                                                                             "orvandel-object-table", database(),
                                                                             database(), "items", "", false, false));
    // The content arrives later than the page, so the model is tested before its row count is
    // asked for, and the cursor is set only when row 3 exists.
    ASSERT_TRUE(tests::iterate_until([&] { return browser->get_model() && browser->get_model()->get_n_rows() == 3; }));
    browser->get_datagrid()->set_cursor_position(3, 2);
    // Proves that the grid took the position now, so a mismatch after reopening points to the
    // layout and not to this call.
    ASSERT_EQ(grid_cursor_of(browser), std::make_pair(3, 2));

    bool written = false;
    workspace.save_layout_async([&](const auto&) { written = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return written; }));
  }

  auto& reopened = open_workspace(m_connection);
  const int count = load_layout(reopened);
  ASSERT_GE(count, 0);
  auto pages = reopened.get_worksheets();
  // Pages come back in the order they were built: the opened file at 0, the page bound by Save As
  // at 1, the search at 2 and the table browser at 3. The casts below rely on it.
  ASSERT_EQ(pages.size(), 4u);
  auto* on_file = dynamic_cast<objects::QueryView*>(pages[0]);
  ASSERT_TRUE(on_file);
  EXPECT_EQ(on_file->get_filename(), opened);
  ASSERT_TRUE(tests::iterate_until([&] { return loaded(*on_file, "333"); }));
  // The text and the cursor are waited for separately, since the cursor may be placed after the
  // text is in. The comparison that follows repeats the check so that a timeout prints the actual
  // line and column.
  EXPECT_TRUE(tests::iterate_until([&] { return cursor_of(on_file) == std::make_pair(3, 5); }));
  EXPECT_EQ(cursor_of(on_file), std::make_pair(3, 5));
  auto* was_unbound = dynamic_cast<objects::QueryView*>(pages[1]);
  ASSERT_TRUE(was_unbound);
  EXPECT_EQ(was_unbound->get_filename(), saved_as);
  EXPECT_TRUE(tests::iterate_until([&] { return text_of(was_unbound) == "SELECT 'new';"; })) << text_of(was_unbound);
  auto* search = dynamic_cast<objects::SearchView*>(pages[2]);
  ASSERT_TRUE(search);
  EXPECT_EQ(search->get_keyword(), "items");
  auto* browser = dynamic_cast<objects::ContentView*>(pages[3]);
  ASSERT_TRUE(browser);
  ASSERT_TRUE(tests::iterate_until([&] { return browser->get_model() && browser->get_model()->get_n_rows() == 3; }));
  // Row 3 can be selected again only once the reloaded rows are there, hence the wait for the
  // model first.
  EXPECT_TRUE(tests::iterate_until([&] { return grid_cursor_of(browser) == std::make_pair(3, 2); }));
  EXPECT_EQ(grid_cursor_of(browser), std::make_pair(3, 2));
}

// A table designer's record keeps the statement text its pages make.
TEST_F(WorkspaceGui, TheLayoutKeepsTheTableDesignersStatementText) {
  vossa::foundation::Services::initialize();
  vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
  auto& registry = PageRegistry::get_default();
  registry.add(contracts::ide::PageType::of<objects::TableView>("TableView"));
  sql("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20))");
  auto& workspace = open_workspace(m_connection);
  auto* designer = dynamic_cast<objects::TableView*>(workspace.build_page(*registry.find("TableView"), "items",
                                                                          "orvandel-object-table", database(),
                                                                          database(), "items", "", false, false));
  ASSERT_TRUE(designer);
  // The designer and its first page are asked separately whether they are ready; the rows edited
  // below belong to that page.
  ASSERT_TRUE(tests::iterate_until([&] { return designer->get_ready() && designer->get_page_ready(0); }));
  auto* columns = dynamic_cast<objects::ListPage*>(designer->get_page(0));
  ASSERT_TRUE(columns);
  // Rows follow the column order from zero, so index 1 is "name". The changed comment gives the
  // designer a difference to write a statement for.
  columns->get_rows().at(1)->set_comment("shown on the label");
  // The table already exists, so the change has to come out as ALTER TABLE. The text is kept to be
  // compared in full with the record, which also catches a cut or rebuilt statement.
  const std::string statement = designer->make();
  ASSERT_NE(statement.find("ALTER TABLE"), std::string::npos) << statement;
  bool written = false;
  workspace.save_layout_async([&](const auto&) { written = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return written; }));
  auto record = setting::LayoutSetting::create();
  record->load(Glib::build_filename(m_folder, "layout.json"));
  ASSERT_EQ(record->get_views().size(), 1u);
  EXPECT_EQ(record->get_views()[0]->get_extend(), statement);
}

// Typing is backed up a moment after it stops, with no close at all: a program that dies loses at
// most that moment. A page saved since gives its backup up, so it cannot come back over the file.
TEST_F(WorkspaceGui, UnsavedTextIsBackedUpSoonAfterTypingStopsWithoutAClose) {
  tests::register_user_settings();
  PageRegistry::get_default().add(contracts::ide::PageType::of<objects::QueryView>("QueryView"));
  const auto* type = PageRegistry::get_default().find("QueryView");
  const std::string layout = Glib::build_filename(m_folder, "layout.json");
  // Follows the path a restore would take, from layout.json to the first record to its backup
  // file. It reads everything from disk again on each call, so it can be polled, and each stage
  // that fails has its own placeholder, so a timeout shows how far the chain got.
  auto cached_text = [&]() -> std::string {
    if (!Glib::file_test(layout, Glib::FileTest::IS_REGULAR)) return "(no layout)";
    auto record = setting::LayoutSetting::create();
    record->load(layout);
    if (record->get_views().empty()) return "(no page)";
    const std::string cached = record->get_views()[0]->get_cached();
    if (cached.empty() || !Glib::file_test(cached, Glib::FileTest::IS_REGULAR)) return "(no backup)";
    return Glib::file_get_contents(cached);
  };
  auto& workspace = open_workspace(m_connection);
  // Set before the first edit, so that the rounds this test waits for use the short delay.
  workspace.set_backup_delay(std::chrono::milliseconds(300));
  auto* page = dynamic_cast<objects::QueryView*>(
      workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false));
  ASSERT_TRUE(page);
  page->get_view_editor().set_text("SELECT 'first words'");
  EXPECT_TRUE(tests::iterate_until([&] { return cached_text() == "SELECT 'first words'"; })) << cached_text();
  page->get_view_editor().set_text("SELECT 'more words'");
  EXPECT_TRUE(tests::iterate_until([&] { return cached_text() == "SELECT 'more words'"; })) << cached_text();
  // One backup per page: the earlier one made way.
  auto backups = [&] {
    // Counts the files in the folder itself, because the layout cannot show a leftover: a replaced
    // backup that stayed on disk would be named by no record.
    std::size_t count = 0;
    auto children = Gio::File::create_for_path(Glib::build_filename(m_folder, "AutoSave"))->enumerate_children();
    while (children->next_file()) ++count;
    return count;
  };
  EXPECT_EQ(backups(), 1u);

  // Saved: the next round drops the backup rather than keep a text older than the file.
  const std::string file = Glib::build_filename(m_folder, "kept.sql");
  {
    tests::FilePickerStub picker;
    bool saved = false;
    // The page has no file yet, so this save asks for a name and waits for the picker's answer
    // before it can end.
    page->save_async([&](const auto&) { saved = true; });
    picker.answer(helpers::FilePicker::Outcome::CHOSEN, file);
    ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  }
  EXPECT_FALSE(page->get_dirty());
  EXPECT_TRUE(tests::iterate_until([&] { return cached_text() == "(no backup)"; })) << cached_text();
  EXPECT_EQ(backups(), 0u);

  // The page is bound to kept.sql by now, so this backup must bring back both the newer text and
  // the file name, though the page was first built without one.
  page->get_view_editor().set_text("SELECT 'after saving'");
  EXPECT_TRUE(tests::iterate_until([&] { return cached_text() == "SELECT 'after saving'"; })) << cached_text();

  // A new workspace on the same folder, as after a crash, finds the text on its file.
  auto& after_crash = open_workspace(m_connection);
  const int count = load_layout(after_crash);
  ASSERT_GE(count, 0);
  ASSERT_EQ(after_crash.get_worksheets().size(), 1u);
  auto* restored = dynamic_cast<objects::QueryView*>(after_crash.get_worksheets()[0]);
  ASSERT_TRUE(restored);
  EXPECT_TRUE(tests::iterate_until([&] { return restored->get_view_editor().get_text() == "SELECT 'after saving'"; }))
      << restored->get_view_editor().get_text();
  // The name can have come only from the layout, since the page was built as an unbound "New
  // query".
  EXPECT_EQ(restored->get_filename(), file);
  EXPECT_TRUE(restored->get_dirty());
}

// A workspace destroyed while a page's backup is on its way, with another round due: the backup
// ends on its own and nothing of the workspace runs after it went. The page outlives it here, so
// that a workspace that still went on would be seen taking the backup.
TEST_F(WorkspaceGui, ABackupThatEndsAfterItsWorkspaceWentWritesNothing) {
  std::vector<std::function<void()>> held;
  StandInQuery::held = &held;
  // Resets the static pointer on every way out, a failed ASSERT included, so that no later test
  // writes into a vector that is gone. Being declared after held, it is destroyed before it.
  struct Release {
    ~Release() { StandInQuery::held = nullptr; }
  } release;
  auto& workspace = open_workspace(m_connection);
  workspace.set_backup_delay(std::chrono::milliseconds(10));
  const auto* type = PageRegistry::get_default().find("QueryView");
  auto* page = dynamic_cast<StandInQuery*>(
      workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false));
  ASSERT_TRUE(page);
  page->text = "SELECT 1";
  page->make_dirty_and_event();
  // An entry here means that the first round has begun its backup and is now waiting for it.
  ASSERT_TRUE(tests::iterate_until([&] { return !held.empty(); }));
  page->text = "SELECT 2";
  page->make_dirty_and_event();
  // The second round has come due and found the first backup still on its way.
  ASSERT_TRUE(timer_passed(std::chrono::milliseconds(10)));

  // Keeps the page alive past its window, since its counter is read after the destroy. The
  // unreference at the end balances this.
  page->reference();
  m_windows.back()->destroy();
  tests::settle();
  for (std::size_t i = 0; i < held.size(); ++i) held[i]();
  // Shows that nothing runs after the backup ended: a round the workspace still started would be due by then.
  ASSERT_TRUE(timer_passed(std::chrono::milliseconds(10)));
  tests::settle();
  // Three signs that the workspace stopped: it took no result from the page, it began no second
  // backup for "SELECT 2", and it wrote no layout.
  EXPECT_EQ(page->finished, 0);
  EXPECT_EQ(held.size(), 1u);
  EXPECT_FALSE(Glib::file_test(Glib::build_filename(m_folder, "layout.json"), Glib::FileTest::EXISTS));
  page->unreference();
}

// Closes the same workspace twice, first answering "cancel" and then "discard", so the second
// round also shows that a cancelled close can be tried again.
TEST_F(WorkspaceGui, ClosingWithUnsavedTextAsksAndCancelLeavesEverythingAsItWas) {
  auto& workspace = open_workspace(m_connection);
  const auto* type = PageRegistry::get_default().find("QueryView");
  auto* page = dynamic_cast<StandInQuery*>(
      workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false));
  page->text = "SELECT 1";
  page->make_dirty_and_event();
  bool closed = false;
  workspace.signal_closed().connect([&] { closed = true; });
  // Waits for a visible message dialog among the toplevels and sends it the response id, as its
  // button would. A failed ASSERT leaves only this lambda, before the null question is used.
  auto answer = [&](const char* response) {
    Gtk::Window* question = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj())) question = window;
      return question != nullptr;
    }));
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(question->gobj()), response);
  };

  workspace.try_close(nullptr);
  answer("cancel");
  // The dialog must be gone before the next close, or the second answer could find this one and
  // not the new question.
  ASSERT_TRUE(tests::iterate_until([&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj())) return false;
    return true;
  }));
  // Shows that no close or save follows the answer (a save writes its file off the main loop).
  tests::iterate_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(page->get_dirty());
  EXPECT_FALSE(Glib::file_test(Glib::build_filename(m_folder, "layout.json"), Glib::FileTest::EXISTS));
  EXPECT_EQ(workspace.get_connection(), m_connection);

  // Discarding saves nothing, but the text waits in the cache for the next open.
  workspace.try_close(nullptr);
  answer("discard");
  ASSERT_TRUE(tests::iterate_until([&] { return closed; }));
  auto record = setting::LayoutSetting::create();
  record->load(Glib::build_filename(m_folder, "layout.json"));
  ASSERT_EQ(record->get_views().size(), 1u);
  // The discarded page is still recorded as dirty, with its text in the backup file, which is what
  // lets the next open restore it.
  EXPECT_TRUE(record->get_views()[0]->get_dirty());
  EXPECT_EQ(Glib::file_get_contents(record->get_views()[0]->get_cached()), "SELECT 1");
}

// A missing layout.json counts as an ordinary first open: the result is zero pages, not the
// negative count the tests treat as failure.
TEST_F(WorkspaceGui, FirstOpenWithoutALayoutFileOpensNothing) {
  auto& workspace = open_workspace(m_connection);
  const int count = load_layout(workspace);
  ASSERT_GE(count, 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(workspace.get_worksheets().empty());
}

TEST_F(WorkspaceGui, ClosingLeavesOpenAConnectionAnotherHolderStillUses) {
  auto profile = tests::test_profile(account(), database(), "workspace-" + database());
  vossa::helpers::PasswordHelper::encrypt_password(*profile);
  auto& manager = business::ConnectionManager::get_singleton();
  // Opening the same profile twice gives the same connection but counts two holders, one for the
  // workspace and one for the test.
  auto mine = manager.open(profile, false);
  auto other = manager.open(profile, false);
  ASSERT_EQ(mine, other);
  auto& workspace = open_workspace(mine);
  // Drops the test's own pointer, so that it does not keep the connection alive in the workspace's
  // place.
  mine.reset();
  bool closed = false;
  workspace.signal_closed().connect([&] { closed = true; });
  workspace.try_close(nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return closed; }));
  // Two holds were taken and the close gives back one, so one is left and the connection must
  // still be open for it.
  EXPECT_EQ(manager.holders(profile->get_uuid()), 1);
  EXPECT_EQ(other->get_status(), vossa::contracts::database::DBStatus::Opened);
  EXPECT_TRUE(Glib::file_test(Glib::build_filename(m_folder, "layout.json"), Glib::FileTest::IS_REGULAR));
  // Gives back the second hold, which the workspace's close must leave alone.
  manager.release(other);
}

}  // namespace
}  // namespace orvandel::interface::workspace::workspace_layout_gui_test
