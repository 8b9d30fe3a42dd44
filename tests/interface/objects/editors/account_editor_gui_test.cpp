/*
 * Drives the user and role editors against a live MySQL or MariaDB server and compares what they
 * send and store with the grants the server reports. A test opens an account, reaches its pages
 * through page_of, which shows a page and waits for it to load, edits them by methods or GTK
 * actions, and saves. The log's size is marked just before a save so that the statements of that
 * save can be told from earlier ones. Pages are fetched again after a save before they are used
 * further. Some tests run a grid or switch list without an editor, on a detached account.
 */
#include "interface/objects/editors/account_view.hpp"

#include <algorithm>
#include <map>

#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>

#include <glibmm/regex.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/window.h>

#include "interface/contracts/meta_item.hpp"
#include "interface/contracts/object_picker.hpp"
#include "interface/dialogs/object_dialog.hpp"
#include "interface/objects/mysql/account_general_my_sql.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "interface/objects/privileges/privilege_dialog.hpp"
#include "interface/objects/privileges/privilege_pages.hpp"
#include "interface/objects/privileges/privilege_texts.hpp"
#include "marnel/meta/meta_user.hpp"
#include "tests/interface/objects/editors/more_editors_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::objects::account_editor_gui_test {
namespace {

using AccountEditorTest = tests::MoreEditorsTest;

// A row of an object picker's tree by its object's name and depth.
Glib::RefPtr<Gtk::TreeListRow> row_named(contracts::ObjectPicker& picker, const std::string& name, guint depth) {
  // The tree model is a flat list of the rows now visible, so a row under a folded parent is not
  // found. Callers therefore open the tree from the top: a database at depth 0, its "Tables" group
  // at 1, "region" at 2, a column at 3.
  auto tree = picker.get_tree_model();
  for (guint i = 0; i < tree->get_n_items(); ++i) {
    auto row = tree->get_row(i);
    auto object = contracts::MetaItem::object_of(row);
    // A row can be without an object, so that is checked before the name is read. The depth keeps
    // an object from being mistaken for one of the same name on another level.
    if (object && object->get_name() == name && row->get_depth() == depth) return row;
  }
  // An empty pointer means "not there yet" as well as "not there", which is why callers poll for
  // the first row or assert on the result.
  return {};
}

// Opens a row of the picker, as a click on its expander does, and waits for its children.
bool expand(contracts::ObjectPicker& picker, const std::string& name, guint depth) {
  auto row = row_named(picker, name, depth);
  // A missing row gives false, so that the caller's ASSERT_TRUE stops the test before anything is
  // read from it.
  if (!row) return false;
  row->set_expanded(true);
  return tests::iterate_until([&] {
    auto children = row->get_children();
    // A first child without an object does not count as loaded. A group with no children never
    // meets the condition, so expand suits groups known to hold something.
    return children && children->get_n_items() > 0 &&
           contracts::MetaItem::object_of(children->get_object(0)) != nullptr;
  });
}

// Selects the page first, then waits until it is ready, and checks by the cast that the position
// holds a T. The checks are EXPECT_ because ASSERT_ can be used only in functions that return
// void. The positions used here are 0 general, 1 member of, 2 default roles, 3 members, 4 server
// privileges, 5 object privileges and 7 preview.
template <class T> T& page_of(ObjectEditor& editor, int position) {
  editor.get_book().set_current_page(position);
  EXPECT_TRUE(tests::iterate_until([&] { return editor.get_page_ready(position); }));
  auto* page = dynamic_cast<T*>(editor.get_page(position));
  EXPECT_NE(page, nullptr) << position;
  return *page;
}

// A user whose name holds "@" and a role with roles and members open and save unchanged without
// sending anything.
TEST_F(AccountEditorTest, UnchangedAccountsSendNothing) {
  auto& user = open<UserView>("UserView", user_name() + "@%", user_name() + "@%");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  auto& general = page_of<mysql::UserGeneralMySQL>(user, 0);
  // The name itself holds "@", so the host is what follows the last one; a split at the first
  // would give a shorter user and a host other than "%".
  EXPECT_EQ(general.get_user(), user_name());
  EXPECT_EQ(general.get_host(), "%");
  show_pages(user);
  EXPECT_TRUE(page_of<SwitchTemplatePage>(user, 1).get_rows().size() > 1);
  // An empty script means that the pages, once shown, hold the same state as the account that was
  // loaded.
  EXPECT_EQ(user.make(), "");
  std::size_t mark = log_size();
  EXPECT_EQ(save(user), "");
  EXPECT_TRUE(ddl_since(mark).empty()) << ddl_since(mark).front();

  auto& role_editor = open<RoleView>("RoleView", role(), role());
  show_pages(role_editor);
  EXPECT_EQ(role_editor.make(), "");
  // The mark is taken again because the log keeps growing; with the old one, lines from opening
  // the role editor would be searched too.
  mark = log_size();
  EXPECT_EQ(save(role_editor), "");
  EXPECT_TRUE(ddl_since(mark).empty()) << ddl_since(mark).front();
}

// A new user with a role, server privileges and privileges on a database, a table, a column and a
// routine saves to the grants expected; its password shows nowhere; revoking everything leaves
// only USAGE.
TEST_F(AccountEditorTest, UsersGrantAndRevokeEverything) {
  const std::string db = database();
  // The outer spaces, the semicolon and the quote would each show a fault: trimming, splitting the
  // script at ";" or a missing escape would all make the login further down fail.
  const std::string password = " Pa ss;word'1 ";
  auto& editor = open<UserView>("UserView", "New user", "");
  auto& general = page_of<mysql::UserGeneralMySQL>(editor, 0);
  // The user name is the first entry row on the page, so this index depends on the order of the
  // rows.
  mysql::FormRows::set_text(ADW_ENTRY_ROW(widgets_of(GTK_WIDGET(general.gobj()), ADW_TYPE_ENTRY_ROW)[0]), fresh_user());
  gtk_widget_activate_action(GTK_WIDGET(general.gobj()), "user-mysql.pattern", "s", "%");
  general.set_password(password, password);
  shoot("user_editor_general");

  auto& roles = page_of<SwitchTemplatePage>(editor, 1);
  // The second argument switches the membership on, the third its admin option, which the grants
  // below show as WITH ADMIN OPTION.
  roles.set_active(role(), true, true);
  shoot("user_editor_roles");
  auto& server = page_of<StandardPrivilegePage>(editor, 4);
  // The action below takes all selected rows, so any selection the list starts with is dropped
  // first. The false passed to select_item adds a row without clearing the others.
  server.get_list().get_selection()->unselect_all();
  for (guint i = 0; i < server.get_list().get_store()->get_n_items(); ++i)
    if (server.get_list().get_store()->get_item(i)->name == "Process")
      server.get_list().get_selection()->select_item(i, false);
  gtk_widget_activate_action(GTK_WIDGET(server.get_list().gobj()), "privilege-list.admin", "s", "selection");
  shoot("user_editor_server_privileges");

  auto& objects = page_of<ObjectPrivilegeSimple>(editor, 5);
  // An entry maps "KIND:path" to privileges with their state. The column's EXECUTE and the
  // function's SELECT do not apply to those kinds; they are asked for on purpose, and the save
  // must succeed without them.
  objects.add_objects({{"DATABASE:" + db + ".*", "SELECT=G,INSERT=G"},
                       {"TABLE:" + db + ".region", "SELECT=G,UPDATE=G,GRANT OPTION=G"},
                       {"COLUMN:" + db + ".region.name", "SELECT=G,INSERT=G,EXECUTE=G"},
                       {"FUNCTION:" + db + ".f_add", "EXECUTE=G,SELECT=G"}});
  ASSERT_EQ(objects.get_store()->get_n_items(), 4u);
  shoot("user_editor_object_privileges");

  auto& preview = page_of<PreviewPage>(editor, 7);
  // The preview is opened after the other pages are filled in, so its script has to reflect edits
  // that are not saved yet.
  const std::string script = preview.get_text();
  EXPECT_NE(script.find("CREATE USER '" + fresh_user() + "'@'%'"), std::string::npos) << script;
  // A piece from the middle of the password is searched for, because the quote near its end could
  // be escaped in the script and a search for the whole text would then miss it.
  EXPECT_EQ(script.find("ss;word"), std::string::npos) << script;
  shoot("user_editor_preview");

  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  // The editor was opened with an empty object name. After the save it stands for the created
  // account, so the second save below changes that account instead of creating one.
  EXPECT_EQ(editor.get_object(), fresh_user() + "@%");
  // The lines below are searched for as substrings, so what the server prints after them, such as
  // the password's hash, is not compared.
  const std::string granted = grants(fresh_user_sql());
  for (const std::string& line :
       std::vector<std::string>{"GRANT PROCESS ON *.* TO `" + fresh_user() + "`@`%` IDENTIFIED BY PASSWORD",
                                "GRANT SELECT, INSERT ON `" + db + "`.* TO `" + fresh_user() + "`@`%`",
                                "GRANT EXECUTE ON FUNCTION `" + db + "`.`f_add` TO `" + fresh_user() + "`@`%`",
                                "GRANT `" + role() + "` TO `" + fresh_user() + "`@`%` WITH ADMIN OPTION"})
    EXPECT_NE(granted.find(line), std::string::npos) << line << "\n" << granted;
  // The table's privileges and its column's share one line.
  std::string region;
  for (const auto& line : Glib::Regex::split_simple("\n", Glib::ustring(granted)))
    if (line.find("`region`") != std::string::npos) region = line;
  // "SELECT," with its comma is the privilege on the whole table: the column's is printed as
  // "SELECT (`name`)" and does not contain that text.
  for (const char* piece : {"SELECT (`name`)", "INSERT (`name`)", "UPDATE", "SELECT,", "GRANT "})
    EXPECT_NE(region.find(piece), std::string::npos) << piece << "\n" << granted;
  // The grant option was switched on for the table.
  EXPECT_NE(region.find("WITH GRANT OPTION"), std::string::npos) << region;
  // Logging in with the exact text proves that the password reached the server unchanged, spaces
  // and quote included.
  auto login = tests::run_client({account().host, account().port, fresh_user(), password}, "", "SELECT 1");
  EXPECT_TRUE(login.ok) << login.error;
  for (const auto& line : m_log->messages()) EXPECT_EQ(line.find("ss;word"), std::string::npos) << line;

  // Everything off: the server privileges, every object, the role.
  auto& server_again = page_of<StandardPrivilegePage>(editor, 4);
  // The target "column" takes the whole list, so no rows need to be selected here, unlike with
  // "selection" above.
  gtk_widget_activate_action(GTK_WIDGET(server_again.get_list().gobj()), "privilege-list.revoke", "s", "column");
  auto& objects_again = page_of<ObjectPrivilegeSimple>(editor, 5);
  // Still four rows: the table and its column stay apart, although the server reports them on one
  // line.
  ASSERT_EQ(objects_again.get_store()->get_n_items(), 4u);
  objects_again.get_selection()->select_all();
  // The editor's delete action works on the page being shown, here the object grid that page_of
  // has just made current.
  activate("user.delete");
  EXPECT_EQ(objects_again.get_store()->get_n_items(), 0u);
  page_of<SwitchTemplatePage>(editor, 1).set_active(role(), false, false);
  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  // Position 0 means that the text starts with the USAGE line.
  EXPECT_EQ(grants(fresh_user_sql()).find("GRANT USAGE ON *.* TO `" + fresh_user() + "`@`%`"), 0u)
      << grants(fresh_user_sql());
  // The first line break is also the last character, so there is exactly one line: "x\n" has size
  // 2 and its break at 1.
  EXPECT_EQ(grants(fresh_user_sql()).find("\n"), grants(fresh_user_sql()).size() - 1) << grants(fresh_user_sql());
  for (const auto& line : m_log->messages()) EXPECT_EQ(line.find("ss;word"), std::string::npos) << line;
}

// The account editors' "Database privileges" is the switch grid, the grant option one of its
// switches. A header menu acts on the column it was opened on, and never sets a privilege the
// object's kind cannot take; the selection's actions do the same for its rows. The server knows no
// denial.
TEST_F(AccountEditorTest, ObjectGridSetsOnlyWhatApplies) {
  auto& editor = open<RoleView>("RoleView", "New role", "");
  auto& grid = page_of<ObjectPrivilegeSimple>(editor, 5);
  // column_of gives the index into a row's states; written as a decimal string, the same number is
  // the target of the header menu's actions. A negative result could not index states, so the
  // asserts come first.
  const int execute = grid.column_of("Execute");
  const int update = grid.column_of("Update");
  const int select = grid.column_of("Select");
  const int option = grid.column_of("Grant option");
  ASSERT_GE(execute, 0);
  ASSERT_GE(update, 0);
  ASSERT_GE(select, 0);
  ASSERT_GE(option, 0);
  // Both objects are added with empty privilege lists, so any state found later was set by the
  // actions.
  grid.add_objects({{"TABLE:" + database() + ".region", ""}, {"PROCEDURE:" + database() + ".p_io", ""}});
  auto* widget = GTK_WIDGET(grid.gobj());
  // Granting the Execute column reaches the routine and passes over the table; granting Select
  // does the reverse.
  gtk_widget_activate_action(widget, "object-privilege-page.grant", "s", std::to_string(execute).c_str());
  gtk_widget_activate_action(widget, "object-privilege-page.grant", "s", std::to_string(select).c_str());
  // The order of the store is not assumed. The table is found by its type, and the other of the
  // two rows is the routine.
  auto table =
      grid.get_store()->get_item(0)->type == "TABLE" ? grid.get_store()->get_item(0) : grid.get_store()->get_item(1);
  auto routine = table == grid.get_store()->get_item(0) ? grid.get_store()->get_item(1) : grid.get_store()->get_item(0);
  EXPECT_EQ(table->states[execute], "");
  EXPECT_EQ(routine->states[execute], "G");
  EXPECT_EQ(table->states[select], "G");
  EXPECT_EQ(routine->states[select], "");
  EXPECT_EQ(routine->states[update], "");
  // With both rows selected, "grant" fills in what each kind can take: the table gains Update and
  // the grant option but still no Execute, the routine gains the grant option but no Update.
  grid.get_selection()->select_all();
  gtk_widget_activate_action(widget, "object-privilege-page.grant", "s", "selection");
  EXPECT_EQ(table->states[update], "G");
  EXPECT_EQ(table->states[option], "G");
  EXPECT_EQ(table->states[execute], "");
  EXPECT_EQ(routine->states[update], "");
  EXPECT_EQ(routine->states[option], "G");
  // GTK returns FALSE when it finds no action of that name, so these two lines check that the grid
  // does not offer "deny" or "admin" at all.
  EXPECT_FALSE(gtk_widget_activate_action(widget, "object-privilege-page.deny", "s", "selection"));
  EXPECT_FALSE(gtk_widget_activate_action(widget, "object-privilege-page.admin", "s", "selection"));
  shoot("object_privilege_simple");
}

// Both grids read what the server's grants load (bare names, the grant option apart) and what they
// wrote; the state grid keeps the grant option of each object, and an object with nothing left is
// written empty so that its privileges go.
TEST_F(AccountEditorTest, ObjectGridsReadAndWriteTheirLists) {
  // The same string serves twice: as an entry in the account's "OBJECT" list and as the key under
  // which that object's privileges are kept.
  const std::string db = "DATABASE:" + database() + ".*";
  const std::string table = "TABLE:" + database() + ".region";
  struct Case {
    std::string stored;  // the table's entry
    bool states;
    std::string shown;  // Select, Insert
    std::string saved;  // after clearing Insert
  };
  // In the state grid, bare names beside GRANT OPTION read as "W", so the first case shows "WW"
  // and writes "SELECT=W" once Insert is cleared; states given per privilege are kept, as "GW"
  // shows. The simple grid reads bare names, in lower case too, and either state as "G", and
  // writes bare names back.
  const std::vector<Case> cases = {
      {"SELECT,INSERT,GRANT OPTION", true, "WW", "SELECT=W"},
      {"SELECT=G,INSERT=W", true, "GW", "SELECT=G"},
      {"select,insert", false, "GG", "SELECT"},
      {"SELECT=W,INSERT=G", false, "GG", "SELECT"},
  };
  for (const auto& c : cases) {
    ObjectPrivilegeGrid* grid = c.states
                                    ? static_cast<ObjectPrivilegeGrid*>(Gtk::make_managed<ObjectPrivilegePage>(false))
                                    : Gtk::make_managed<ObjectPrivilegeSimple>();
    // A managed widget starts with a floating reference, and this one never gets a parent. Sinking
    // the reference makes the test its owner until the unref at the end of the loop.
    g_object_ref_sink(grid->gobj());
    bool ready = false;
    // The callback writes to a local by reference, so the loop waits for it before going on; load
    // also relies on the grid being initialized.
    grid->initialize_async(m_connection, database(), database(), [&](const auto&) { ready = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return ready; }));
    auto account = orvandel::model::meta::MetaUser::create_with_names("", "", "someone@%");
    // "OBJECT" names the objects, and the two calls after it give the privileges of each. The rows
    // come in the order of this list, so the table is row 1.
    account->set_privilege("OBJECT", db + "," + table);
    account->set_privilege(db, "SELECT");
    account->set_privilege(table, c.stored);
    grid->load(account);
    ASSERT_EQ(grid->get_store()->get_n_items(), 2u) << c.stored;
    auto row = grid->get_store()->get_item(1);
    const int select = grid->column_of("Select");
    const int insert = grid->column_of("Insert");
    std::string shown;
    // A blank state is shown as "-", so that a missing Select cannot be confused with a missing
    // Insert: "-G" against "G-".
    for (int column : {select, insert}) shown += row->states[column].empty() ? "-" : row->states[column];
    EXPECT_EQ(shown, c.shown) << c.stored;

    // Removes the database's row. The pointer in row still refers to the table, although its index
    // drops from 1 to 0.
    grid->get_selection()->select_item(0, true);
    grid->delete_selected();
    row->states[insert] = "";
    // A fresh account takes the result, so what is read from it was written by save and is not
    // left over from the load.
    auto edited = orvandel::model::meta::MetaUser::create_with_names("", "", "someone@%");
    grid->save(edited);
    EXPECT_EQ(edited->get_privilege(table).value_or("?"), c.saved) << c.stored;
    // The fallback "?" tells a key that was not written from one written empty. The removed
    // database must be written empty, while it disappears from the "OBJECT" list checked next.
    EXPECT_EQ(edited->get_privilege(db).value_or("?"), "") << c.stored;
    EXPECT_EQ(edited->get_privilege("OBJECT").value_or("?"), table) << c.stored;
    g_object_unref(grid->gobj());
  }
}

// Through the page of the user whose name holds "@": an object chosen with "Select object" (its
// group folded again before "Save"), privileges granted from a header menu and from the selection,
// one revoked, then every one revoked; each save sends its statements to that account and the
// server's grants agree.
TEST_F(AccountEditorTest, ObjectPageGrantsAndRevokesOnTheServer) {
  const std::string db = database();
  const std::string who = "`" + user_name() + "`@`%`";
  auto& editor = open<UserView>("UserView", user_name() + "@%", user_name() + "@%");
  auto& page = page_of<ObjectPrivilegeSimple>(editor, 5);
  // The account starts with one object, the database with Select granted, and the counts below
  // build on that.
  ASSERT_EQ(page.get_store()->get_n_items(), 1u);
  EXPECT_EQ(page.get_store()->get_item(0)->states[page.column_of("Select")], "G");

  gtk_widget_activate_action(GTK_WIDGET(page.gobj()), "object-privilege-page.select", nullptr);
  ASSERT_TRUE(tests::iterate_until([] { return find_window("OrvandelObjectDialog") != nullptr; }));
  auto* dialog =
      dynamic_cast<interface::dialogs::ObjectDialog*>(Glib::wrap(GTK_WIDGET(find_window("OrvandelObjectDialog"))));
  ASSERT_NE(dialog, nullptr);
  auto& picker = dialog->get_picker();
  ASSERT_TRUE(tests::iterate_until([&] { return row_named(picker, db, 0) != nullptr; }));
  ASSERT_TRUE(expand(picker, db, 0));
  ASSERT_TRUE(expand(picker, "Tables", 1));
  ASSERT_TRUE(expand(picker, "Functions", 1));
  // The tick is stored on the object, not on its row, so it outlasts the row.
  for (const char* name : {"region", "f_add"})
    contracts::MetaItem::object_of(row_named(picker, name, 2))
        ->set_data(orvandel::model::meta::MetaObject::SELECTION, 1);
  // Folding takes "region" out of the visible rows while "f_add" stays in view. Both must arrive,
  // so "Save" cannot rely on visible rows alone.
  row_named(picker, "Tables", 1)->set_expanded(false);
  shoot("object_dialog", dialog);
  tests::click(tests::find_button(GTK_WIDGET(dialog->gobj()), "Save"));
  // The one row loaded from the server and the two chosen objects make three.
  ASSERT_EQ(page.get_store()->get_n_items(), 3u);
  std::map<std::string, Glib::RefPtr<ObjectPrivilegeRow>> rows;
  // There is one row of each type, so the type can serve as the key. The count check that follows
  // matters because operator[] would otherwise insert a null pointer for a missing type.
  for (guint i = 0; i < 3; ++i) rows[page.get_store()->get_item(i)->type] = page.get_store()->get_item(i);
  ASSERT_TRUE(rows.count("DATABASE") && rows.count("TABLE") && rows.count("FUNCTION"));
  EXPECT_EQ(rows["TABLE"]->name, "region");

  auto* widget = GTK_WIDGET(page.gobj());
  const int update = page.column_of("Update");
  // The column actions run over all three rows: Update is set on the database and the table, and
  // Select is taken from the database, the one row that had it.
  gtk_widget_activate_action(widget, "object-privilege-page.grant", "s", std::to_string(update).c_str());
  gtk_widget_activate_action(widget, "object-privilege-page.revoke", "s",
                             std::to_string(page.column_of("Select")).c_str());
  // The row is found by comparing pointers, and true replaces any earlier selection, so the next
  // grant touches the function alone.
  for (guint i = 0; i < 3; ++i)
    if (page.get_store()->get_item(i) == rows["FUNCTION"]) page.get_selection()->select_item(i, true);
  gtk_widget_activate_action(widget, "object-privilege-page.grant", "s", "selection");
  EXPECT_EQ(rows["FUNCTION"]->states[update], "");
  shoot("user_editor_object_page");

  std::size_t mark = log_size();
  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  // Joins the GRANT and REVOKE lines logged from a given index on. rfind with position 0 tests
  // whether the message starts with the prefix.
  auto sent = [&](std::size_t from) {
    std::string text;
    auto messages = m_log->messages();
    for (std::size_t i = from; i < messages.size(); ++i)
      if (messages[i].rfind("SQL: GRANT", 0) == 0 || messages[i].rfind("SQL: REVOKE", 0) == 0)
        text += messages[i] + "\n";
    return text;
  };
  // The account is spelled in two ways: the editor's statements quote it with apostrophes, the
  // server's grants with backticks, as in who.
  const std::string quoted = "'" + user_name() + "'@'%'";
  EXPECT_NE(sent(mark).find("REVOKE SELECT ON `" + db + "`.* FROM " + quoted), std::string::npos) << sent(mark);
  std::string granted = grants(user_sql());
  // Asks the server again on every call, so it sees the state after the latest save. It returns an
  // empty string when no line names the target.
  auto line_of = [&](const std::string& target) {
    for (const auto& line : Glib::Regex::split_simple("\n", Glib::ustring(grants(user_sql()))))
      if (line.find(" ON " + target + " TO " + who) != std::string::npos) return std::string(line);
    return std::string();
  };
  // The whole line is compared, which also proves that Select is gone and that no grant option was
  // added.
  EXPECT_EQ(line_of("`" + db + "`.*"), "GRANT UPDATE ON `" + db + "`.* TO " + who) << granted;
  EXPECT_EQ(line_of("`" + db + "`.`region`"), "GRANT UPDATE ON `" + db + "`.`region` TO " + who) << granted;
  const std::string routine = line_of("FUNCTION `" + db + "`.`f_add`");
  for (const char* piece : {"EXECUTE", "ALTER ROUTINE", "WITH GRANT OPTION"})
    EXPECT_NE(routine.find(piece), std::string::npos) << piece << "\n" << granted;
  // Nothing went to an account that a split at the first "@" would make.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM mysql.user WHERE user = 'a'"), "0\n");

  // Everything revoked: the save sends the revokes, and only the role's grant stays beside USAGE.
  auto& again = page_of<ObjectPrivilegeSimple>(editor, 5);
  ASSERT_EQ(again.get_store()->get_n_items(), 3u);
  again.get_selection()->select_all();
  gtk_widget_activate_action(GTK_WIDGET(again.gobj()), "object-privilege-page.revoke", "s", "selection");
  // The first save also sent a REVOKE, so a new mark is needed for the next check to mean
  // anything.
  mark = log_size();
  EXPECT_EQ(save(editor), "");
  EXPECT_NE(sent(mark).find("REVOKE"), std::string::npos) << sent(mark);
  granted = grants(user_sql());
  EXPECT_EQ(granted.find("`" + db + "`"), std::string::npos) << granted;
  // The page is read again after the save and must agree with the server that no object is left.
  EXPECT_EQ(page_of<ObjectPrivilegeSimple>(editor, 5).get_store()->get_n_items(), 0u);
}

// Grants on a database, a table and a column whose names hold "." show as those objects in the
// editor; a password change leaves them alone, and deleting the column's row revokes only that.
TEST_F(AccountEditorTest, DottedNamesStayTheirObjects) {
  const std::string db = database();
  // Without quoting, this name reads like a table "b" inside the test's own database, which is the
  // confusion to be ruled out.
  const std::string dotted = db + ".b";
  const std::string who = "`" + user_name() + "`@`%`";
  // The clean-up is registered before the database is created, so it also covers a run that stops
  // halfway; IF EXISTS makes it harmless when nothing was made.
  m_cleanup += " DROP DATABASE IF EXISTS `" + dotted + "`;";
  // The client starts in the test's own database, so the unqualified `x.y` is created and granted
  // there, not in the dotted one.
  auto made = tests::run_client(
      account(), db,
      "CREATE DATABASE `" + dotted + "`; CREATE TABLE `x.y` (id INT, `c.d` INT); GRANT INSERT ON `" + dotted +
          "`.* TO " + user_sql() + "; GRANT DELETE, SELECT (`c.d`) ON `x.y` TO " + user_sql() + ";");
  ASSERT_TRUE(made.ok) << made.error;
  auto& editor = open<UserView>("UserView", user_name() + "@%", user_name() + "@%");
  auto& grid = page_of<ObjectPrivilegeSimple>(editor, 5);
  std::map<std::string, Glib::RefPtr<ObjectPrivilegeRow>> rows;
  for (guint i = 0; i < grid.get_store()->get_n_items(); ++i) {
    auto row = grid.get_store()->get_item(i);
    // The space separates the database from the rest: "db.b *" is the dotted database, whereas a
    // table "b" in "db" would be "db b".
    rows[row->database + " " + row->shown_name()] = row;
  }
  ASSERT_TRUE(rows.count(dotted + " *") && rows.count(db + " x.y") && rows.count(db + " x.y.c.d")) << rows.size();
  // The column's name must come back whole, not cut at its dot to "d".
  EXPECT_EQ(rows[db + " x.y.c.d"]->column, "c.d");
  EXPECT_EQ(rows[dotted + " *"]->states[grid.column_of("Insert")], "G");

  page_of<mysql::UserGeneralMySQL>(editor, 0).set_password("Dotted-3", "Dotted-3");
  std::size_t mark = log_size();
  EXPECT_EQ(save(editor), "");
  // One statement, the password's: rewriting any of the dotted grants would add more.
  EXPECT_EQ(ddl_since(mark).size(), 1u);
  auto line_of = [&](const std::string& target) {
    for (const auto& line : Glib::Regex::split_simple("\n", Glib::ustring(grants(user_sql()))))
      if (line.find(" ON " + target + " TO " + who) != std::string::npos) return std::string(line);
    return std::string();
  };
  EXPECT_EQ(line_of("`" + dotted + "`.*"), "GRANT INSERT ON `" + dotted + "`.* TO " + who);
  // The table's DELETE and the column's SELECT are two rows in the grid but one line on the
  // server, which is why removing the column's row below must leave DELETE standing.
  EXPECT_EQ(line_of("`" + db + "`.`x.y`"), "GRANT SELECT (`c.d`), DELETE ON `" + db + "`.`x.y` TO " + who);

  auto& again = page_of<ObjectPrivilegeSimple>(editor, 5);
  // There is one column row, so replacing the selection with each match leaves exactly that row
  // selected.
  for (guint i = 0; i < again.get_store()->get_n_items(); ++i)
    if (again.get_store()->get_item(i)->type == "COLUMN") again.get_selection()->select_item(i, true);
  activate("user.delete");
  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_EQ(line_of("`" + dotted + "`.*"), "GRANT INSERT ON `" + dotted + "`.* TO " + who);
  EXPECT_EQ(line_of("`" + db + "`.`x.y`"), "GRANT DELETE ON `" + db + "`.`x.y` TO " + who);
}

// A new role with a role of its own and a member saves to the grants expected.
TEST_F(AccountEditorTest, RolesTakeRolesAndMembers) {
  auto& editor = open<RoleView>("RoleView", "New role", "");
  auto& general = page_of<mysql::RoleGeneralMySQL>(editor, 0);
  mysql::FormRows::set_text(ADW_ENTRY_ROW(widgets_of(GTK_WIDGET(general.gobj()), ADW_TYPE_ENTRY_ROW)[0]), fresh_role());
  // A role has no host. In the membership lists a role is therefore written "name@", with nothing
  // after the "@", and a user "name@%".
  general.set_host("");
  auto& member_of = page_of<SwitchTemplatePage>(editor, 1);
  member_of.set_active(reader() + "@", true, false);
  auto& members = page_of<SwitchTemplatePage>(editor, 3);
  // The two lists work in opposite directions: page 1 grants the reader role to the new role, and
  // page 3 grants the new role to the user, so the last check reads the user's grants.
  members.set_active(user_name() + "@%", true, false);
  shoot("role_editor_members");
  // The role's own name is offered on neither list once it exists; here it does not yet.
  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_NE(grants("'" + fresh_role() + "'").find("GRANT `" + reader() + "` TO `" + fresh_role() + "`"),
            std::string::npos)
      << grants("'" + fresh_role() + "'");
  EXPECT_NE(grants(user_sql()).find("GRANT `" + fresh_role() + "` TO `" + user_name() + "`@`%`"), std::string::npos)
      << grants(user_sql());
}

// "Append" on "Database privileges" opens "Add privileges": a table opens to its columns, and a
// column and a function ticked there (the table's group folded again before "Save") become rows
// with the privileges chosen that each can take; the save grants them on the server.
TEST_F(AccountEditorTest, AddPrivilegesReachesColumns) {
  const std::string db = database();
  auto& editor = open<UserView>("UserView", user_name() + "@%", user_name() + "@%");
  auto& grid = page_of<ObjectPrivilegeSimple>(editor, 5);
  // The editor's append action goes to the page being shown, so the object grid has to be current
  // before it is sent.
  activate("user.append");
  ASSERT_TRUE(tests::iterate_until([] { return find_window("OrvandelPrivilegeDialog") != nullptr; }));
  auto* dialog = dynamic_cast<PrivilegeDialog*>(Glib::wrap(GTK_WIDGET(find_window("OrvandelPrivilegeDialog"))));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->get_has_column());
  EXPECT_EQ(dialog->get_connection(), m_connection);
  auto& picker = dialog->get_picker();
  ASSERT_TRUE(tests::iterate_until([&] { return row_named(picker, db, 0) != nullptr; }));
  ASSERT_TRUE(expand(picker, db, 0));
  ASSERT_TRUE(expand(picker, "Tables", 1));
  ASSERT_TRUE(expand(picker, "region", 2));
  ASSERT_TRUE(expand(picker, "Functions", 1));
  // The column lies one level deeper than the function because it sits under its table: database,
  // "Tables", "region", "name" against database, "Functions", "f_add".
  for (const auto& [name, depth] : std::vector<std::pair<std::string, guint>>{{"name", 3}, {"f_add", 2}}) {
    auto row = row_named(picker, name, depth);
    ASSERT_TRUE(row) << name;
    contracts::MetaItem::object_of(row)->set_data(orvandel::model::meta::MetaObject::SELECTION, 1);
  }
  // Shown with their check boxes ticked.
  shoot("privilege_dialog_columns", dialog);
  row_named(picker, "Tables", 1)->set_expanded(false);
  auto& rights = dialog->get_rights();
  // The grant below takes the selected rights, so the selection is cleared and then built up from
  // Select and Execute.
  rights.get_selection()->unselect_all();
  for (guint i = 0; i < rights.get_store()->get_n_items(); ++i) {
    const auto& name = rights.get_store()->get_item(i)->name;
    if (name == "Select" || name == "Execute") rights.get_selection()->select_item(i, false);
  }
  gtk_widget_activate_action(GTK_WIDGET(rights.gobj()), "privilege-list.grant", "s", "selection");
  // The dialog hands over both privileges for both objects. The grid does the filtering when it
  // takes them in: the column keeps Select and the function keeps Execute, as the states below
  // show.
  EXPECT_EQ(dialog->selected_objects(),
            (std::map<std::string, std::string>{{"COLUMN:" + db + ".region.name", "EXECUTE=G,SELECT=G"},
                                                {"FUNCTION:" + db + ".f_add", "EXECUTE=G,SELECT=G"}}));
  tests::click(tests::find_button(GTK_WIDGET(dialog->gobj()), "Save"));

  // The database's row from the server and the two ticked objects.
  ASSERT_EQ(grid.get_store()->get_n_items(), 3u);
  std::map<std::string, Glib::RefPtr<ObjectPrivilegeRow>> rows;
  for (guint i = 0; i < 3; ++i) rows[grid.get_store()->get_item(i)->type] = grid.get_store()->get_item(i);
  ASSERT_TRUE(rows.count("COLUMN") && rows.count("FUNCTION"));
  EXPECT_EQ(rows["COLUMN"]->shown_name(), "region.name");
  EXPECT_EQ(rows["COLUMN"]->states[grid.column_of("Select")], "G");
  EXPECT_EQ(rows["COLUMN"]->states[grid.column_of("Execute")], "");
  EXPECT_EQ(rows["FUNCTION"]->states[grid.column_of("Execute")], "G");
  EXPECT_EQ(rows["FUNCTION"]->states[grid.column_of("Select")], "");
  shoot("user_editor_column_privilege");
  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  const std::string granted = grants(user_sql());
  const std::string who = "`" + user_name() + "`@`%`";
  EXPECT_NE(granted.find("GRANT SELECT (`name`) ON `" + db + "`.`region` TO " + who), std::string::npos) << granted;
  EXPECT_NE(granted.find("GRANT EXECUTE ON FUNCTION `" + db + "`.`f_add` TO " + who), std::string::npos) << granted;
}

// In schema mode the grid's second column holds schemas, and "Add privileges" lists the schemas of
// the profile's database.
TEST_F(AccountEditorTest, SchemaModeListsTheDatabasesSchemas) {
  // The window becomes the grid's parent and takes over its floating reference, so this test needs
  // no sink and unref of its own.
  Gtk::Window window;
  auto* grid = Gtk::make_managed<ObjectPrivilegeSimple>(true);
  window.set_child(*grid);
  window.present();
  // The privilege dialog is shown over it.
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window.gobj())));
  bool ready = false;
  grid->initialize_async(m_connection, database(), database(), [&](const auto&) { ready = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return ready; }));
  auto columns = grid->get_view().get_columns();
  EXPECT_EQ(std::dynamic_pointer_cast<Gtk::ColumnViewColumn>(columns->get_object(1))->get_title(), "Schema");
  gtk_widget_activate_action(GTK_WIDGET(grid->gobj()), "object-privilege-page.append", nullptr);
  ASSERT_TRUE(tests::iterate_until([] { return find_window("OrvandelPrivilegeDialog") != nullptr; }));
  auto* dialog = dynamic_cast<PrivilegeDialog*>(Glib::wrap(GTK_WIDGET(find_window("OrvandelPrivilegeDialog"))));
  ASSERT_NE(dialog, nullptr);
  // This is the model of the root rows, not the flattened tree, so nothing nested can get into the
  // loop below.
  auto roots = dialog->get_picker().get_tree_model()->get_model();
  // Waiting for a first item that holds an object also keeps the loop from passing over an empty
  // list.
  ASSERT_TRUE(tests::iterate_until(
      [&] { return roots->get_n_items() > 0 && contracts::MetaItem::object_of(roots->get_object(0)) != nullptr; }));
  for (guint i = 0; i < roots->get_n_items(); ++i) {
    auto object = contracts::MetaItem::object_of(roots->get_object(i));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->character(), orvandel::model::meta::DbObject::SCHEMA);
    EXPECT_EQ(object->get_database(), database());
  }
  dialog->close();
}

// A switch list fills from a literal list when its column is below 0: the initial names start on,
// the excluded ones are not offered, and saving writes what is on.
TEST_F(AccountEditorTest, SwitchListsTakeALiteralList) {
  struct Case {
    bool option;
    std::string saved;
  };
  // "alpha" is offered but off, so neither form writes it. Without the option the names are saved
  // bare; with it, each carries its admin flag, here false because none was switched on.
  for (const auto& c : std::vector<Case>{{false, "beta,delta"}, {true, "beta=false,delta=false"}}) {
    // Four names are given, two of them start on and "gamma" is excluded, which leaves three rows
    // in the order of the list.
    auto* page = Gtk::make_managed<SwitchTemplatePage>("ROLES", "orvandel-object-role", "alpha,beta,gamma,delta", -1,
                                                       "beta,delta", "gamma", c.option, "With admin");
    g_object_ref_sink(page->gobj());
    bool ready = false;
    page->initialize_async(m_connection, database(), database(), [&](const auto&) { ready = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return ready; }));
    std::vector<std::string> names;
    for (const auto& row : page->get_rows()) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "delta"}));
    auto account = orvandel::model::meta::MetaUser::create_with_names("", "", "someone@%");
    page->save(account);
    EXPECT_EQ(account->get_attribute_or("ROLES", "?"), c.saved);
    g_object_unref(page->gobj());
  }
}

// "Default roles" offers the server's roles, never its user accounts; with no role to offer it
// says so.
TEST_F(AccountEditorTest, DefaultRolesOfferRolesOnly) {
  auto& user = open<UserView>("UserView", user_name() + "@%", user_name() + "@%");
  auto& defaults = page_of<SwitchTemplatePage>(user, 2);
  std::vector<std::string> names;
  for (const auto& row : defaults.get_rows()) names.push_back(row.name);
  // Names are compared with same_account instead of ==, so the result does not hang on how the
  // page spells an account.
  auto offered = [&](const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& each) { return PrivilegeTexts::same_account(each, name); });
  };
  EXPECT_TRUE(offered(role()));
  EXPECT_FALSE(offered(user_name() + "@%"));
  EXPECT_FALSE(offered(account().user + "@%"));

  // An empty literal list stands in for a server without roles, so the result does not depend on
  // which roles the server has.
  auto* empty = Gtk::make_managed<SwitchTemplatePage>("DEFAULTS", "orvandel-object-role", "", -1, "", "", false, "");
  g_object_ref_sink(empty->gobj());
  // The text is set before the page is initialized, so it is in place by the time the list turns
  // out empty.
  empty->set_empty_text("The server has no roles.");
  bool ready = false;
  empty->initialize_async(m_connection, database(), database(), [&](const auto&) { ready = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return ready; }));
  EXPECT_TRUE(empty->get_rows().empty());
  EXPECT_NE(tests::find_label(GTK_WIDGET(empty->gobj()), "The server has no roles."), nullptr);
  g_object_unref(empty->gobj());
}

// When the account list cannot be read (the editor's account lost its right on mysql.*), the
// membership pages say so and save nothing: a password change goes alone, the roles stay granted,
// and Save names the pages it left.
TEST_F(AccountEditorTest, PagesThatDidNotLoadSaveNothing) {
  const std::string admin = "ot_adm_" + database();
  const std::string password = "Adm-pass-1";
  m_cleanup += " DROP USER IF EXISTS '" + admin + "'@'%';";
  // SELECT on mysql.* is granted on its own and not as part of *.*, so that it can be revoked and
  // given back while the account's other rights stay.
  auto created = tests::run_client(
      account(), "",
      "CREATE USER '" + admin + "'@'%' IDENTIFIED BY '" + password + "'; GRANT CREATE USER, RELOAD ON *.* TO '" +
          admin + "'@'%' WITH GRANT OPTION; GRANT SELECT ON mysql.* TO '" + admin + "'@'%'; GRANT ALL ON `" +
          database() + "`.* TO '" + admin + "'@'%' WITH GRANT OPTION;");
  ASSERT_TRUE(created.ok) << created.error;
  // The editor works over its own connection as the limited account, while run_client changes that
  // account's rights from outside as the main one.
  auto limited = vossa::supports::database::mysql::MySQLConnection::create();
  tests::ServerAccount as_admin = account();
  as_admin.user = admin;
  as_admin.password = password;
  // The profile carries the uuid of m_log, so the log checks below cover this connection too.
  limited->open(tests::test_profile(as_admin, database(), m_log->uuid()), nullptr);
  tests::TestWorkspace workspace(limited);
  auto* editor = dynamic_cast<UserView*>(workspace.build_page(contracts::ide::PageType::of<UserView>("UserView"),
                                                              user_name() + "@%", "orvandel-object-user", database(),
                                                              database(), user_name() + "@%", "", false, false));
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return editor->get_ready(); }, std::chrono::seconds(20)));
  workspace.window().present();
  // Message boxes go over it.
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(workspace.window().gobj())));
  // The grants, but for the password's hash.
  auto held = [&] {
    // The hash changes with the password and would make the two texts differ. The pattern stops at
    // the closing quote, so anything after it, such as a grant option, is still compared.
    const Glib::ustring text = grants(user_sql());
    return std::string(Glib::Regex::create(" IDENTIFIED BY PASSWORD '[^']*'")->replace(text, 0, "", {}));
  };
  const std::string before = held();
  // The role's grant has to be there at the start; otherwise finding the grants unchanged would
  // say nothing about memberships.
  ASSERT_NE(before.find("GRANT `" + role() + "` TO"), std::string::npos) << before;

  // The right is taken away after the editor has opened but before pages 1 to 3 are shown, since
  // they read the account list when they are first shown.
  ASSERT_TRUE(tests::run_client(account(), "", "REVOKE SELECT ON mysql.* FROM '" + admin + "'@'%'").ok);
  for (int position : {1, 2, 3}) {
    auto& page = page_of<SwitchTemplatePage>(*editor, position);
    // A page that failed still counts as ready, or page_of would report it; get_load_failed is
    // what tells it from a page with an empty list.
    EXPECT_TRUE(page.get_load_failed()) << position;
    EXPECT_TRUE(page.get_rows().empty()) << position;
  }
  EXPECT_FALSE(message_headings().empty());
  while (auto* box = find_window("AdwMessageDialog")) gtk_window_destroy(box);
  // The right is back by the time of the save, so that the editor reads the account again after it.
  ASSERT_TRUE(tests::run_client(account(), "", "GRANT SELECT ON mysql.* TO '" + admin + "'@'%'").ok);
  auto& general = page_of<mysql::UserGeneralMySQL>(*editor, 0);
  general.set_password("Changed-2", "Changed-2");
  // The right is back by now, but the pages have not been read again, so they still count as not
  // loaded.
  EXPECT_EQ(editor->unloaded_pages(), (std::vector<std::string>{"Member of", "Default roles", "Members"}));
  const std::size_t mark = log_size();
  EXPECT_EQ(save(*editor), "");
  // An empty list from a failed load looks like one with every role switched off. Saving it as
  // such would revoke the user's memberships.
  for (const auto& line : m_log->messages()) EXPECT_EQ(line.find("REVOKE"), std::string::npos) << line;
  // The one statement is the password change, and the comparison after it shows that the grants
  // stayed as they were.
  EXPECT_EQ(ddl_since(mark).size(), 1u);
  EXPECT_EQ(held(), before);
  auto login = tests::run_client({account().host, account().port, user_name(), "Changed-2"}, "", "SELECT 1");
  EXPECT_TRUE(login.ok) << login.error;
  const auto headings = message_headings();
  EXPECT_NE(std::find(headings.begin(), headings.end(), "Not saved: Member of, Default roles, Members"),
            headings.end());
  if (auto* box = find_window("AdwMessageDialog")) shoot("user_editor_not_saved", Glib::wrap(GTK_WIDGET(box)));
  while (auto* box = find_window("AdwMessageDialog")) gtk_window_destroy(box);
  // The worksheet goes first, because its editor still uses the connection closed on the next
  // line.
  workspace.close_worksheet(*editor);
  limited->close();
}

}  // namespace
}  // namespace orvandel::interface::objects::account_editor_gui_test
