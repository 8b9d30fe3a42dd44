/*
 * Drives the user and role editors and the privilege dialog through their widgets, then compares
 * the outcome with the log and with the grants the server reports. The editor tests open an
 * object, reach its pages by position through page_of and change them there. Those that save
 * expect an empty string back from save() and read the grants afterwards. The dialog test works
 * without an editor and fills its tree one level at a time. Account, role and database names come
 * from the fixture.
 */
#include "interface/objects/account_view.hpp"

#include <glibmm/regex.h>
#include <gtkmm/multiselection.h>

#include "interface/objects/code_page.hpp"
#include "interface/objects/mysql/account_general_my_sql.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/privilege_dialog.hpp"
#include "interface/objects/privilege_pages.hpp"
#include "tests/interface/objects/more_editors_fixture.hpp"

namespace orvandel::interface::objects {
namespace {

using AccountEditorTest = tests::MoreEditorsTest;

// Selecting the page comes first; the loop then runs until the editor reports that page ready, and
// only then is it cast. The position is an index into the editor's book: the calls below use 0 for
// the general page, 1 for the roles taken, 3 for a role's members, 4 for server privileges, 5 for
// object privileges and 7 for the preview. Moving a page in an editor means changing these
// numbers.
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
  // The object name is the user and the host joined by "@". As the user name holds an "@" of its
  // own, the name has to be split at the last one for the two checks below to pass.
  auto& user = open<UserView>("UserView", user_name() + "@%", user_name() + "@%");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  auto& general = page_of<mysql::UserGeneralMySQL>(user, 0);
  EXPECT_EQ(general.get_user(), user_name());
  EXPECT_EQ(general.get_host(), "%");
  show_pages(user);
  EXPECT_TRUE(page_of<SwitchTemplatePage>(user, 1).get_rows().size() > 1);
  EXPECT_EQ(user.make(), "");
  // The mark is taken right before the save, so ddl_since looks at what the save adds and not at
  // anything logged while the editor loaded.
  std::size_t mark = log_size();
  EXPECT_EQ(save(user), "");
  EXPECT_TRUE(ddl_since(mark).empty()) << ddl_since(mark).front();

  auto& role_editor = open<RoleView>("RoleView", role(), role());
  show_pages(role_editor);
  EXPECT_EQ(role_editor.make(), "");
  mark = log_size();
  EXPECT_EQ(save(role_editor), "");
  EXPECT_TRUE(ddl_since(mark).empty()) << ddl_since(mark).front();
}

// A new user with a role, server privileges and privileges on a database, a table, a column and a
// routine saves to the grants expected; its password shows nowhere; revoking everything leaves
// only USAGE.
TEST_F(AccountEditorTest, UsersGrantAndRevokeEverything) {
  const std::string db = database();
  // Blanks at both ends, a semicolon and a quote would each show up as a failed login if the text
  // were trimmed, split or left unescaped. The later searches look for "ss;word" because that
  // piece holds no quote: escaping leaves it unchanged, so it would still be found.
  const std::string password = " Pa ss;word'1 ";
  auto& editor = open<UserView>("UserView", "New user", "");
  auto& general = page_of<mysql::UserGeneralMySQL>(editor, 0);
  // The name entry is found by widget order, as the first entry row under the page, so a row added
  // above it would receive the name instead.
  mysql::FormRows::set_text(ADW_ENTRY_ROW(widgets_of(GTK_WIDGET(general.gobj()), ADW_TYPE_ENTRY_ROW)[0]), fresh_user());
  gtk_widget_activate_action(GTK_WIDGET(general.gobj()), "user-mysql.pattern", "s", "%");
  general.set_password(password, password);
  shoot("user_editor_general");

  auto& roles = page_of<SwitchTemplatePage>(editor, 1);
  // The second argument turns the role on and the third adds the admin option, which the server
  // must later report as WITH ADMIN OPTION. Taking the role away below passes false for both.
  roles.set_active(role(), true, true);
  shoot("user_editor_roles");
  auto& server = page_of<StandardPrivilegePage>(editor, 4);
  // The admin action works on the selected rows, so the selection is emptied first and Process is
  // then the only row in it.
  server.get_list().get_selection()->unselect_all();
  for (guint i = 0; i < server.get_list().get_store()->get_n_items(); ++i)
    if (server.get_list().get_store()->get_item(i)->name == "Process")
      server.get_list().get_selection()->select_item(i, false);
  // Process is not granted separately beforehand: the admin action alone has to put PROCESS into
  // the server's grants.
  gtk_widget_activate_action(GTK_WIDGET(server.get_list().gobj()), "privilege-list.admin", "s", "selection");
  shoot("user_editor_server_privileges");

  auto& objects = page_of<ObjectPrivilegeSimple>(editor, 5);
  // Two entries name a privilege their kind cannot take: EXECUTE on a column and SELECT on a
  // function. The save must still succeed, and the function's expected line holds EXECUTE alone.
  objects.add_objects({{"DATABASE:" + db + ".*", "SELECT=G,INSERT=G"},
                       {"TABLE:" + db + ".region", "SELECT=G,UPDATE=W"},
                       {"COLUMN:" + db + ".region.name", "SELECT=G,INSERT=G,EXECUTE=G"},
                       {"FUNCTION:" + db + ".f_add", "EXECUTE=G,SELECT=G"}});
  ASSERT_EQ(objects.get_store()->get_n_items(), 4u);
  shoot("user_editor_object_privileges");

  auto& preview = page_of<PreviewPage>(editor, 7);
  const std::string script = preview.get_text();
  EXPECT_NE(script.find("CREATE USER '" + fresh_user() + "'@'%'"), std::string::npos) << script;
  EXPECT_EQ(script.find("ss;word"), std::string::npos) << script;
  shoot("user_editor_preview");

  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  // After the first save the editor stands for the created account, so the second half of the test
  // can change and save the same one.
  EXPECT_EQ(editor.get_object(), fresh_user() + "@%");
  const std::string granted = grants(fresh_user_sql());
  // Each text is searched as a fragment because the server may write more after it, such as the
  // password hash behind IDENTIFIED BY PASSWORD.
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
  // The pieces are searched one by one, so their order does not matter. The comma in "SELECT,"
  // tells the privilege on the whole table from the one on the column, which is followed by a
  // parenthesis.
  for (const char* piece : {"SELECT (`name`)", "INSERT (`name`)", "UPDATE", "SELECT,", "GRANT "})
    EXPECT_NE(region.find(piece), std::string::npos) << piece << "\n" << granted;
  EXPECT_EQ(region.find("GRANT OPTION"), std::string::npos) << region;
  // Logging in with the raw password proves that the server stored it exactly, blanks and quote
  // included.
  auto login = tests::run_client({account().host, account().port, fresh_user(), password}, "", "SELECT 1");
  EXPECT_TRUE(login.ok) << login.error;
  for (const auto& line : m_log->messages()) EXPECT_EQ(line.find("ss;word"), std::string::npos) << line;

  // Everything off: the server privileges, every object, the role.
  auto& server_again = page_of<StandardPrivilegePage>(editor, 4);
  gtk_widget_activate_action(GTK_WIDGET(server_again.get_list().gobj()), "privilege-list.revoke", "s", "column");
  auto& objects_again = page_of<ObjectPrivilegeSimple>(editor, 5);
  // The four objects must still be listed after the save, since they are what gets selected and
  // deleted next.
  ASSERT_EQ(objects_again.get_store()->get_n_items(), 4u);
  objects_again.get_selection()->select_all();
  activate("user.delete");
  EXPECT_EQ(objects_again.get_store()->get_n_items(), 0u);
  page_of<SwitchTemplatePage>(editor, 1).set_active(role(), false, false);
  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_EQ(grants(fresh_user_sql()).find("GRANT USAGE ON *.* TO `" + fresh_user() + "`@`%`"), 0u)
      << grants(fresh_user_sql());
  // The first line break must be the last character, so the text is a single line. Together with
  // USAGE found at position 0 this rules out a leftover grant, which would add a second line.
  EXPECT_EQ(grants(fresh_user_sql()).find("\n"), grants(fresh_user_sql()).size() - 1) << grants(fresh_user_sql());
  for (const auto& line : m_log->messages()) EXPECT_EQ(line.find("ss;word"), std::string::npos) << line;
}

// A header menu acts on the column it was opened on, and never sets a privilege the object's kind
// cannot take; the selection's grant does the same for its rows.
TEST_F(AccountEditorTest, ObjectGridSetsOnlyWhatApplies) {
  // This role is never saved; the test reads the privilege flags straight from the rows in the
  // grid's store.
  auto& editor = open<RoleView>("RoleView", "New role", "");
  auto& grid = page_of<ObjectPrivilegeSimple>(editor, 5);
  const auto& names = grid.get_privileges();
  // The action and the rows' flags both go by index into get_privileges(), so names are looked up
  // here. A missing name gives -1, and the assertions below stop the test before that is used as
  // an index.
  auto column = [&](const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  };
  const int execute = column("Execute");
  const int update = column("Update");
  ASSERT_GE(execute, 0);
  ASSERT_GE(update, 0);
  grid.add_objects({{"TABLE:" + database() + ".region", ""}, {"PROCEDURE:" + database() + ".p_io", ""}});
  // The action's target is text: a column index as here, or the word "selection" as further down.
  gtk_widget_activate_action(GTK_WIDGET(grid.gobj()), "object-privilege-page.grant", "s",
                             std::to_string(execute).c_str());
  // The rows are told apart by type, so the test does not rely on the store keeping the order in
  // which they were added.
  auto table =
      grid.get_store()->get_item(0)->type == "TABLE" ? grid.get_store()->get_item(0) : grid.get_store()->get_item(1);
  auto routine = table == grid.get_store()->get_item(0) ? grid.get_store()->get_item(1) : grid.get_store()->get_item(0);
  EXPECT_FALSE(table->on[execute]);
  EXPECT_TRUE(routine->on[execute]);
  EXPECT_FALSE(routine->on[update]);
  grid.get_selection()->select_all();
  gtk_widget_activate_action(GTK_WIDGET(grid.gobj()), "object-privilege-page.grant", "s", "selection");
  EXPECT_TRUE(table->on[update]);
  EXPECT_FALSE(table->on[execute]);
  EXPECT_FALSE(routine->on[update]);
}

// A new role with a role of its own and a member saves to the grants expected.
TEST_F(AccountEditorTest, RolesTakeRolesAndMembers) {
  auto& editor = open<RoleView>("RoleView", "New role", "");
  auto& general = page_of<mysql::RoleGeneralMySQL>(editor, 0);
  mysql::FormRows::set_text(ADW_ENTRY_ROW(widgets_of(GTK_WIDGET(general.gobj()), ADW_TYPE_ENTRY_ROW)[0]), fresh_role());
  general.set_host("");
  auto& member_of = page_of<SwitchTemplatePage>(editor, 1);
  // Entries are keyed as name, "@" and host. A role has no host, so nothing follows the "@", while
  // the member set below is a user with the host "%".
  member_of.set_active(reader() + "@", true, false);
  auto& members = page_of<SwitchTemplatePage>(editor, 3);
  members.set_active(user_name() + "@%", true, false);
  shoot("role_editor_members");
  // The role's own name is offered on neither list once it exists; here it does not yet.
  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_NE(grants("'" + fresh_role() + "'").find("GRANT `" + reader() + "` TO `" + fresh_role() + "`"),
            std::string::npos)
      << grants("'" + fresh_role() + "'");
  // A membership is reported with the account that receives it, so this check reads the user's
  // grants while the one before reads the new role's.
  EXPECT_NE(grants(user_sql()).find("GRANT `" + fresh_role() + "` TO `" + user_name() + "`@`%`"), std::string::npos)
      << grants(user_sql());
}

// Objects ticked in the privilege dialog are reported also when their group is folded again.
TEST_F(AccountEditorTest, PrivilegeDialogKeepsTicksOfFoldedGroups) {
  auto* dialog = new PrivilegeDialog({"Select", "Insert"}, false);
  dialog->initialize(m_connection);
  // The databases arrive after initialize() has returned, so the loop runs until the fixture's own
  // database is among the roots.
  ASSERT_TRUE(tests::iterate_until([&] {
    for (guint i = 0; i < dialog->get_roots()->get_n_items(); ++i)
      if (dialog->get_roots()->get_item(i)->database == database()) return true;
    return false;
  }));
  Glib::RefPtr<PrivilegeObjectItem> db;
  for (guint i = 0; i < dialog->get_roots()->get_n_items(); ++i)
    if (dialog->get_roots()->get_item(i)->database == database()) db = dialog->get_roots()->get_item(i);
  // The groups under a database are there as soon as expand() returns, and the first is the
  // tables. The tables themselves come later, which is why the second call passes a callback and
  // waits for it.
  dialog->expand(db);
  auto tables = db->children->get_item(0);
  bool loaded = false;
  dialog->expand(tables, [&] { loaded = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return loaded; }));
  Glib::RefPtr<PrivilegeObjectItem> region;
  for (guint i = 0; i < tables->children->get_n_items(); ++i)
    if (tables->children->get_item(i)->name == "region") region = tables->children->get_item(i);
  ASSERT_TRUE(region);
  // Ticks are set on the items and not on check buttons, so no row has to be visible for them to
  // count.
  region->ticked = true;
  db->ticked = true;
  tables->ticked = true;  // a group is never reported
  // This puts both privileges the dialog was created with at "G", hence SELECT=G,INSERT=G for both
  // objects reported.
  dialog->get_rights().set_state("G", false);
  dialog->present();
  shoot("privilege_dialog", dialog);
  const auto selected = dialog->selected_objects();
  // The result has the same form of keys and states that add_objects takes in the editor tests
  // above.
  EXPECT_EQ(selected, (std::map<std::string, std::string>{{"DATABASE:" + database() + ".*", "SELECT=G,INSERT=G"},
                                                          {"TABLE:" + database() + ".region", "SELECT=G,INSERT=G"}}));
  delete dialog;
}

}  // namespace
}  // namespace orvandel::interface::objects
