/*
 * Runs the tool commands (export, import, dumper, diagram, documents) and checks which database
 * and table each window opens on. ToolActions asks a callback for the workspace to act in, and the
 * fixture points that callback at the workspace opened last. The tests then vary what can name a
 * database: the tree's selection, the connection's profile and the page in front. Tool windows are
 * toplevels of their own, so the tests find them by searching the toplevel list, and close them
 * before counting again.
 */
#include "interface/actions/tool_actions.hpp"

#include <adwaita.h>

#include <set>

#include <giomm/simpleactiongroup.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/app/o_application.hpp"
#include "interface/dialogs/documents_dialog.hpp"
#include "interface/dumper/dumper.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/storages/Export/export_assistant.hpp"
#include "interface/storages/Export/tables_page.hpp"
#include "interface/storages/Import/import_assistant.hpp"
#include "interface/widgets/table_rows.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/setting/server.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

// Last: it declares orvandel::interface::model, which hides orvandel::model from the headers above.
#include "interface/model/model_view.hpp"

namespace orvandel::interface::actions::tool_actions_gui_test {
namespace {

class ToolActionsGui : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    tests::ServerGuiTest::SetUp();
    if (HasFatalFailure()) return;
    // A static local is initialized once per process, so the classes are registered a single time
    // however many tests use this fixture; the comma expression merely supplies the value true.
    static const bool services = (app::OApplication::register_service_classes(), true);
    (void)services;
    sql("CREATE TABLE orders (id INT)");
    workspace::PageRegistry::get_default().remove("ExplorerView");
    m_window = std::make_unique<Gtk::Window>();
    m_workspace = open_workspace(*m_window, m_connection);
    ASSERT_TRUE(m_workspace);
  }
  // A workspace on `connection` in `window`, its tree built, the one the tools act in.
  workspace::Workspace* open_workspace(Gtk::Window& window,
                                       const std::shared_ptr<vossa::contracts::database::IConnection>& connection) {
    // Returns null if the tree is not bound or the window not laid out in time, so callers assert
    // on the result. Each successful call redirects m_actions to the new workspace, which the
    // documents test uses to move the tools to a second connection.
    window.set_default_size(1000, 700);
    auto* workspace = Gtk::make_managed<workspace::Workspace>();
    workspace->set_folder(m_folder.path());
    window.set_child(*workspace);
    window.present();
    bool bound = false;
    workspace->build_repository_async(connection, [&](const auto& result) {
      // The finish call comes before the flag, so whoever waits on the flag sees a workspace whose
      // tree is already attached.
      workspace->build_repository_finish(result);
      bound = true;
    });
    // What a test shows over the window (a message box) takes its size from it.
    if (!tests::iterate_until([&] { return bound; }) || !tests::laid_out(GTK_WIDGET(window.gobj()))) return nullptr;
    // The pointer is captured by value and owned by the window, so no tool may be run after that
    // window is destroyed.
    m_actions.set_workspace_source([workspace] { return workspace; });
    return workspace;
  }
  void TearDown() override {
    // Windows opened by tools are not children of m_window and would survive it, turning up in the
    // next test's search. They are destroyed first, while the workspace they were opened for still
    // exists.
    for (auto* window : Gtk::Window::list_toplevels())
      if (window != m_window.get()) window->destroy();
    if (m_window) m_window->destroy();
    tests::settle();
    tests::ServerGuiTest::TearDown();
  }
  // Searches the toplevels by C++ type and leaves out hidden ones, so a window that is closed but
  // not yet freed is not counted.
  template <class T> std::vector<T*> shown() {
    std::vector<T*> found;
    for (auto* window : Gtk::Window::list_toplevels())
      if (auto* each = dynamic_cast<T*>(window); each && each->get_visible()) found.push_back(each);
    return found;
  }
  // Runs the tool `action` and waits until a window of kind T shows; those shown then.
  template <class T> std::vector<T*> open_tool(const char* action) {
    // The wait is an EXPECT, so on a timeout this goes on and returns an empty list; callers
    // assert the size before they use front().
    m_actions.get_group()->activate_action(action);
    EXPECT_TRUE(tests::iterate_until([&] { return !shown<T>().empty(); })) << action;
    return shown<T>();
  }
  // For tools whose outcome is not simply a new window: the diagram becomes a page, and the dumper
  // may ask a question first.
  void run(const char* action) { m_actions.get_group()->activate_action(action); }

  tests::TempFolder m_folder{"orvandel-tools"};
  std::unique_ptr<Gtk::Window> m_window;
  workspace::Workspace* m_workspace = nullptr;
  ToolActions m_actions;
};

TEST_F(ToolActionsGui, WizardsOpenForTheSelectedObject) {
  auto& pane = m_workspace->get_repository_pane();
  ASSERT_TRUE(tests::iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20)));

  // Without a selection (the tree hidden, or never clicked) the tools work in the database the
  // workspace shows, and the wizards open on no table.
  pane.get_selection()->unselect_all();
  auto exports = open_tool<storages::export_::ExportAssistant>("export");
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports.front()->get_options()["DATABASE"], this->database());
  EXPECT_EQ(exports.front()->get_options()["TABLENAME"], "");
  EXPECT_EQ(exports.front()->get_transient_for(), nullptr);
  exports.front()->close();
  EXPECT_EQ(open_tool<dumper::Dumper>("dumper").size(), 1u);
  for (auto* dumper : shown<dumper::Dumper>()) dumper->close();
  auto& registry = workspace::PageRegistry::get_default();
  // The registry is shared by the whole process and another test here adds the same kind, so it is
  // added only if missing.
  if (!registry.find("ModelView")) registry.add(contracts::ide::PageType::of<model::ModelView>("ModelView"));
  run("diagram");
  ASSERT_TRUE(tests::iterate_until([&] { return dynamic_cast<model::ModelView*>(m_workspace->get_worksheet()); }));
  auto* model = dynamic_cast<model::ModelView*>(m_workspace->get_worksheet());
  ASSERT_NE(model, nullptr);
  // The model page names the database, which the step with the emptied profile below depends on.
  EXPECT_EQ(model->get_database(), this->database());

  // A profile of no database: the page in front names one; with none, the tool asks which.
  auto server = m_connection->get_server();
  // The test changes the connection's own server profile, so the old value is kept and put back
  // once the question has been answered.
  const std::string initial = server->get_initial();
  server->set_initial("");
  // With the profile emptied, only the model page in front can name the database, and the dumper
  // must open without asking.
  run("dumper");
  ASSERT_TRUE(tests::iterate_until([&] { return shown<dumper::Dumper>().size() == 1u; }));
  for (auto* dumper : shown<dumper::Dumper>()) dumper->close();
  m_workspace->close_worksheet(*model);
  // The page has to be gone from the front before the tool runs again, or it would still supply
  // its database and no question would come.
  ASSERT_TRUE(tests::iterate_until([&] { return !m_workspace->get_worksheet(); }));
  run("dumper");
  AdwMessageDialog* question = nullptr;
  // The question is an Adwaita dialog, so it is recognized by its type and heading. The type is
  // tested first because the heading may be read only from such a dialog.
  ASSERT_TRUE(tests::iterate_until([&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(window->gobj()) &&
          adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(window->gobj())) == std::string("No database chosen"))
        question = ADW_MESSAGE_DIALOG(window->gobj());
    return question != nullptr;
  }));
  // The dumper must wait for the answer and not open behind the question.
  EXPECT_TRUE(shown<dumper::Dumper>().empty());
  auto* chooser = GTK_DROP_DOWN(adw_message_dialog_get_extra_child(question));
  ASSERT_NE(chooser, nullptr);
  GListModel* offered = gtk_drop_down_get_model(chooser);
  // The entry is looked up by name, as its position depends on which databases the server has.
  for (guint i = 0; i < g_list_model_get_n_items(offered); ++i)
    if (gtk_string_list_get_string(GTK_STRING_LIST(offered), i) == this->database())
      gtk_drop_down_set_selected(chooser, i);
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(question), "Open")));
  ASSERT_TRUE(tests::iterate_until([&] { return shown<dumper::Dumper>().size() == 1u; }));
  for (auto* dumper : shown<dumper::Dumper>()) dumper->close();
  server->set_initial(initial);
  // Closed dumpers must be out of sight before the count further down, which expects exactly one.
  ASSERT_TRUE(tests::iterate_until([&] { return shown<dumper::Dumper>().empty(); }));

  // Walks down the tree a level at a time: database, its Tables folder, then the table. Only the
  // last call passes true, which leaves the table selected for the wizards to pick up.
  auto database = pane.tree_list_locate(nullptr, this->database(), false);
  auto tables = pane.tree_list_locate(database, "Tables", false);
  // Opening the folder may start a read of its own, and the table can be located only after its
  // node is there.
  ASSERT_TRUE(tests::iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20)));
  ASSERT_TRUE(pane.tree_list_locate(tables, "orders", true));
  exports = open_tool<storages::export_::ExportAssistant>("export");
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports.front()->get_options()["DATABASE"], this->database());
  EXPECT_EQ(exports.front()->get_options()["TABLENAME"], "orders");
  auto imports = open_tool<storages::import::ImportAssistant>("import");
  ASSERT_EQ(imports.size(), 1u);
  // The import wizard must take its table from the same selection while the export wizard is still
  // open.
  EXPECT_EQ(imports.front()->get_options()["TABLENAME"], "orders");
  EXPECT_EQ(open_tool<dumper::Dumper>("dumper").size(), 1u);
  EXPECT_EQ(open_tool<dialogs::DocumentsDialog>("document").size(), 1u);
  // Each closes for good.
  for (auto* window : Gtk::Window::list_toplevels())
    if (window != m_window.get()) window->close();
  ASSERT_TRUE(tests::iterate_until([&] { return shown<dumper::Dumper>().empty(); }));
}

// The toolbar's Export pressed with a model of no database in front and nothing selected in the
// tree: the wizard works in the workspace's database and lists its tables.
TEST_F(ToolActionsGui, ExportFromTheToolbarListsTheWorkspacesTables) {
  // Created after the workspace was opened, so the wizard's list has to include a table newer than
  // that.
  sql("CREATE TABLE customers (id INT)");
  auto& pane = m_workspace->get_repository_pane();
  ASSERT_TRUE(tests::iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20)));
  pane.get_selection()->unselect_all();
  auto& registry = workspace::PageRegistry::get_default();
  if (!registry.find("ModelView")) registry.add(contracts::ide::PageType::of<model::ModelView>("ModelView"));
  // The four empty strings build the model without connection details of its own, so it is in
  // front but names no database.
  ASSERT_TRUE(m_workspace->build_page(*registry.find("ModelView"), "Model", "orvandel-file-model", "", "", "", "",
                                      false, false));
  ASSERT_NE(dynamic_cast<model::ModelView*>(m_workspace->get_worksheet()), nullptr);
  // GTK looks for a button's action in the groups of the widgets around it, so the group is placed
  // on the window under the prefix tools, within the toolbar's reach.
  m_window->insert_action_group("tools", m_actions.get_group());

  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(m_workspace->gobj()), "Export")));
  ASSERT_TRUE(tests::iterate_until([&] { return shown<storages::export_::ExportAssistant>().size() == 1u; }));
  auto* wizard = shown<storages::export_::ExportAssistant>().front();
  EXPECT_EQ(wizard->get_options()["DATABASE"], this->database());
  // Visible is not yet mapped, and the click on Next needs the button on screen.
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_mapped(); }));
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(wizard->button_next.gobj())));
  // Two rows: orders from SetUp and customers from this test.
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->tables_page->objects->get_n_rows() == 2; }));
  // A set, so that the comparison does not depend on the order in which the tables are listed.
  std::set<std::string> listed;
  for (auto row : wizard->tables_page->objects->get_rows())
    listed.insert(widgets::TableRows::text(*row, storages::export_::TablesPage::NAME));
  EXPECT_EQ(listed, (std::set<std::string>{"customers", "orders"}));
  // Returns how many boxes it closed; zero means that the wizard raised no message on the way.
  EXPECT_EQ(close_message_boxes(), 0);
}

// A profile without a default database: the documents describe the database selected in the tree,
// and the dialog offers the connection's other databases.
TEST_F(ToolActionsGui, DocumentsDescribeTheDatabaseSelectedInTheTree) {
  sql("CREATE TABLE customers (id INT); CREATE VIEW big AS SELECT id FROM orders");
  // A second connection whose profile names no database, so that the tree's selection is the only
  // source for the dialog. It is declared before the window and therefore outlives it.
  auto plain = vossa::supports::database::mysql::MySQLConnection::create();
  plain->open(tests::test_profile(account(), "", "documents-from-tree"), nullptr);
  Gtk::Window window;
  auto* workspace = open_workspace(window, plain);
  ASSERT_TRUE(workspace);
  auto& pane = workspace->get_repository_pane();
  ASSERT_TRUE(tests::iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20)));
  // Only the one node, as a click leaves it: the tree opened on the server's first database.
  pane.get_selection()->unselect_all();
  ASSERT_TRUE(pane.tree_list_locate(nullptr, this->database(), true));

  auto dialogs = open_tool<dialogs::DocumentsDialog>("document");
  ASSERT_EQ(dialogs.size(), 1u);
  auto& dialog = *dialogs.front();
  // Three rows: the tables orders and customers and the view big.
  ASSERT_TRUE(tests::iterate_until([&] { return dialog.objects->get_n_rows() == 3; }));
  EXPECT_EQ(dialog.get_database(), this->database());
  EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(dialog.entry_row_title)), this->database());
  // The connection's databases are offered, the selected one chosen.
  GListModel* offered = nullptr;
  // The assignment inside the condition is intended: it polls until the row has a model and keeps
  // the pointer for the checks below.
  ASSERT_TRUE(tests::iterate_until([&] { return (offered = adw_combo_row_get_model(dialog.combo_row_database)); }));
  const guint chosen = adw_combo_row_get_selected(dialog.combo_row_database);
  // GTK reports "nothing selected" as the largest guint, so this bound also fails when no database
  // is chosen.
  ASSERT_LT(chosen, g_list_model_get_n_items(offered));
  EXPECT_EQ(gtk_string_list_get_string(GTK_STRING_LIST(offered), chosen), this->database());
  EXPECT_GT(g_list_model_get_n_items(offered), 1u);

  // Every row ticked with its key, and Generate pressed: the document describes that database.
  ASSERT_TRUE(tests::iterate_until([&] { return dialog.get_mapped(); }));
  tests::press_key(GTK_WIDGET(dialog.datagrid.gobj()), GDK_KEY_a);
  // Written inside the fixture's temporary folder, so the result does not stay behind among the
  // user's files.
  const std::string path = Glib::build_filename(m_folder.path(), "documents.md");
  adw_combo_row_set_selected(dialog.combo_row_format, 1);
  gtk_editable_set_text(GTK_EDITABLE(dialog.entry_row_filename), path.c_str());
  bool done = false, ok = false;
  // Connected before Generate is pressed, so the signal cannot be missed. Completion and success
  // are kept apart: a failed run ends the wait too, and is then reported by the check on ok.
  dialog.signal_generated().connect([&](bool written) { done = true, ok = written; });
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(dialog.gobj()), "Generate")));
  ASSERT_TRUE(tests::iterate_until([&] { return done; }, std::chrono::seconds(20)));
  EXPECT_TRUE(ok);
  const std::string text = Glib::file_get_contents(path);
  // Looks for the names only, leaving the document's layout free to change; the view must appear
  // as well as the tables.
  for (const char* name : {"orders", "customers", "big"}) EXPECT_NE(text.find(name), std::string::npos) << name;
  close_message_boxes();

  // Another database chosen in the list: its own objects, and the title follows.
  guint system = GTK_INVALID_LIST_POSITION;
  for (guint i = 0; i < g_list_model_get_n_items(offered); ++i)
    if (std::string(gtk_string_list_get_string(GTK_STRING_LIST(offered), i)) == "information_schema") system = i;
  ASSERT_NE(system, GTK_INVALID_LIST_POSITION);
  adw_combo_row_set_selected(dialog.combo_row_database, system);
  // The rows are replaced after a new read, so the test waits for TABLES, a name that the first
  // database's three objects do not include.
  ASSERT_TRUE(tests::iterate_until([&] {
    for (auto row : dialog.objects->get_rows())
      if (widgets::TableRows::text(*row, dialogs::DocumentsDialog::NAME) == "TABLES") return true;
    return false;
  }));
  EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(dialog.entry_row_title)), std::string("information_schema"));
  // Taken down from the user to the used: the dialog, then the window with its workspace, and last
  // the connection that both worked on.
  dialog.close();
  window.destroy();
  plain->close();
}

}  // namespace
}  // namespace orvandel::interface::actions::tool_actions_gui_test
