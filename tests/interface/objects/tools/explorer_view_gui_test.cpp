/*
 * Drives the explorer page in a live window against a database server and compares what the list,
 * menus and dialogs show with what the server reports. The fixture opens a connection, a workspace
 * and the "explorer" command group. A test then opens the page, fires commands through the
 * window's actions and reads rows back from the page's selection model. Catalogue reads are
 * asynchronous, so a step waits for the loading flag to fall or for a condition to become true
 * before it looks at the result. The helpers share the page pointer set by open_explorer, which
 * therefore has to run before any of them.
 */
#include "interface/objects/tools/explorer_view.hpp"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/stack.h>

#include <adwaita.h>

#include "interface/actions/explorer_actions.hpp"
#include "interface/dialogs/input_dialog.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/mixin/iexploration.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/picker_answers.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::objects::explorer_view_gui_test {
namespace {

using actions::ExplorerActions;
using contracts::ide::PageType;
using orvandel::model::meta::DbObject;
using Texts = std::vector<std::string>;

// ExplorerViewTest derives from ServerTest, so it doesn't inherit save_png from GuiTest; this
// struct reaches it through inheritance and passes it on as a static function. The empty TestBody
// satisfies GoogleTest's pure virtual method, although no object is created here.
struct Png : tests::GuiTest {
  static std::string save(Gtk::Widget& widget, const std::string& name) { return save_png(widget, name); }
  void TestBody() override {}
};

// A query page stand-in: keeps the SQL the commands give it.
class SqlPage : public Worksheet {
public:
  // Glib::ObjectBase is a virtual base, so the most derived class has to initialise it; the name
  // given here registers a GType of its own for the page. The label is already constructed when
  // the body runs, so it can be set as the child.
  SqlPage() : Glib::ObjectBase("OrvandelTestSqlPage") { set_child(m_label); }
  Gtk::Label m_label;
  std::string sql;
};

// Joins the server side of a test to the GUI side. Commands travel from the window's action group
// to the ExplorerActions group, which finds the workspace through a callback. Three hooks are
// installed through static setters and outlast a single test, so SetUp and TearDown have to stay
// paired: each hook set in one is cleared in the other.
class ExplorerViewTest : public tests::ServerTest {
protected:
  // The steps build on each other: the workspace needs the open connection, the workbench needs
  // the workspace, and the window can take the action group once both exist.
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the failure has to
    // be checked here before its results are used.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tests::ensure_gtk()) << "No display: GUI tests need DISPLAY.";
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    connection->open(tests::test_profile(account(), database(), "explorer-view-test"), nullptr);
    workspace = std::make_unique<tests::TestWorkspace>(connection);
    workbench = std::make_unique<tests::TestWorkbench>(*workspace);
    group = std::make_unique<ExplorerActions>();
    // The lambda reads the pointer at each call instead of storing it, so the group sees whatever
    // the fixture holds at that moment, including null once the workspace has been reset.
    group->set_workspace_source([this] { return workspace.get(); });
    workspace->window().insert_action_group("explorer", group->get_group());
    // Answers with the group for the name "explorer" and with an empty pointer for any other name.
    // It captures this fixture, so it must not stay installed after the test.
    helpers::ActionHelper::set_group_lookup([this](const std::string& name) {
      return name == "explorer" ? group->get_group() : Glib::RefPtr<Gio::SimpleActionGroup>();
    });
    ExplorerActions::set_page_types([](const std::string& name) -> std::optional<PageType> {
      if (name == "QueryView" || name == "ContentView" || name == "FunctionView" || name == "ProcedureView")
        return PageType::of<SqlPage>(name);
      return std::nullopt;
    });
    // The cast is to a reference, so a page that is not a SqlPage throws std::bad_cast instead of
    // being passed over.
    ExplorerActions::set_sql_setter(
        [](contracts::ide::IWorksheet& page, const std::string& sql) { dynamic_cast<SqlPage&>(page).sql = sql; });
    workspace->window().set_default_size(1200, 700);
    workspace->window().present();
    // Message boxes and presses go over it.
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(workspace->window().gobj())));
  }
  // Works from the outside in: accounts on the server, then the static hooks, stray windows, and
  // the objects that refer to one another. The workbench was built on the workspace and goes
  // before it; the connection is closed after the page that used it is gone.
  void TearDown() override {
    // Users and roles belong to the whole server and would survive the removal of the test's
    // database. Their names end in the database name, which keeps them apart from those of another
    // test. The doubled quote in 'cat_r''ole_' is SQL for one quote, so the role is cat_r'ole_
    // plus the database name.
    if (m_accounts)
      sql("DROP USER IF EXISTS 'cat_u`ser_" + database() + "'@'localhost'; DROP ROLE IF EXISTS 'cat_r''ole_" +
          database() + "'; DROP ROLE IF EXISTS 'cat_reader_" + database() + "';");
    helpers::ActionHelper::set_group_lookup(nullptr);
    ExplorerActions::set_page_types(nullptr);
    ExplorerActions::set_sql_setter(nullptr);
    // Dialogs a test left open are top-level windows too. The workspace's own window is spared
    // because resetting the workspace disposes of it.
    for (auto* window : Gtk::Window::list_toplevels())
      if (window != &workspace->window()) window->destroy();
    workbench.reset();
    workspace.reset();
    group.reset();
    tests::settle();
    if (connection) connection->close();
    ServerTest::TearDown();
  }

  // The flag is raised before the script runs, so accounts created by a script that fails halfway
  // are still dropped in TearDown.
  void load_catalogue() {
    m_accounts = true;
    load_sql_file(Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "support", "sql", "catalogue.sql"));
  }

  // Opens the explorer page and waits for its first list (the tables).
  ExplorerView& open_explorer(const std::string& place) {
    auto* page = workspace->build_page(PageType::of<ExplorerView>("ExplorerView"), "Tables", "orvandel-object-table",
                                       place, place, "", "", false, false);
    // The checks here are EXPECT, since ASSERT expands to a plain return and cannot be used in a
    // function that returns a value.
    view = dynamic_cast<ExplorerView*>(page);
    EXPECT_NE(view, nullptr);
    // Building the page already starts the first read, so the list is expected to be loading at
    // this point; the wait that follows then has something to wait for.
    EXPECT_TRUE(view->get_loading());
    wait_loaded();
    return *view;
  }
  ExplorerView& open_explorer() { return open_explorer(database()); }

  // A catalogue read on a busy server: the time the suite gives every server answer.
  bool wait_loaded() {
    // Returns true at once when no load is under way. After a command that starts its reload
    // later, wait for loading to begin first, or the old list is read. The result is false when 20
    // seconds pass without the flag falling.
    return tests::iterate_until([&] { return !view->get_loading(); }, std::chrono::seconds(20));
  }

  // The scoped kinds take their default scope from an empty parameter.
  void run(const std::string& action) {
    // These actions take a string parameter, and an action has to be activated with a parameter of
    // its own type; the others are activated without one.
    const bool scoped = action == "user" || action == "role" || action == "partition";
    ASSERT_TRUE(
        scoped ? workspace->window().activate_action("explorer." + action, Glib::Variant<Glib::ustring>::create(""))
               : workspace->window().activate_action("explorer." + action))
        << action;
  }

  // The loading flag must be up as soon as the command returns, which makes the wait after it
  // reliable. Switching to the kind already shown reads the list again, and tests use that after
  // changing the server through sql().
  void switch_to(const std::string& action) {
    run(action);
    EXPECT_TRUE(view->get_loading()) << "the list shows that it loads";
    ASSERT_TRUE(wait_loaded()) << action;
  }

  // Rows are read through the selection model, so an index in the result is also the position that
  // select_item takes. A null first column becomes an empty string, and an item that is not a
  // RowModel becomes "?".
  Texts names() const {
    Texts result;
    auto model = view->selection;
    for (guint i = 0; i < model->get_n_items(); ++i) {
      auto row = std::dynamic_pointer_cast<orvandel::model::data::RowModel>(model->get_object(i));
      result.emplace_back(row ? std::string(row->get_text_at(0).value_or("")) : "?");
    }
    return result;
  }

  // Column titles in the order of the grid's column model, so index 0 is the first column.
  Texts titles() const {
    Texts result;
    auto columns = view->get_grid().get_columns();
    for (guint i = 0; i < columns->get_n_items(); ++i)
      result.push_back(std::dynamic_pointer_cast<Gtk::ColumnViewColumn>(columns->get_object(i))->get_title());
    return result;
  }

  // Replaces the current selection. The second argument of select_item is false, which adds each
  // row to those already selected. Names are looked up from the front, so the first of two equal
  // names is taken. A missing name fails the test and ends this helper, but the caller carries on.
  void select(const Texts& wanted) {
    view->selection->unselect_all();
    const Texts shown = names();
    for (const auto& name : wanted) {
      auto at = std::find(shown.begin(), shown.end(), name);
      ASSERT_NE(at, shown.end()) << name;
      view->selection->select_item(static_cast<guint>(at - shown.begin()), false);
    }
  }

  // The message dialog shown over the window, answered with the button `label`.
  void answer(const std::string& label) {
    // The dialog may appear some turns of the main loop after the command, so the search is
    // repeated until one is visible. If several are visible, the last one in the list is answered;
    // close a finished dialog before expecting the next.
    AdwMessageDialog* dialog = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (ADW_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible()) dialog = ADW_MESSAGE_DIALOG(window->gobj());
      return dialog != nullptr;
    }));
    GtkWidget* button = tests::find_button(GTK_WIDGET(dialog), label);
    ASSERT_NE(button, nullptr) << label;
    tests::click(button);
  }

  // Waits until a statement queued now on the session has answered: the session runs its
  // statements in order, so what was queued before has run, and what its answer queued too.
  bool drained() {
    const bool answered = tests::await_callback(
        [&](auto callback) { connection->execute_as_scalar_async("SELECT 1", callback); },
        [&](const std::shared_ptr<vossa::foundation::AsyncResult<orvandel::model::data::ValuePtr>>& result) {
          connection->execute_as_scalar_finish(result);
        });
    // Handlers started by those answers may still have work on the main loop; this gives them
    // their turn before the caller checks the outcome.
    tests::settle();
    return answered;
  }

  // The heading of a visible message dialog, or "" when none is shown.
  static std::string shown_message() {
    // Looks once and does not wait. To see a message appear, poll this; to show that none appears,
    // call drained() first.
    for (auto* window : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible())
        return adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(window->gobj()));
    return "";
  }

  static bool has(const Texts& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // Searches the menu depth first through its sections and submenus. The full action name is
  // compared, group prefix included. A null menu counts as having no entries, so the result of
  // get_context_menu() can be passed straight in.
  static bool menu_has(const Glib::RefPtr<Gio::MenuModel>& menu, const std::string& action) {
    if (!menu) return false;
    for (int i = 0; i < menu->get_n_items(); ++i) {
      gchar* value = nullptr;
      // The "s" format hands back a newly allocated string, so it is freed before either way out
      // of this branch.
      if (g_menu_model_get_item_attribute(menu->gobj(), i, "action", "s", &value)) {
        const bool same = action == value;
        g_free(value);
        if (same) return true;
      }
      for (const char* link : {"section", "submenu"}) {
        // The link comes with a reference of its own, which Glib::wrap takes over; it needs no
        // separate unref.
        GMenuModel* child = g_menu_model_get_item_link(menu->gobj(), i, link);
        if (!child) continue;
        const bool found = menu_has(Glib::wrap(child), action);
        if (found) return true;
      }
    }
    return false;
  }

  std::shared_ptr<vossa::contracts::database::IConnection> connection;
  std::unique_ptr<tests::TestWorkspace> workspace;
  std::unique_ptr<tests::TestWorkbench> workbench;
  std::unique_ptr<ExplorerActions> group;
  // Not owned: the page lives in the workspace, so this pointer is of no use once the workspace is
  // reset. It stays null until open_explorer runs.
  ExplorerView* view = nullptr;
  // Set by load_catalogue to tell TearDown that there are server-wide accounts to drop.
  bool m_accounts = false;
};

// A workspace opened without a database names no place in its list's title.
TEST_F(ExplorerViewTest, AListWithoutADatabaseNamesNoPlace) {
  EXPECT_EQ(open_explorer("").get_message(), "Table list");
}

// Walks one page through the kinds in the table below, checking the kind, the tab title, one known
// row and the leading column titles each time. An empty `listed` skips the row check, as for
// "external", and a null `second_title` skips the second column, as for "role".
TEST_F(ExplorerViewTest, ListsEveryKindOfTheCatalogueWithItsTitles) {
  load_catalogue();
  auto& explorer = open_explorer();
  EXPECT_EQ(explorer.get_kind(), DbObject::TABLE);
  EXPECT_TRUE(has(names(), "it's `odd`"));
  EXPECT_EQ(explorer.get_message(), "Table list of " + database());

  struct Case {
    const char* action;
    DbObject kind;
    std::string listed;
    const char* second_title;
    const char* tab;
  } cases[] = {
      {"view", DbObject::VIEW, "v_cheap", "Check option", "View"},
      {"index", DbObject::INDEX, "uq_name", "Table", "Index"},
      {"trigger", DbObject::TRIGGER, "trg_it's", "Event", "Trigger"},
      {"routine", DbObject::ROUTINE, "f_add", "Type", "Routine"},
      {"function", DbObject::FUNCTION, "f_add", "Type", "Function"},
      {"procedure", DbObject::PROCEDURE, "p_io", "Type", "Procedure"},
      {"event", DbObject::EVENT, "ev_tick", "Event type", "Event"},
      {"user", DbObject::USER, "cat_u`ser_" + database() + "@localhost", "Super user", "User"},
      {"role", DbObject::ROLE, "cat_r'ole_" + database(), nullptr, "Role"},
      {"database", DbObject::DATABASE, database(), "Default character", "Database"},
      {"schema", DbObject::SCHEMA, database(), "Default character", "Schema"},
      {"tablespace", DbObject::TABLESPACE, database() + "/region", "Space type", "Tablespace"},
      {"external", DbObject::EXTERNAL, "", "Return type", "External function"},
      {"table", DbObject::TABLE, "region", "Auto increment", "Table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    switch_to(c.action);
    EXPECT_EQ(explorer.get_kind(), c.kind);
    EXPECT_EQ(panel_widget_get_title(explorer.panel_gobj()), std::string(c.tab));
    if (!c.listed.empty()) {
      EXPECT_TRUE(has(names(), c.listed)) << c.listed;
    }
    auto shown = titles();
    // Fatal, because the next line indexes the first element.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], "Name");
    if (c.second_title) {
      ASSERT_GT(shown.size(), 1u);
      EXPECT_EQ(shown[1], c.second_title);
    }
    // The database and schema do not change with the kind.
    EXPECT_EQ(explorer.get_database(), database());
  }
  // Scopes of users: the login icon and extend "server" for a parameter, "database" without one.
  ASSERT_TRUE(workspace->window().activate_action("explorer.user", Glib::Variant<Glib::ustring>::create("server")));
  // Waiting directly after the activation is enough here, since a change of kind raises the
  // loading flag before the command returns.
  ASSERT_TRUE(wait_loaded());
  EXPECT_EQ(explorer.get_extend(), "server");
  EXPECT_EQ(explorer.get_icon_name(), "orvandel-object-login");
  ASSERT_TRUE(workspace->window().activate_action("explorer.user", Glib::Variant<Glib::ustring>::create("")));
  ASSERT_TRUE(wait_loaded());
  EXPECT_EQ(explorer.get_extend(), "database");
  // A kind the server does not list gives an empty list.
  switch_to("sequence");
  EXPECT_TRUE(names().empty());

  switch_to("table");
  Png::save(workspace->window(), "explorer-tables");
}

// Opened on a database alone, as its node in the object tree opens it, the list is of that database:
// a MySQL database is its one schema, and the toolbar's kinds list its objects.
TEST_F(ExplorerViewTest, ADatabaseAloneListsItsOwnObjects) {
  sql("CREATE TABLE orders (id INT); CREATE VIEW v_orders AS SELECT id FROM orders;");
  auto& explorer = open_explorer();
  explorer.explore(DbObject::VIEW, database(), "", "orvandel-object-view", "");
  ASSERT_TRUE(wait_loaded());
  EXPECT_EQ(names(), Texts{"v_orders"});
  switch_to("table");
  EXPECT_EQ(names(), Texts{"orders"});
  EXPECT_EQ(explorer.get_schema(), database());

  // Search opens with the keyboard in its entry; another kind starts with no search left over.
  sql("CREATE TABLE other (id INT)");
  // The table was created behind the page's back, so the list is read again before the search
  // looks for it.
  switch_to("table");
  // The keys go to the focused window, so it needs the focus before the click and the typing.
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(workspace->window().gobj())));
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(explorer.gobj()), "Search")));
  ASSERT_TRUE(tests::type_text("oth"));
  // Of the tables orders and other, just the second contains "oth". The view v_orders does not
  // contain it either, so a search carried over to the next kind would leave that list empty.
  ASSERT_TRUE(tests::iterate_until([&] { return names() == Texts{"other"}; })) << names().size();
  switch_to("view");
  EXPECT_EQ(names(), Texts{"v_orders"});
}

// Events have no editor: Edit and Append are insensitive on their list and say why, and their
// commands open nothing; a list of events that read ENABLED says when the server's event scheduler
// is off. Another kind takes both back.
TEST_F(ExplorerViewTest, EventsHaveNoEditorAndSayWhenTheSchedulerIsOff) {
  load_catalogue();
  // With a start in 2030 the event is enabled yet does not run its body before then.
  sql("CREATE EVENT ev_live ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DO SELECT 1");
  // The test server runs its scheduler; it runs again whatever becomes of the test.
  std::shared_ptr<void> scheduler(nullptr, [this](void*) { sql("SET GLOBAL event_scheduler = ON"); });
  // The setting is global and would reach later tests. The guard above is created first, and a
  // shared_ptr calls its deleter even for a null pointer, so the scheduler is switched on again
  // when a failed ASSERT leaves the test early. Locals are destroyed before TearDown, while sql()
  // still works.
  sql("SET GLOBAL event_scheduler = OFF");
  auto& explorer = open_explorer();
  GtkWidget* edit = tests::find_button(GTK_WIDGET(explorer.gobj()), "Edit");
  GtkWidget* append = tests::find_button(GTK_WIDGET(explorer.gobj()), "Append");
  ASSERT_TRUE(edit && append);
  GtkWidget* notice = tests::find_label(GTK_WIDGET(explorer.gobj()), "event scheduler");
  // Both a label that does not exist yet and one that is hidden count as no notice.
  EXPECT_TRUE(notice == nullptr || !gtk_widget_is_visible(notice));
  EXPECT_TRUE(gtk_widget_get_sensitive(append));

  switch_to("event");
  ASSERT_TRUE(has(names(), "ev_live"));
  // The buttons may be updated after the loading flag falls, so their state is polled.
  ASSERT_TRUE(
      tests::iterate_until([&] { return !gtk_widget_get_sensitive(append) && !gtk_widget_get_sensitive(edit); }));
  for (auto* button : {edit, append}) {
    const char* tip = gtk_widget_get_tooltip_text(button);
    EXPECT_NE(std::string(tip ? tip : "").find("No editor for the kind “Event”"), std::string::npos) << tip;
  }
  notice = tests::find_label(GTK_WIDGET(explorer.gobj()), "The event scheduler is OFF");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(gtk_widget_is_visible(notice));
  // With a row selected, Edit has an object to act on; that no page opens then comes from the kind
  // and not from an empty selection.
  select({"ev_tick"});
  const auto pages = workspace->get_worksheets().size();
  workspace->window().activate_action("explorer.edit");
  workspace->window().activate_action("explorer.append");
  // Neither opened a page, nor queued one.
  tests::settle();
  EXPECT_EQ(workspace->get_worksheets().size(), pages);
  Png::save(workspace->window(), "explorer-events");

  // Listing the events again makes the page read the scheduler's state anew, and the same label,
  // found earlier, has to be hidden.
  sql("SET GLOBAL event_scheduler = ON");
  switch_to("event");
  EXPECT_FALSE(gtk_widget_is_visible(notice));
  switch_to("table");
  EXPECT_TRUE(gtk_widget_get_sensitive(append));
  EXPECT_TRUE(gtk_widget_get_sensitive(edit));
}

// Types into the search entry and compares whole result lists, then switches between the two
// layouts of the page.
TEST_F(ExplorerViewTest, SearchIsACaseSensitiveSubstringOfAnyValue) {
  sql("CREATE TABLE orders (id INT); CREATE TABLE order_items (id INT); CREATE TABLE people (id INT);");
  open_explorer();
  // The entry is reached through the widget tree: the only search entry of the page.
  Gtk::SearchEntry* search = nullptr;
  // Depth-first search that stops at the first match. It is a std::function because a lambda
  // cannot call itself by the name of an auto variable.
  std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* widget) {
    for (auto* child = widget->get_first_child(); child && !search; child = child->get_next_sibling()) {
      search = dynamic_cast<Gtk::SearchEntry*>(child);
      if (!search) walk(child);
    }
  };
  walk(view);
  ASSERT_NE(search, nullptr);
  auto filtered = [&](const std::string& text) {
    search->set_text(text);
    // GtkSearchEntry delays this signal after a change of text. Sending it directly starts the
    // search now; otherwise the wait below could return at once with the previous list.
    g_signal_emit_by_name(search->gobj(), "search-changed");
    EXPECT_TRUE(wait_loaded());
    auto shown = names();
    // Sorted so that the comparisons do not depend on the order of the list.
    std::sort(shown.begin(), shown.end());
    return shown;
  };
  // "order" is part of order_items and orders but not of people. In capitals it matches nothing,
  // and an empty text brings all three back.
  EXPECT_EQ(filtered("order"), (Texts{"order_items", "orders"}));
  EXPECT_EQ(filtered("ORDER"), Texts{});
  EXPECT_EQ(filtered(""), (Texts{"order_items", "orders", "people"}));

  // The icon layout shows the same list and selection.
  Gtk::Stack* stack = nullptr;
  std::function<void(Gtk::Widget*)> find_stack = [&](Gtk::Widget* widget) {
    for (auto* child = widget->get_first_child(); child && !stack; child = child->get_next_sibling()) {
      stack = dynamic_cast<Gtk::Stack*>(child);
      // The page's stack is recognised by its "loading" child. Any other stack is let go again,
      // and the walk continues among its children.
      if (stack && !stack->get_child_by_name("loading")) stack = nullptr;
      if (!stack) find_stack(child);
    }
  };
  find_stack(view);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->get_visible_child_name(), "detail");
  tests::click(tests::find_button(GTK_WIDGET(view->gobj()), "Iconic"));
  EXPECT_EQ(stack->get_visible_child_name(), "iconic");
  // The picture is taken after the transition has ended; during it both layouts are partly drawn.
  EXPECT_TRUE(tests::iterate_until([&] { return !stack->get_transition_running(); }));
  Png::save(workspace->window(), "explorer-iconic");
  tests::click(tests::find_button(GTK_WIDGET(view->gobj()), "Detail"));
  EXPECT_EQ(stack->get_visible_child_name(), "detail");
}

// Follows one table through rename and delete, comparing the list with SHOW TABLES after each. The
// table app_users has to survive throughout, although its name contains "users".
TEST_F(ExplorerViewTest, RenameAndDropRunOnTheServerAndTheListFollows) {
  sql("CREATE TABLE users (id INT); CREATE TABLE app_users (id INT); INSERT INTO app_users VALUES (1);");
  open_explorer();
  select({"users"});
  ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(view->gobj()), "F2"));
  auto* dialog = group->get_rename_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->entry_user_text.get_text(), "users");
  // The spaces around the name must not reach the server: " people " has to arrive as people,
  // which SHOW TABLES confirms below.
  dialog->entry_user_text.set_text(" people ");
  tests::click(tests::find_button(GTK_WIDGET(dialog->gobj()), "Save"));
  // Both conditions are needed: the flag alone is already down before the rename has been
  // answered, and the name tells that the reload came after it.
  ASSERT_TRUE(tests::iterate_until([&] { return !view->get_loading() && has(names(), "people"); }));
  EXPECT_FALSE(has(names(), "users"));
  EXPECT_EQ(sql("SHOW TABLES"), "app_users\npeople\n");

  select({"people"});
  run("delete");
  answer("Delete");
  ASSERT_TRUE(tests::iterate_until([&] { return !view->get_loading() && !has(names(), "people"); }));
  EXPECT_EQ(sql("SHOW TABLES"), "app_users\n");

  // "No" keeps the table; with nothing selected nothing is asked.
  select({"app_users"});
  run("delete");
  answer("No");
  ASSERT_TRUE(tests::iterate_until([&] { return shown_message().empty(); }));
  // What the answer queued on the session has run by the time a later statement answers.
  ASSERT_TRUE(drained());
  EXPECT_EQ(sql("SHOW TABLES"), "app_users\n");
  view->selection->unselect_all();
  run("delete");
  // The command has been handled, and what it queued has run.
  ASSERT_TRUE(drained());
  // The absence of a dialog cannot be waited for, so it is checked at a point where the command's
  // work is known to be over.
  EXPECT_EQ(shown_message(), "");
}

TEST_F(ExplorerViewTest, CommandRunsOnEverySelectedUserAndReloads) {
  load_catalogue();
  auto& explorer = open_explorer();
  switch_to("user");
  const std::string user = "cat_u`ser_" + database();
  select({user + "@localhost"});
  ASSERT_TRUE(workspace->window().activate_action("explorer.command", Glib::Variant<Glib::ustring>::create("lock")));
  // The statement runs on the server before the reload starts, so the start of loading is awaited
  // first. wait_loaded() alone would return immediately with the old list.
  EXPECT_TRUE(tests::iterate_until([&] { return explorer.get_loading(); }));
  ASSERT_TRUE(wait_loaded());
  // Reads the lock from MariaDB's privilege table and not from the page, so it shows that the
  // statement took effect.
  EXPECT_EQ(sql("SELECT JSON_VALUE(Priv, '$.account_locked') FROM mysql.global_priv WHERE User = 'cat_u`ser_" +
                database() + "'"),
            "1\n");
}

TEST_F(ExplorerViewTest, TruncateEmptiesTablesOnly) {
  // A table named like its database: the database list must not empty it.
  const std::string same = database();
  sql("CREATE TABLE `" + same + "` (id INT); INSERT INTO `" + same + "` VALUES (1), (2);");
  auto& explorer = open_explorer();
  switch_to("database");
  select({same});
  EXPECT_FALSE(menu_has(explorer.get_context_menu(), "explorer.truncate"));
  // The menu does not offer the command, but the action can still be activated, for instance by a
  // key; it has to refuse by itself, and the two rows must remain.
  run("truncate");
  ASSERT_TRUE(tests::iterate_until([&] { return shown_message() == "Only tables can be emptied."; }));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM `" + same + "`"), "2\n");
  // Closed now so that the later answer("Truncate") does not find this dialog.
  answer("Close");

  switch_to("table");
  select({same});
  EXPECT_TRUE(menu_has(explorer.get_context_menu(), "explorer.truncate"));
  run("truncate");
  answer("Truncate");
  // The table is emptied asynchronously, so the row count is asked again until it reads 0.
  ASSERT_TRUE(tests::iterate_until([&] { return sql("SELECT COUNT(*) FROM `" + same + "`") == "0\n"; }));
}

// Asks the page for its menu in different states and looks for single entries: with nothing
// selected, with two tables selected, and for kinds that have a reduced menu or none.
TEST_F(ExplorerViewTest, ContextMenuFollowsKindSelectionAndExtend) {
  sql("CREATE TABLE a (id INT); CREATE TABLE b (id INT);");
  auto& explorer = open_explorer();
  view->selection->unselect_all();
  auto nothing = explorer.get_context_menu();
  EXPECT_TRUE(menu_has(nothing, "explorer.append"));
  EXPECT_TRUE(menu_has(nothing, "explorer.refresh"));  // the common section
  EXPECT_FALSE(menu_has(nothing, "explorer.delete"));

  select({"a", "b"});
  auto selected = explorer.get_context_menu();
  EXPECT_TRUE(menu_has(selected, "explorer.dump_all"));
  EXPECT_TRUE(menu_has(selected, "explorer.realname"));
  // A right click with two objects selected makes rename insensitive; one makes it sensitive.
  for (auto [rows, enabled] : {std::pair{Texts{"a", "b"}, false}, std::pair{Texts{"a"}, true}}) {
    select(rows);
    // The grid's right-click gesture is found among its controllers by button number 3 and its
    // "pressed" signal is sent by hand. The pair with two rows comes first, so the second pass
    // shows that the command is enabled again and not merely left as it was.
    auto click = view->get_grid().observe_controllers();
    for (guint i = 0; i < click->get_n_items(); ++i)
      if (auto gesture = std::dynamic_pointer_cast<Gtk::GestureClick>(click->get_object(i)))
        if (gesture->get_button() == 3) g_signal_emit_by_name(gesture->gobj(), "pressed", 1, 10.0, 10.0);
    EXPECT_EQ(group->get_group()->lookup_action("rename")->get_enabled(), enabled) << rows.size();
  }

  // Users listed for the "database" scope have no menu of their own: the popover opens empty.
  ASSERT_TRUE(workspace->window().activate_action("explorer.user", Glib::Variant<Glib::ustring>::create("database")));
  ASSERT_TRUE(wait_loaded());
  // The menu pointer itself is null here, not a menu without entries.
  EXPECT_FALSE(explorer.get_context_menu());
  // Schemas are listed but have no vendor menu: the common menu alone.
  switch_to("schema");
  view->selection->unselect_all();
  EXPECT_TRUE(menu_has(explorer.get_context_menu(), "explorer.refresh"));
  EXPECT_FALSE(menu_has(explorer.get_context_menu(), "explorer.append"));
}

// A list of functions and procedures: Append asks which kind, and opens the editor of the one picked.
TEST_F(ExplorerViewTest, AppendOnRoutinesOpensTheKindPickedUnderTheButton) {
  sql("CREATE PROCEDURE p_one() SELECT 1; CREATE FUNCTION f_one() RETURNS INT RETURN 1;");
  auto& explorer = open_explorer();
  switch_to("routine");
  ASSERT_TRUE(has(names(), "p_one"));
  GtkWidget* append = tests::find_button(GTK_WIDGET(explorer.gobj()), "Append");
  ASSERT_NE(append, nullptr);
  // The page Append opens, by its title and icon; the list is brought to the front first.
  auto appended = [&](const std::string& pick) -> std::string {
    // Pages opened by earlier calls lie in front of the list and would take the click. Each
    // failing step returns its own text, so the comparison with the expected title shows where it
    // stopped.
    workspace->show_worksheet(explorer);
    const auto pages = workspace->get_worksheets().size();
    if (!tests::pointer_click(append)) return "no press: " + tests::last_press_trace();
    // An empty `pick` means that Append should open the page directly, without a menu.
    if (!pick.empty()) {
      GtkWidget* item = nullptr;
      if (!tests::iterate_until([&] { return (item = tests::find_menu_item(append, pick)) != nullptr; }))
        return "no item " + pick;
      // With a choice pending, the press on Append itself must not open anything.
      if (workspace->get_worksheets().size() != pages) return "a page opened before the kind was picked";
      if (!tests::pointer_click(item)) return "no press: " + tests::last_press_trace();
    }
    if (!tests::iterate_until([&] { return workspace->get_worksheets().size() == pages + 1; })) return "no page";
    auto* page = dynamic_cast<SqlPage*>(workspace->get_worksheets().back());
    return page ? std::string(panel_widget_get_title(page->panel_gobj())) + " " +
                      panel_widget_get_icon_name(page->panel_gobj())
                : "another page";
  };
  EXPECT_EQ(appended("New procedure"), "New procedure orvandel-object-procedure");
  EXPECT_EQ(appended("New function"), "New function orvandel-object-function");
  // A list of one kind makes that kind at once: the second new procedure is numbered.
  switch_to("procedure");
  EXPECT_EQ(appended(""), "2 - New procedure orvandel-object-procedure");
}

// Runs the commands one after another on the same page, so the page counts and selections build on
// the earlier steps.
TEST_F(ExplorerViewTest, CommandsOpenPagesCopyNamesAndChangeTheSelection) {
  load_shop();
  auto& explorer = open_explorer();
  select({"orders"});
  run("source");
  // The list itself is the first worksheet and the source page the second. This page is awaited,
  // while the query page below is expected as soon as its command returns.
  ASSERT_TRUE(tests::iterate_until([&] { return workspace->get_worksheets().size() == 2; }));
  auto* source = dynamic_cast<SqlPage*>(workspace->get_worksheets().back());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(panel_widget_get_title(source->panel_gobj()), std::string("orders - Source"));
  EXPECT_NE(source->sql.find("CREATE TABLE"), std::string::npos) << source->sql;

  run("query");
  auto* query = dynamic_cast<SqlPage*>(workspace->get_worksheets().back());
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(panel_widget_get_title(query->panel_gobj()), std::string("orders - Query"));
  EXPECT_EQ(query->sql, "SELECT * FROM `" + database() + "`.`orders` LIMIT 1000 OFFSET 0;");

  select({"orders", "customers"});
  run("realname");
  std::string copied;
  explorer.get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
    copied = explorer.get_clipboard()->read_text_finish(result);
  });
  ASSERT_TRUE(tests::iterate_until([&] { return !copied.empty(); }));
  EXPECT_EQ(copied, "customers\norders");  // list order, no final line end

  run("inverse");
  // Two rows were selected, so inverting leaves all rows but those two. After "none" the same
  // command selects the whole list.
  EXPECT_EQ(explorer.get_selected_rows().size(), names().size() - 2);
  run("none");
  EXPECT_TRUE(explorer.get_selected_rows().empty());
  run("inverse");
  EXPECT_EQ(explorer.get_selected_rows().size(), names().size());

  // Activating a row opens the data of the selected table.
  select({"orders"});
  // Position 0 is not orders, since customers comes before it in the list. The page that opens has
  // to follow the selection, not the position sent with the signal.
  g_signal_emit_by_name(explorer.get_grid().gobj(), "activate", 0u);
  auto* content = dynamic_cast<SqlPage*>(workspace->get_worksheets().back());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->get_object(), "orders");

  // Open on a database lists its tables.
  switch_to("database");
  select({database()});
  run("open");
  ASSERT_TRUE(wait_loaded());
  EXPECT_EQ(explorer.get_kind(), DbObject::TABLE);
  EXPECT_TRUE(has(names(), "order_items"));
}

// Calls the dump directly with a folder, without the picker. Two tables exist and the third name
// does not, which covers success, failure and file naming in one run.
TEST_F(ExplorerViewTest, DumpToFolderWritesOneFilePerObject) {
  load_shop();
  auto& explorer = open_explorer();
  const std::string folder = Glib::build_filename(g_get_tmp_dir(), database() + "-dumps");
  g_mkdir_with_parents(folder.c_str(), 0700);
  // Empty until the dump reports back, so a finished dump without failures, an empty vector, can
  // be told from one still running.
  std::optional<std::vector<std::string>> failures;
  ExplorerActions::dump_to_folder(explorer, folder, {"orders", "customers", "../missing"}, true,
                                  [&](std::vector<std::string> result) { failures = std::move(result); });
  ASSERT_TRUE(tests::iterate_until([&] { return failures.has_value(); }));
  EXPECT_EQ(failures->size(), 1u);  // the missing table, reported and passed over
  for (const char* name : {"orders", "customers"}) {
    const std::string path = Glib::build_filename(folder, std::string(name) + ".sql");
    std::string text = Glib::file_get_contents(path);
    EXPECT_NE(text.find("INSERT INTO `" + std::string(name) + "`"), std::string::npos) << name;
    g_remove(path.c_str());
  }
  // A name never leaves its folder.
  EXPECT_EQ(ExplorerActions::dump_file_name("../x/y"), "_x_y.sql");
  // A name made of dots alone becomes "_", and "../missing" becomes "_missing.sql", the file
  // looked for next.
  EXPECT_EQ(ExplorerActions::dump_file_name(".."), "_.sql");
  // A failed dump leaves no file behind.
  EXPECT_FALSE(Glib::file_test(Glib::build_filename(folder, "_missing.sql"), Glib::FileTest::EXISTS));
  // g_rmdir removes empty folders only, so its success shows that the two files deleted above were
  // the only ones.
  EXPECT_EQ(g_rmdir(folder.c_str()), 0) << "the folder holds nothing else";
}

// Covers the way from the command through the folder picker to the file, with the picker answered
// by the test.
TEST_F(ExplorerViewTest, DumpAsksForAFolderThroughThePicker) {
  sql("CREATE TABLE a (id INT); INSERT INTO a VALUES (1);");
  open_explorer();
  const std::string folder = Glib::build_filename(g_get_tmp_dir(), database() + "-picked");
  g_mkdir_with_parents(folder.c_str(), 0700);
  std::vector<helpers::FilePicker::Request> asked;
  tests::choose_in_pickers(folder, asked);
  select({"a"});
  run("dump_all");
  // The opener is static, so it is put back before the first assertion that could end the test.
  // The command has to have asked for the folder by now.
  helpers::FilePicker::set_opener({});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().mode, helpers::FilePicker::Mode::SELECT_FOLDER);
  const std::string path = Glib::build_filename(folder, "a.sql");
  ASSERT_TRUE(tests::iterate_until([&] { return Glib::file_test(path, Glib::FileTest::EXISTS); }));
  // The file exists before its contents are complete, so the text is polled separately.
  EXPECT_TRUE(
      tests::iterate_until([&] { return Glib::file_get_contents(path).find("INSERT INTO `a`") != std::string::npos; }));
  g_remove(path.c_str());
  g_rmdir(folder.c_str());
}

// "Dump" on one routine: a file the client loads, the routine's SQL mode and its escapes kept.
TEST_F(ExplorerViewTest, DumpOfOneRoutineLoadsBackAsItWas) {
  // The server stores the SQL mode with the routine, so resetting the session's mode leaves it
  // unchanged. After C++ unescaping the body is '\\n;' || "b\"". Without the stored mode || would
  // be a logical OR, and the semicolon inside the literal would split the statement if the file
  // did not set a delimiter.
  sql("SET sql_mode = 'PIPES_AS_CONCAT';"
      "CREATE PROCEDURE p_esc(OUT r VARCHAR(20)) SET r = '\\\\n;' || \"b\\\"\";"
      "SET sql_mode = DEFAULT;");
  open_explorer();
  switch_to("procedure");
  const std::string folder = Glib::build_filename(g_get_tmp_dir(), database() + "-routine");
  g_mkdir_with_parents(folder.c_str(), 0700);
  std::vector<helpers::FilePicker::Request> asked;
  tests::choose_in_pickers(folder, asked);
  select({"p_esc"});
  run("dump_all");
  helpers::FilePicker::set_opener({});
  const std::string path = Glib::build_filename(folder, "p_esc.sql");
  // Existence alone is not enough: the client must not read a half-written file, so the closing
  // text of a dump is awaited too.
  ASSERT_TRUE(tests::iterate_until([&] {
    return Glib::file_test(path, Glib::FileTest::EXISTS) &&
           Glib::file_get_contents(path).find(mixin::IExploration::dump_tail()) != std::string::npos;
  }));
  const std::string copy = database() + "_r";
  // Loaded into a database of its own, so the CALL runs the routine from the file and not the
  // original. `source` is a client command that takes the rest of its line as the path, hence the
  // line ends around it.
  auto loaded = tests::run_client(account(), "",
                                  "DROP DATABASE IF EXISTS `" + copy + "`; CREATE DATABASE `" + copy + "`; USE `" +
                                      copy + "`;\nsource " + path + "\nCALL p_esc(@r); SELECT HEX(@r);");
  // The copy, the file and the folder are removed before the result is checked, so a failed load
  // leaves nothing behind.
  tests::run_client(account(), "", "DROP DATABASE IF EXISTS `" + copy + "`");
  g_remove(path.c_str());
  g_rmdir(folder.c_str());
  ASSERT_TRUE(loaded.ok) << loaded.error;
  // The bytes are 5C backslash, 6E n, 3B semicolon, 62 b and 22 double quote: the two literals
  // joined, with the backslash still a character and not part of a line end.
  EXPECT_EQ(loaded.output, "5C6E3B6222\n");
}

}  // namespace
}  // namespace orvandel::interface::objects::explorer_view_gui_test
