/*
 * Carries out the commands of the object tree and the file pane on whatever is selected in the
 * current workspace. Most start from selected_object, which gives the object behind the tree row
 * and tells real objects from classifier nodes, and then open a page, ask for confirmation or
 * start work on the connection. Statements and reads that may take long run through run_async, and
 * their results come back to a callback that reports failures. Since a workspace can close while a
 * dialog is open or work runs, those paths carry a cancellable, a weak handle or copied values.
 */
#include "interface/actions/repository_actions.hpp"

#include <libpanel.h>

#include <gdkmm/clipboard.h>
#include <giomm/file.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/actions/explorer_actions.hpp"
#include "interface/app/app_icons.hpp"
#include "interface/contracts/ide/irepository.hpp"
#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/executor/executor.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/mixin/exploration.hpp"
#include "interface/objects/editors/editor_pages.hpp"
#include "interface/panes/file_pane.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/session_transaction.hpp"

namespace orvandel::interface::actions {

using model::meta::DbObject;
using model::meta::MetaObject;
using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

namespace {

// Query pages take SQL into their editor.
bool put_text(contracts::ide::IWorksheet& page, const std::string& text) {
  // Tells the caller whether the page took the text, since a page type without an SQL editor is
  // left as it is.
  auto* view = dynamic_cast<contracts::IViewExecutable*>(&page);
  if (view) view->set_text(text);
  return view != nullptr;
}

std::string provider_of(contracts::ide::IWorkspace& workspace) {
  auto connection = workspace.get_connection();
  auto server = connection ? connection->get_server() : nullptr;
  return server ? server->get_provider() : std::string();
}

// Falls back to 1000 rows when there is no service container, no settings or no grid settings, so
// a query can be built without any of them.
int records_limit() {
  if (!vossa::foundation::Services::container()) return 1000;
  auto settings = helpers::ServiceHelper::setting();
  auto grid = settings ? settings->get_datagrid() : nullptr;
  return grid ? grid->get_records_limit() : 1000;
}

}  // namespace

// Picks the widget that dialogs are shown over: the main window, else the workbench's window, else
// the workspace itself. The last can be null if the workspace is not a widget.
Gtk::Widget* RepositoryActions::message_parent(contracts::ide::IWorkspace& workspace) const {
  if (auto* window = helpers::ActionHelper::main_window()) return window;
  auto* workbench = current_workbench();
  if (auto* window = workbench ? workbench->get_window() : nullptr) return window;
  return dynamic_cast<Gtk::Widget*>(&workspace);
}

RepositoryActions::RepositoryActions() {
  m_name = "repository";
  m_title = _("Object tree");
  m_description = _("Object tree actions");
  add("append", [this] { action_editor(true); });
  add("query", [this] { action_query(); });
  add("open", [this] { action_open(); });
  add("edit", [this] { action_editor(false); });
  add("rename", [this] {
    auto* workspace = current_workspace();
    contracts::ide::IRepository::Row row;
    auto* tree = workspace ? workspace->get_repository() : nullptr;
    // Renaming happens in the tree row itself, so it needs a selected row and does nothing without
    // one.
    if (tree && tree->tree_list_selected(row)) tree->tree_list_rename(row);
  });
  add("attach", [this] {
    auto* workspace = current_workspace();
    // Only SQLite databases attach files; this build speaks to MySQL and MariaDB servers.
    g_return_if_fail(workspace && provider_of(*workspace) == "SQLite");
  });
  add("detach", [this] { action_detach(); });
  add("truncate", [this] { action_truncate(); });
  add("delete", [this] { action_delete(); });
  add("refresh", [this] {
    auto* workspace = current_workspace();
    auto* tree = workspace ? workspace->get_repository() : nullptr;
    if (!tree) return;
    contracts::ide::IRepository::Row row;
    // The result is not tested, unlike in rename: the refresh is asked for even when nothing is
    // selected.
    tree->tree_list_selected(row);
    tree->tree_list_refresh(row);
  });
  add("source", [this] { action_source(); });
  add("dump_all", [this] { action_dump(true); });
  add("dump_structure", [this] { action_dump(false); });
  add("executor", [this] { action_executor(); });
  // Cut, copy and paste only leave a debug line in the log; they do not touch the tree or the
  // clipboard.
  add("cut", [] { LoggingService::debug(nullptr, "Panel schema: action_object_cut clicked."); });
  add("copy", [] { LoggingService::debug(nullptr, "Panel schema: action_object_copy clicked."); });
  add("paste", [] { LoggingService::debug(nullptr, "Panel schema: action_object_paste clicked."); });
  add("copy_full_name", [this] { action_copy_name(true); });
  add("copy_short_name", [this] { action_copy_name(false); });
  add("file-delete", [this] { action_file_delete(); });
  add("file-location", [this] { action_file_location(); });
  add("file-open", [this] { action_file_open(); });
}

// Null covers no workspace, no tree, no selection and a row without an object. A classifier node
// does return its object, with `classifier` set, so callers that need a real object must test
// both. A returned object also means current_workspace() was not null, which several callers rely
// on.
std::shared_ptr<MetaObject> RepositoryActions::selected_object(bool& classifier) const {
  classifier = false;
  auto* workspace = current_workspace();
  auto* tree = workspace ? workspace->get_repository() : nullptr;
  contracts::ide::IRepository::Row row;
  if (!tree || !tree->tree_list_selected(row)) return nullptr;
  auto object = contracts::MetaItem::object_of(row);
  classifier = object && object->is_a<model::meta::MetaClassify>();
  return object;
}

// Looks the page type up by its registered name and builds the page with no file behind it. Null
// means there is no workspace or no such type; both are logged with the same message, and callers
// must check before they use the page.
contracts::ide::IWorksheet* RepositoryActions::open_page(const char* type_name, const std::string& title,
                                                         const std::string& icon, const std::string& database,
                                                         const std::string& schema, const std::string& object) {
  auto* workspace = current_workspace();
  const auto* type = workspace ? workspace->get_page_type(type_name) : nullptr;
  if (!type) {
    LoggingService::warning(nullptr, "Page type is not registered: %s", type_name);
    return nullptr;
  }
  return workspace->build_page(*type, title, icon, database, schema, object, "", false, false);
}

// Opens the editor registered for the object's kind, either empty or on the object. Classifier
// nodes are not turned away, so a new object can be started from the node that groups its kind.
void RepositoryActions::action_editor(bool append) {
  bool classifier = false;
  auto object = selected_object(classifier);
  if (!object) return;
  const auto* editor = objects::EditorPage::of(object->character());
  if (!editor) return;
  // For SQLite, databases have no editor page, neither for a new one nor for an existing one.
  if (object->character() == DbObject::DATABASE && provider_of(*current_workspace()) == "SQLite") return;
  const std::string icon = app::AppIcons::for_kind(static_cast<int>(object->character()));
  if (append) {
    // The empty object name is what tells a new object from an existing one: appending beside
    // table "orders" in "shop" passes "shop" and no name, while editing it passes "orders".
    open_page(editor->type, _(editor->new_title), icon, object->get_database(), object->get_schema(), "");
  } else if (object->character() == DbObject::DATABASE) {
    // A database is its own container, so its name stands for the database, the schema and the
    // object: "shop" is passed three times.
    open_page(editor->type, object->get_name(), icon, object->get_name(), object->get_name(), object->get_name());
  } else {
    open_page(editor->type, object->get_name(), icon, object->get_database(), object->get_schema(), object->get_name());
  }
}

// Chooses by kind: databases and schemas steer the explorer, queries open in the query page,
// tables and views in the data page, and other kinds do nothing.
void RepositoryActions::action_open() {
  bool classifier = false;
  auto object = selected_object(classifier);
  if (!object || classifier) return;
  auto* workspace = current_workspace();
  const std::string icon = app::AppIcons::for_kind(static_cast<int>(object->character()));
  switch (object->character()) {
    case DbObject::DATABASE:
    case DbObject::SCHEMA: {
      // The object list in front shows the database's tables (its schemas where a server has them).
      auto* explorer = workspace->get_explorer();
      if (!explorer) return;
      const auto provider = provider_of(*workspace);
      // MySQL and MariaDB have no schema level below the database, so their databases go straight
      // to the tables, as a schema does on any server. A database of another provider lists its
      // schemas first.
      const bool tables = object->character() == DbObject::SCHEMA || provider == "MySQL" || provider == "MariaDB";
      // The target is set before the action is activated, so that the list is asked for with the
      // new schema and database in place.
      explorer->set_schema(object->get_name());
      explorer->set_database(object->get_database());
      helpers::ActionHelper::activate_action("explorer", tables ? "table" : "schema");
      break;
    }
    case DbObject::QUERY:
      open_page("QueryView", object->get_name(), icon, object->get_database(), object->get_schema(),
                object->get_name());
      break;
    case DbObject::TABLE:
    case DbObject::VIEW:
      open_page("ContentView", contracts::ide::IWorkspace::data_page_title(object->get_name()), icon,
                object->get_database(), object->get_schema(), object->get_name());
      break;
    default: break;
  }
}

// Opens a query page in the object's database and, for a table or view, fills it with a statement
// that shows its rows. The statement is only put in the editor; nothing here runs it.
void RepositoryActions::action_query() {
  bool classifier = false;
  auto object = selected_object(classifier);
  if (!object) return;
  auto* workspace = current_workspace();
  auto connection = workspace->get_connection();
  if (!connection || !connection->statement()) return;
  auto kind = object->character();
  std::string database = object->get_database(), schema = object->get_schema(), table;
  if (kind == DbObject::DATABASE || kind == DbObject::SCHEMA) {
    // A database or schema node is itself the place to query, so its own name is used as the
    // schema.
    schema = object->get_name();
  } else if ((kind == DbObject::TABLE || kind == DbObject::VIEW) && !classifier) {
    table = object->get_name();
  }
  auto* page =
      open_page("QueryView", Glib::ustring::compose(_("%1 - Query"), object->get_name()),
                app::AppIcons::for_kind(static_cast<int>(kind)), object->get_database(), object->get_schema(), "");
  // Only a table or view has rows to show; anything else opens an empty page in its database.
  if (!page || table.empty()) return;
  // For table "orders" this asks for all columns from offset 0, up to the grid's record limit,
  // such as 1000 when no setting is found.
  std::string sql = connection->statement()->show_content(database, schema, table, "*", "", "", 0, records_limit());
  if (!put_text(*page, sql)) LoggingService::warning(nullptr, "Failed to activate action: %s", "repository.query");
}

// The selection is optional here: without an object the executor opens with empty database and
// schema names, and only the connection is required.
void RepositoryActions::action_executor() {
  auto* workspace = current_workspace();
  if (!workspace || !workspace->get_connection()) return;
  bool classifier = false;
  auto object = selected_object(classifier);
  auto* parent = message_parent(*workspace);
  executor::Executor::open(workspace->get_connection(), object ? object->get_database() : "",
                           object ? object->get_schema() : "",
                           parent ? dynamic_cast<Gtk::Window*>(parent->get_root()) : nullptr);
}

// Asks for a target file, then writes the object's SQL there on the worker, with its rows when
// `with_data` is set. Classifier nodes and objects without a database or a name are refused before
// the dialog opens.
void RepositoryActions::action_dump(bool with_data) {
  bool classifier = false;
  auto object = selected_object(classifier);
  auto* workspace = current_workspace();
  if (!object || classifier || !workspace || object->get_database().empty() || object->get_name().empty()) return;
  helpers::FilePicker::Request request;
  request.mode = helpers::FilePicker::Mode::SAVE;
  request.title = _("Dump SQL");
  request.accept_label = _("Save");
  request.filters = {{_("SQL script file"), {"*.sql"}}, {_("All files"), {"*.*"}}};
  request.folder = helpers::FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS);
  request.name = ExplorerActions::dump_file_name(object->get_name());
  // The workspace may close while the dialog is open or the dump runs: its cancellable says so.
  auto closing = workspace->get_cancellable();
  // Everything is captured by value, because this function has returned long before the user picks
  // a file.
  helpers::FilePicker::open(message_parent(*workspace), request, [=, this](const helpers::FilePicker::Answer& answer) {
    // A failed picker is logged and shown, unless the workspace has closed; any other outcome
    // without a file, such as a dismissed dialog, is only logged.
    if (answer.outcome != helpers::FilePicker::Outcome::CHOSEN) {
      if (answer.outcome == helpers::FilePicker::Outcome::FAILED) {
        LoggingService::error(nullptr, "Failed to dump sql: %s", answer.message.c_str());
        if (!closing->is_cancelled())
          dialogs::MessageBox::error(message_parent(*workspace),
                                     Glib::ustring::compose(_("Failed to dump sql: %1"), answer.message), "");
      } else {
        LoggingService::warning(nullptr, "Failed to dump sql: %s", answer.message.c_str());
      }
      return;
    }
    helpers::FilePicker::add_recent(answer.file);
    // The cancellable is tested before the workspace pointer is used, and the order matters: the
    // pointer does not keep the workspace alive, while the captured cancellable outlives it.
    auto connection = closing->is_cancelled() ? nullptr : workspace->get_connection();
    if (!connection) return;
    // The dump reads every row, so it runs on the worker; the workspace may close meanwhile.
    auto exploration = std::make_shared<mixin::Exploration>(connection);
    connection->run_async<void>(
        [exploration, path = answer.file->get_path(), kind = object->character(), database = object->get_database(),
         schema = object->get_schema(), name = object->get_name(),
         with_data] { exploration->object_dump_to_file(path, kind, database, schema, name, with_data); },
        [this, workspace](const std::shared_ptr<AsyncResult<void>>& result) {
          // A dump that succeeds is not announced; only a failure brings up a message.
          if (!result->failed()) return;
          const std::string message = helpers::error_message(result->error());
          LoggingService::warning(nullptr, "Failed to dump sql: %s", message.c_str());
          dialogs::MessageBox::error(message_parent(*workspace),
                                     Glib::ustring::compose(_("Failed to dump sql: %1"), message), "");
        },
        closing);
  });
}

// Opens the query page at once and fills in the CREATE statement when it has been read. Objects
// other than tables and views get the page without any generated text.
void RepositoryActions::action_source() {
  bool classifier = false;
  auto object = selected_object(classifier);
  if (!object || classifier) return;
  auto* workspace = current_workspace();
  auto* page =
      open_page("QueryView", object->get_name(), app::AppIcons::for_kind(static_cast<int>(object->character())),
                object->get_database(), object->get_schema(), object->get_name());
  auto connection = workspace ? workspace->get_connection() : nullptr;
  if (!page || !connection) return;
  // The definition is read into a new object made from the names, so the worker does not write to
  // the one the tree is showing. For a table both pointers name the same object; for a view
  // `table` stays null.
  std::shared_ptr<MetaObject> fresh;
  std::shared_ptr<model::meta::MetaTable> table;
  if (object->character() == DbObject::TABLE)
    fresh = table =
        model::meta::MetaTable::create_with_names(object->get_database(), object->get_schema(), object->get_name());
  else if (object->character() == DbObject::VIEW)
    fresh = model::meta::MetaView::create_with_names(object->get_database(), object->get_schema(), object->get_name());
  if (!fresh) return;
  // The definition is read on the worker; closing the page meanwhile cancels the read.
  connection->run_async<std::string>(
      [connection, fresh, table] {
        // The order counts: the object is filled first, the declared methods are added to that
        // same object through `table`, and only then is the statement built from it.
        connection->adapter()->fill_meta_object(*fresh, false, true);
        // The text shown is the table's as it was declared, its keys' stated methods included.
        if (table) connection->adapter()->fill_declared_methods(*table);
        return connection->builder()->build_create(*fresh, true);
      },
      [this, page, workspace](const std::shared_ptr<AsyncResult<std::string>>& result) {
        // The failure has to be handled before get(), as there is no text to put in the page.
        if (result->failed()) {
          dialogs::MessageBox::error(
              message_parent(*workspace),
              Glib::ustring::compose(_("Failed to dump schema: %1"), helpers::error_message(result->error())), "");
          return;
        }
        if (!put_text(*page, result->get()))
          LoggingService::warning(nullptr, "Failed to activate action: %s", "repository.source");
      },
      page->get_cancellable());
}

// Empties the selected table after a confirmation. The statement is built before the question is
// asked, so a selection that changes while the dialog is open does not change which table is
// emptied.
void RepositoryActions::action_truncate() {
  bool classifier = false;
  auto object = selected_object(classifier);
  // Only a table is emptied: a database or a folder node of the same name never is.
  if (!object || classifier || object->character() != DbObject::TABLE) return;
  auto* workspace = current_workspace();
  auto connection = workspace->get_connection();
  if (!connection || !connection->statement()) return;
  std::string sql =
      connection->statement()->empty_table(object->get_database(), object->get_schema(), object->get_name());
  // The answers come back after the group may be gone: they hold what they need, and the
  // workspace's end drops them.
  auto closing = workspace->get_cancellable();
  dialogs::MessageBox::ask_yes_no_async(
      *message_parent(*workspace),
      Glib::ustring::compose(_("Are you sure to delete all rows from table: %1 ?"), object->get_name()),
      _("Back up your data before you do this."), false, _("Truncate"), "",
      [connection, sql, closing, parent = message_parent(*workspace)](const auto& result) {
        // Only the answer "yes" goes on; a closed dialog or a workspace that has ended in the
        // meantime runs nothing.
        if (dialogs::MessageBox::ask_yes_no_finish(result) != "yes" || closing->is_cancelled()) return;
        connection->run_async<std::int64_t>(
            [connection, sql] {
              return vossa::supports::database::SessionTransaction::execute_committing(*connection, sql);
            },
            [parent](const std::shared_ptr<AsyncResult<std::int64_t>>& done) {
              // Success is silent here: the tree shows the table, not its rows, so it needs no
              // refresh.
              if (done->failed())
                dialogs::MessageBox::error(
                    parent,
                    Glib::ustring::compose(_("Delete object failed: %1"), helpers::error_message(done->error())), "");
            },
            closing);
      });
}

// Confirms and then leaves the deletion to the tree, which works on the row and not on a statement
// built here. Classifier nodes cannot be deleted.
void RepositoryActions::action_delete() {
  auto* workspace = current_workspace();
  auto* tree = workspace ? workspace->get_repository() : nullptr;
  contracts::ide::IRepository::Row row;
  if (!tree || !tree->tree_list_selected(row)) return;
  auto object = contracts::MetaItem::object_of(row);
  if (!object || object->is_a<model::meta::MetaClassify>()) return;
  // The dialog must not keep the row alive: if the tree drops it while the question is open, the
  // handle gives null and nothing is deleted.
  auto weak = helpers::WeakObject<Gtk::TreeListRow>(row);
  dialogs::MessageBox::ask_yes_no_async(
      *message_parent(*workspace), Glib::ustring::compose(_("Are you sure to delete %1 ?"), object->get_name()),
      _("Back up your data before you do this."), false, _("Delete"), "", [this, weak](const auto& result) {
        if (dialogs::MessageBox::ask_yes_no_finish(result) != "yes") return;
        auto row = weak.get();
        // The workspace and its tree are looked up again, because the ones found before the
        // question may no longer be current.
        auto* workspace = current_workspace();
        auto* tree = workspace ? workspace->get_repository() : nullptr;
        if (tree && row) tree->tree_list_delete(row);
      });
}

void RepositoryActions::action_detach() {
  bool classifier = false;
  auto object = selected_object(classifier);
  if (!object || classifier) return;
  auto* workspace = current_workspace();
  auto connection = workspace->get_connection();
  if (!connection || !connection->statement()) return;
  std::string sql = connection->statement()->drop_object(object->character(), object->get_database(),
                                                         object->get_schema(), object->get_name(), object->get_name());
  // Taken before the question so that the answer can tell whether the workspace has closed without
  // touching the workspace.
  auto closing = workspace->get_cancellable();
  dialogs::MessageBox::ask_yes_no_async(
      *message_parent(*workspace), _("Are you sure to detach selected database?"), "", false, _("Detach"), "",
      [connection, sql, closing, workspace, parent = message_parent(*workspace)](const auto& result) {
        if (dialogs::MessageBox::ask_yes_no_finish(result) != "yes" || closing->is_cancelled()) return;
        connection->run_async<std::int64_t>(
            [connection, sql] {
              return vossa::supports::database::SessionTransaction::execute_committing(*connection, sql);
            },
            [workspace, parent](const std::shared_ptr<AsyncResult<std::int64_t>>& done) {
              if (done->failed())
                dialogs::MessageBox::error(
                    parent,
                    Glib::ustring::compose(_("Detach database failed: %1"), helpers::error_message(done->error())), "");
              else if (auto* tree = workspace->get_repository()) tree->tree_list_refresh(nullptr);
            },
            closing);
      });
}

// The full name joins schema and name with a dot and adds no quoting: table "orders" in schema
// "shop" gives "shop.orders", the short form "orders". The text goes to the clipboard of the
// widget that would carry a message.
void RepositoryActions::action_copy_name(bool full) {
  bool classifier = false;
  auto object = selected_object(classifier);
  if (!object) return;
  auto* workspace = current_workspace();
  std::string text = full ? object->get_schema() + "." + object->get_name() : object->get_name();
  message_parent(*workspace)->get_clipboard()->set_text(text);
}

// Walks from the workspace's frame 2 to its visible panel and that panel's child, with a null
// check at each step. The C widget is wrapped to reach its C++ object, and any child other than a
// file pane gives null and a critical message in the log.
panes::FilePane* RepositoryActions::visible_file_pane() const {
  auto* workspace = current_workspace();
  PanelFrame* frame = workspace ? workspace->get_frame(2) : nullptr;
  PanelWidget* widget = frame ? panel_frame_get_visible_child(frame) : nullptr;
  GtkWidget* child = widget ? panel_widget_get_child(widget) : nullptr;
  auto* pane = child ? dynamic_cast<panes::FilePane*>(Glib::wrap(child)) : nullptr;
  g_return_val_if_fail(pane != nullptr, nullptr);
  return pane;
}

void RepositoryActions::action_file_delete() {
  auto* pane = visible_file_pane();
  if (!pane) return;
  std::string path = pane->selected_path();
  // An empty path means no file is selected; there is also no confirmation step in this command.
  if (path.empty()) return;
  try {
    // The file is removed directly, not moved to the trash, and a failure is shown with the
    // system's own reason.
    Gio::File::create_for_path(path)->remove();
  } catch (const Glib::Error& error) {
    dialogs::MessageBox::error(message_parent(*current_workspace()), _("Failed to delete file"), error.what());
  }
}

// Opens the selected file in the model or query page. A tree object must be selected as well,
// because the page takes its database and schema from it; folders are left alone.
void RepositoryActions::action_file_open() {
  auto* pane = visible_file_pane();
  bool classifier = false;
  auto object = selected_object(classifier);
  if (!pane || !object || pane->selected_is_folder()) return;
  std::string path = pane->selected_path();
  if (path.empty()) return;
  std::string name = Glib::path_get_basename(path);
  // The ending alone decides, and its case counts: "a.ydm" opens as a model, "a.sql" or "a.YDM" as
  // a query.
  const bool model = g_str_has_suffix(name.c_str(), ".ydm");
  // The page binds itself to the file (its extend) when it loads.
  auto* workspace = current_workspace();
  const auto* type = workspace ? workspace->get_page_type(model ? "ModelView" : "QueryView") : nullptr;
  if (!type) {
    LoggingService::warning(nullptr, "Page type is not registered: %s", model ? "ModelView" : "QueryView");
    return;
  }
  // The file name serves as title and object name, and the full path goes along so that two files
  // of the same name in different folders can be told apart.
  workspace->build_page(*type, name, model ? "orvandel-file-model" : "orvandel-file-sql", object->get_database(),
                        object->get_schema(), name, path, false, false);
}

// Lets the user pick another folder for the visible pane. The pane's name decides between the
// query and the model wording and default folder.
void RepositoryActions::action_file_location() {
  auto* pane = visible_file_pane();
  auto* workspace = current_workspace();
  if (!pane || !workspace) return;
  const bool query = pane->get_name() == "query";
  // From the folder the pane lists, which is where the pages save.
  std::string folder = pane->get_location().empty()
                           ? Glib::build_filename(workspace->get_folder(), query ? "Script" : "Model")
                           : pane->get_location();
  // The picker starts in this folder, so it is created first if needed. Only the last level is
  // made: if its parent is missing too, the call fails and the command ends with a log entry.
  if (!Glib::file_test(folder, Glib::FileTest::IS_DIR)) {
    try {
      Gio::File::create_for_path(folder)->make_directory();
    } catch (const Glib::Error& error) {
      LoggingService::warning(nullptr, "Failed to relocate user folder: %s", error.what());
      return;
    }
  }
  const helpers::FilePicker::Request request(
      helpers::FilePicker::Mode::SELECT_FOLDER,
      query ? _("Locate query file folder...") : _("Locate model file folder..."), _("Choose"), {}, folder);
  // The pane belongs to its widget tree, so the temporary pointer gets an empty deleter and
  // releases no reference that was never taken. The weak handle made from it lets the answer find
  // out whether the pane still exists.
  auto weak = helpers::WeakObject<Gtk::Widget>(Glib::RefPtr<Gtk::Widget>(pane, [](Gtk::Widget*) {}));
  helpers::FilePicker::open(helpers::ActionHelper::main_window(), request,
                            [weak](const helpers::FilePicker::Answer& answer) {
                              auto widget = weak.get();
                              auto* pane = widget ? dynamic_cast<panes::FilePane*>(widget.get()) : nullptr;
                              // A pane that has gone, or a dialog closed without a choice, leaves
                              // the listing as it was.
                              if (pane && answer.outcome == helpers::FilePicker::Outcome::CHOSEN)
                                pane->initialize(answer.file->get_path());
                            });
}

}  // namespace orvandel::interface::actions
