/*
 * Maps action names to operations on the object explorer of the current workspace. A handler looks
 * the view up through explorer(), copies the selection into plain strings with picked(), and then
 * either opens pages through open_page() or hands the work to the connection's worker. Worker code
 * sees only those copies; its result comes back to a callback that shows failures and, for
 * deletes, renames and truncates, reloads the list. The page lookup and the SQL setter are shared
 * by all instances of the group, so they have to be set before the commands that rely on them run.
 */
#include "interface/actions/explorer_actions.hpp"

#include <algorithm>

#include <gdkmm/clipboard.h>
#include <giomm/file.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/bitset.h>
#include <gtkmm/window.h>

#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/dialogs/input_dialog.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/path_helper.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/mixin/exploration.hpp"
#include "interface/objects/editors/editor_pages.hpp"
#include "interface/objects/tools/explorer_view.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::interface::actions {

namespace {

using contracts::ide::IWorksheet;
using model::data::RowModel;
using model::meta::DbObject;

// Built on first use, so it does not depend on the order in which static objects are initialised.
// Returned by reference for set_page_types() to assign; while it is empty, open_page() asks the
// workspace's registry.
ExplorerActions::PageTypes& page_types() {
  static ExplorerActions::PageTypes lookup;
  return lookup;
}

// Works like page_types(). An empty function tests false, which sends put_sql() to the page's own
// editor.
ExplorerActions::SqlSetter& sql_setter() {
  static ExplorerActions::SqlSetter setter;
  return setter;
}

// Query pages take SQL into their editor.
void put_sql(IWorksheet& page, const std::string& sql) {
  // The setter takes precedence over the page's type. Without one, a page that is not an
  // IViewExecutable is left as it is.
  if (sql_setter()) sql_setter()(page, sql);
  else if (auto* view = dynamic_cast<contracts::IViewExecutable*>(&page)) view->set_text(sql);
}

// An absent text becomes an empty string, so callers cannot tell the two apart.
std::string text_at(const RowModel& row, std::size_t index) {
  auto text = row.get_text_at(index);
  return text ? std::string(*text) : std::string();
}

// A selected object: its name and the second text of its row (an index's table, a routine's type).
struct Picked {
  std::string name;
  // Handed on by object_delete(), and read by object_edit() and object_source() to tell procedures
  // from functions. object_rename() leaves it empty.
  std::string second;
};

// Takes the first two texts of each selected row by value, so the result stays valid when the list
// is reloaded and can be moved to the worker thread.
std::vector<Picked> picked(const objects::ExplorerView& explorer) {
  std::vector<Picked> objects;
  for (const auto& row : explorer.get_selected_rows()) objects.push_back({text_at(*row, 0), text_at(*row, 1)});
  return objects;
}

// Empty without a connection or server, so that comparing it with a provider name simply fails.
std::string provider_of(const objects::ExplorerView& explorer) {
  auto connection = explorer.get_connection();
  auto server = connection ? connection->get_server() : nullptr;
  return server ? server->get_provider() : std::string();
}

// A typed name without the blanks around it.
std::string trimmed(const std::string& text) {
  // For "  ab \n" the first kept position is 2 and the last is 3, so the length is 3 - 2 + 1 = 2
  // and "ab" remains. Text made of blanks alone returns early, because substr() throws when it
  // starts at npos.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// False as well when there is no connection, since provider_of() is empty then.
bool is_sqlite(const objects::ExplorerView& explorer) { return provider_of(explorer) == "SQLite"; }

using Operation = std::function<void(const mixin::IExploration&, const Picked&)>;

// Runs `operation` on each object on the connection's worker; on the main loop, shows the
// failures under `failure` and reloads the list after any success.
void run_each(objects::ExplorerView& explorer, std::vector<Picked> objects, Operation operation, const char* failure) {
  // With no connection or no objects nothing is started and nothing is shown.
  auto connection = explorer.get_connection();
  if (!connection || objects.empty()) return;
  // Shared, so that the worker's closure keeps it alive after this function has returned.
  auto exploration = std::make_shared<mixin::Exploration>(connection);
  using Outcome = std::pair<int, std::vector<std::string>>;  // successes, failure messages
  // The first function runs on the worker and must not touch the widget, which is why it captures
  // only the exploration, the objects and the operation. The second one runs on the main loop and
  // holds `explorer` by reference, so the view has to exist when it is called.
  connection->run_async<Outcome>(
      [exploration, objects = std::move(objects), operation] {
        Outcome outcome{0, {}};
        // The try block sits inside the loop, so one failure does not stop the rest. Three objects
        // of which the second fails give {2, {message}}: one error dialog, then a reload.
        for (const auto& object : objects) {
          try {
            operation(*exploration, object);
            ++outcome.first;
          } catch (const Glib::Error& error) {
            outcome.second.push_back(error.what());
          } catch (const std::exception& error) {
            outcome.second.push_back(error.what());
          }
        }
        return outcome;
      },
      [&explorer, failure](const auto& result) {
        // The default pair starts with a count of 0. If get() throws, its message becomes the
        // single entry and the list is not reloaded.
        Outcome outcome;
        try {
          outcome = result->get();
        } catch (const std::exception& error) {
          outcome.second.push_back(error.what());
        }
        // `failure` is a message marked with N_(), which does not translate it; the lookup happens
        // here, before %1 is filled in. The callback keeps just the pointer, so callers must pass
        // a string literal.
        for (const auto& message : outcome.second)
          dialogs::MessageBox::error(&explorer, Glib::ustring::compose(_(failure), message), "");
        // Reads the view's state now and not when the command was given, so a user who has moved
        // to another list in the meantime stays there and sees it refreshed.
        if (outcome.first > 0)
          explorer.explore(explorer.get_kind(), explorer.get_database(), explorer.get_schema(),
                           explorer.get_icon_name(), explorer.get_extend());
      },
      explorer.get_cancellable());
}

// The folder a folder dialog starts in: beside the earliest recent file, else the Documents folder.
std::string initial_folder() { return helpers::FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS); }

// Ties an action name to the kind it shows and the icon of that list.
struct KindEntry {
  const char* action;
  DbObject kind;
  const char* icon;
};

// Kinds that need no scope; the constructor registers one action per row. Partition, role and user
// are registered separately because their actions take a parameter.
const KindEntry kind_entries[] = {
    {"aggregate", DbObject::AGGREGATE, "orvandel-object-aggregate"},
    {"assembly", DbObject::ASSEMBLY, "orvandel-object-assembly"},
    {"cast", DbObject::CAST, "orvandel-object-cast"},
    {"check", DbObject::CHECK, "orvandel-object-check"},
    {"conversion", DbObject::CONVERSION, "orvandel-object-conversion"},
    {"database", DbObject::DATABASE, "orvandel-object-database"},
    {"device", DbObject::DEVICE, "orvandel-object-device"},
    {"domain", DbObject::DOMAIN, "orvandel-object-domain"},
    {"endpoint", DbObject::ENDPOINT, "orvandel-object-endpoint"},
    {"event", DbObject::EVENT, "orvandel-object-event"},
    {"server", DbObject::SERVER, "orvandel-object-server"},
    {"function", DbObject::FUNCTION, "orvandel-object-function"},
    {"index", DbObject::INDEX, "orvandel-object-index"},
    {"language", DbObject::LANGUAGE, "orvandel-object-language"},
    {"materialized", DbObject::MATERIALIZED, "orvandel-object-materialized"},
    {"operator", DbObject::OPERATOR, "orvandel-object-operator"},
    {"class", DbObject::CLASS, "orvandel-object-class"},
    {"package", DbObject::PACKAGE, "orvandel-object-package"},
    {"procedure", DbObject::PROCEDURE, "orvandel-object-procedure"},
    {"routine", DbObject::ROUTINE, "orvandel-object-routine"},
    {"rule", DbObject::RULE, "orvandel-object-rule"},
    {"schema", DbObject::SCHEMA, "orvandel-object-schema"},
    {"sequence", DbObject::SEQUENCE, "orvandel-object-sequence"},
    {"statistics", DbObject::STATISTICS, "orvandel-object-statistics"},
    {"synonym", DbObject::SYNONYM, "orvandel-object-synonym"},
    {"type", DbObject::TYPE, "orvandel-object-type"},
    {"table", DbObject::TABLE, "orvandel-object-table"},
    {"tablespace", DbObject::TABLESPACE, "orvandel-object-tablespace"},
    {"trigger", DbObject::TRIGGER, "orvandel-object-trigger"},
    {"external", DbObject::EXTERNAL, "orvandel-object-external"},
    {"view", DbObject::VIEW, "orvandel-object-view"},
};

}  // namespace

ExplorerActions::ExplorerActions() {
  m_name = "explorer";
  m_title = _("Object explorer");
  m_description = _("Object explorer actions");

  add("append", [this] { object_append(); });
  add("append-function", [this] { object_append_routine(true); });
  add("append-procedure", [this] { object_append_routine(false); });
  add("realname", [this] { object_copy_names(false); });
  add("fullname", [this] { object_copy_names(true); });
  add("delete", [this] { object_delete(); });
  add("dump_all", [this] { object_dump(true); });
  add("dump_structure", [this] { object_dump(false); });
  // Attaching database files belongs to file-based providers, which this system does not open.
  add("attach", [] { g_warning("explorer.attach: the connection's provider keeps no database files"); });
  add("detach", [] { g_warning("explorer.detach: the connection's provider keeps no database files"); });
  add("edit", [this] { object_edit(); });
  add("open", [this] { object_open(); });
  add("query", [this] { object_query(); });
  add("refresh", [this] { object_refresh(); });
  add("rename", [this] { object_rename(); });
  // The numbers are the modes of object_select(): 0 selects everything, 1 clears the selection, 2
  // inverts it.
  add("all", [this] { object_select(0); });
  add("none", [this] { object_select(1); });
  add("inverse", [this] { object_select(2); });
  add("source", [this] { object_source(); });
  add("truncate", [this] { object_truncate(); });
  // "s" is the GVariant type of a string. cast_dynamic() throws std::bad_cast for another type, so
  // the declared type and the cast have to change together.
  add_with_parameter("command", "s", [this](const Glib::VariantBase& parameter) {
    auto* view = explorer();
    const auto command = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
    if (view && !command.empty()) view->execute(command);
  });

  for (const auto& entry : kind_entries) add_kind(entry.action, entry.kind, entry.icon);
  // Three kinds take a scope; without a parameter they use their default one.
  add_with_parameter("partition", "s", [this](const Glib::VariantBase& parameter) {
    // The parameter is passed on unchanged as the scope, even when empty.
    switch_kind(DbObject::PARTITION, "orvandel-object-partition_scheme",
                Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get());
  });
  add_with_parameter("role", "s", [this](const Glib::VariantBase& parameter) {
    std::string extend = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
    // An empty parameter lists the server's roles.
    switch_kind(DbObject::ROLE, "orvandel-object-role", extend.empty() ? "server" : extend);
  });
  add_with_parameter("user", "s", [this](const Glib::VariantBase& parameter) {
    std::string extend = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
    // The default has to be filled in before the icon is chosen: an empty parameter becomes
    // "database" and gets the user icon, while "server" gets the login icon.
    if (extend.empty()) extend = "database";
    switch_kind(DbObject::USER, extend == "server" ? "orvandel-object-login" : "orvandel-object-user", extend);
  });
}

// Defined here because the header only forward-declares InputDialog, and unique_ptr needs the
// complete type to delete it.
ExplorerActions::~ExplorerActions() = default;

// Takes effect with the next page opened, in every instance, because open_page() consults the
// lookup on each call.
void ExplorerActions::set_page_types(PageTypes lookup) { page_types() = std::move(lookup); }

void ExplorerActions::set_sql_setter(SqlSetter setter) { sql_setter() = std::move(setter); }

// The closure owns copies of the kind and icon, so the arguments need not outlive this call.
void ExplorerActions::add_kind(const std::string& name, DbObject kind, const std::string& icon) {
  add(name, [this, kind, icon] { switch_kind(kind, icon, ""); });
}

// Looked up on every call and not stored, so commands follow the current workspace. Null, with a
// critical log entry, when there is no workspace or its explorer is not an ExplorerView; callers
// must test the result.
objects::ExplorerView* ExplorerActions::explorer() const {
  auto* workspace = current_workspace();
  auto* view = workspace ? dynamic_cast<objects::ExplorerView*>(workspace->get_explorer()) : nullptr;
  if (!view) g_critical("%s: assertion '%s' failed", "ExplorerActions::explorer", "NULL != explorer");
  return view;
}

// A lookup set with set_page_types() replaces the registry entirely: a type it does not know is
// not searched for in the workspace. Returns null, after a warning, without a workspace or a known
// type, so callers that go on to use the page must test for it.
IWorksheet* ExplorerActions::open_page(const std::string& type, const std::string& title, const std::string& icon,
                                       const std::string& database, const std::string& schema,
                                       const std::string& object, const std::string& extend) const {
  auto* workspace = current_workspace();
  std::optional<contracts::ide::PageType> found;
  if (page_types()) found = page_types()(type);
  else if (const auto* registered = workspace ? workspace->get_page_type(type) : nullptr) found = *registered;
  if (!workspace || !found) {
    g_warning("explorer: no page of type %s to open", type.c_str());
    return nullptr;
  }
  return workspace->build_page(*found, title, icon, database, schema, object, extend, false, false);
}

// Brings the explorer page to the front, then loads the new kind while keeping the current
// database and schema.
void ExplorerActions::switch_kind(DbObject kind, const std::string& icon, const std::string& extend) {
  auto* view = explorer();
  if (!view) return;
  if (auto* workspace = current_workspace()) workspace->show_worksheet(*view);
  // The list loads on the worker and shows its spinner meanwhile: no wait cursor is needed.
  view->explore(kind, view->get_database(), view->get_schema(), icon, extend);
}

void ExplorerActions::object_append() {
  auto* view = explorer();
  if (!view) return;
  const DbObject kind = view->get_kind();
  // A routine list mixes functions and procedures, which have separate editors, so the view has to
  // ask which one is meant.
  if (kind == DbObject::ROUTINE) return view->ask_routine_kind();
  // Kinds without an editor page are ignored, as is a new database on SQLite.
  const auto* editor = objects::EditorPage::of(kind);
  if (!editor || (kind == DbObject::DATABASE && is_sqlite(*view))) return;
  // Roles and users keep the list's scope; a server user is a login.
  const std::string& scope = view->get_extend();
  // `extend` stays empty except for roles and users. The editor's own title and icon are the
  // fallback for scopes not named below.
  std::string title = _(editor->new_title), icon = editor->icon, extend;
  if (kind == DbObject::ROLE) {
    extend = scope;
    title = scope == "application" ? _("New application role")
            : scope == "database"  ? _("New database role")
            : scope == "server"    ? _("New server role")
                                   : title;
  } else if (kind == DbObject::USER) {
    extend = scope;
    if (scope == "server") {
      title = _("New login");
      icon = "orvandel-object-login";
    }
  }
  // The empty object name tells a new object from an existing one, for which object_edit() passes
  // the name.
  open_page(editor->type, title, icon, view->get_database(), view->get_schema(), "", extend);
}

void ExplorerActions::object_append_routine(bool function) {
  auto* view = explorer();
  // Precondition: EditorPage::of() has an entry for both kinds, since the result is used without a
  // test.
  const auto* editor = objects::EditorPage::of(function ? DbObject::FUNCTION : DbObject::PROCEDURE);
  if (view)
    open_page(editor->type, _(editor->new_title), editor->icon, view->get_database(), view->get_schema(), "", "");
}

void ExplorerActions::object_copy_names(bool full) {
  auto* view = explorer();
  if (!view) return;
  auto objects = picked(*view);
  if (objects.empty()) return;
  std::string text;
  // Puts the separator before every name but the first, so the text has no trailing newline. With
  // `full`, schema "s" and rows a and b give "s.a" and "s.b" on two lines.
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (i) text += "\n";
    text += full ? view->get_schema() + "." + objects[i].name : objects[i].name;
  }
  view->get_clipboard()->set_text(text);
}

void ExplorerActions::object_delete() {
  auto* view = explorer();
  if (!view) return;
  auto objects = picked(*view);
  if (objects.empty()) return;
  // Kind, database, schema and objects are all fixed before the question is asked. Switching the
  // list while the dialog is open therefore does not change what gets deleted.
  const DbObject kind = view->get_kind();
  dialogs::MessageBox::ask_yes_no_async(
      *view, _("Are you sure to delete selected items?"), _("Back up your data before you do this."), false,
      _("Delete"), "",
      [view, objects, kind, database = view->get_database(), schema = view->get_schema()](const auto& result) {
        // Any answer other than "yes" leaves the objects alone.
        if (dialogs::MessageBox::ask_yes_no_finish(result) != "yes") return;
        run_each(
            *view, objects,
            [kind, database, schema](const mixin::IExploration& exploration, const Picked& object) {
              // The second text goes along because a name may not be enough: for an index it is
              // the table.
              exploration.object_delete(kind, database, schema, object.name, object.second);
            },
            N_("Delete object failed: %1"));
      });
}

void ExplorerActions::object_truncate() {
  auto* view = explorer();
  if (!view) return;
  auto objects = picked(*view);
  if (objects.empty()) return;
  // Only a list of tables names tables: a database of the same name as a table is not one.
  if (view->get_kind() != DbObject::TABLE) {
    dialogs::MessageBox::error(view, _("Only tables can be emptied."), "");
    return;
  }
  dialogs::MessageBox::ask_yes_no_async(
      *view, _("Are you sure to delete all rows from selected tables?"), _("Back up your data before you do this."),
      false, _("Truncate"), "",
      [view, objects, database = view->get_database(), schema = view->get_schema()](const auto& result) {
        if (dialogs::MessageBox::ask_yes_no_finish(result) != "yes") return;
        run_each(
            *view, objects,
            [database, schema](const mixin::IExploration& exploration, const Picked& object) {
              // The kind was checked before the question, so it is a constant here and does not
              // depend on what the list shows by now.
              exploration.object_truncate(DbObject::TABLE, database, schema, object.name);
            },
            N_("Delete object failed: %1"));
      });
}

void ExplorerActions::object_rename() {
  auto* view = explorer();
  if (!view) return;
  auto objects = picked(*view);
  // Renaming needs a selection; without one this logs a critical message and returns. With several
  // objects selected, only the first is renamed.
  g_return_if_fail(!objects.empty());
  const std::string current = objects.front().name;
  // The member keeps the dialog alive after this method returns. Assigning a new one destroys the
  // dialog of the previous rename.
  m_rename_dialog = std::make_unique<dialogs::InputDialog>();
  m_rename_dialog->initialize(_("Object name"), _("Input new name here"), current);
  m_rename_dialog->set_title(Glib::ustring(_("Rename")) + " - " + _("Orvandel"));
  // The old name, kind, database and schema are captured when the dialog opens, so the rename
  // still addresses the same object if the list changes before the user answers.
  m_rename_dialog->signal_response().connect([view, current, kind = view->get_kind(), database = view->get_database(),
                                              schema = view->get_schema()](const std::string& typed) {
    const std::string text = trimmed(typed);
    // A name of blanks alone is empty after trimming and is refused, with a critical log entry.
    g_return_if_fail(!text.empty());
    run_each(
        *view, {{current, ""}},
        [kind, database, schema, text](const mixin::IExploration& exploration, const Picked& object) {
          exploration.object_rename(kind, database, schema, object.name, text);
        },
        N_("Rename object failed: %1"));
  });
  // The root is null while the view is not in a window; the dialog is then shown without a parent.
  if (auto* window = dynamic_cast<Gtk::Window*>(view->get_root())) m_rename_dialog->set_transient_for(*window);
  m_rename_dialog->present();
}

void ExplorerActions::object_select(int how) {
  auto* view = explorer();
  if (!view) return;
  auto& selection = view->selection;
  if (how == 0) {
    selection->select_all();
  } else if (how == 1) {
    selection->unselect_all();
  } else {
    const guint n = selection->get_n_items();
    auto selected = selection->get_selection(0, n);
    // The inverse of nothing is everything, so this case needs no bitsets.
    if (selected->is_empty()) {
      selection->select_all();
      return;
    }
    auto inverse = Gtk::Bitset::create();
    // Starts from all positions and removes the selected ones: with n = 5 and {1, 3} selected, {0,
    // 2, 4} is left.
    inverse->add_range(0, n);
    inverse->subtract(selected);
    auto mask = Gtk::Bitset::create();
    // The mask names the positions that set_selection() may change. It has to cover all n rows,
    // otherwise the rows selected before would keep their state instead of being cleared.
    mask->add_range(0, n);
    selection->set_selection(inverse, mask);
  }
}

void ExplorerActions::object_refresh() {
  auto* view = explorer();
  if (!view) return;
  // Repeats the last listing with the view's own kind, scope and icon, which makes it load again.
  view->explore(view->get_kind(), view->get_database(), view->get_schema(), view->get_icon_name(), view->get_extend());
}

void ExplorerActions::object_open() {
  auto* view = explorer();
  if (!view) return;
  auto objects = picked(*view);
  const DbObject kind = view->get_kind();
  // Tables and views open one page per selected object. Databases and schemas move the explorer
  // itself one level down and end the loop; other kinds log a warning for each object.
  for (const auto& object : objects) {
    if (kind == DbObject::DATABASE || kind == DbObject::SCHEMA) {
      // Opening a database normally lists its schemas. With MySQL and MariaDB that level is
      // skipped and the tables are listed at once, as they are when a schema is opened.
      const std::string provider = provider_of(*view);
      // The list changes under the selection: one database or schema is opened.
      if (kind == DbObject::DATABASE && provider != "MySQL" && provider != "MariaDB")
        view->explore(DbObject::SCHEMA, view->get_database(), object.name, "orvandel-object-schema", "");
      else view->explore(DbObject::TABLE, view->get_database(), object.name, "orvandel-object-table", "");
      return;
    }
    if (kind == DbObject::TABLE || kind == DbObject::VIEW)
      open_page("ContentView", contracts::ide::IWorkspace::data_page_title(object.name), view->get_icon_name(),
                view->get_database(), view->get_schema(), object.name, "");
    else g_warning("action_object_open: OTHERS");
  }
}

void ExplorerActions::object_edit() {
  auto* view = explorer();
  if (!view) return;
  const std::string icon = view->get_icon_name();
  const std::string& database = view->get_database();
  const std::string& schema = view->get_schema();
  for (const auto& object : picked(*view)) {
    // Set anew for each object, because a routine list resolves each row to a function or a
    // procedure, and that choice must not carry over to the next row.
    DbObject kind = view->get_kind();
    if (kind == DbObject::ROUTINE) kind = object.second == "PROCEDURE" ? DbObject::PROCEDURE : DbObject::FUNCTION;
    const auto* editor = objects::EditorPage::of(kind);
    // An object without an editor is skipped and the rest of the selection is still opened.
    if (!editor) continue;
    // A database page gets the row's own name as database, schema and object, not the list's. For
    // an index "ix" on table "t", the second text is "t", so the page gets object "t" and extend
    // "ix".
    if (kind == DbObject::DATABASE) {
      if (!is_sqlite(*view)) open_page(editor->type, object.name, icon, object.name, object.name, object.name, "");
    } else if (kind == DbObject::INDEX) {
      // An index is edited on its table.
      open_page(editor->type, object.name, icon, database, schema, object.second, object.name);
    } else {
      // Only roles and users depend on the list's scope; other kinds get an empty one.
      const bool scoped = kind == DbObject::ROLE || kind == DbObject::USER;
      open_page(editor->type, object.name, icon, database, schema, object.name, scoped ? view->get_extend() : "");
    }
  }
}

void ExplorerActions::object_query() {
  auto* view = explorer();
  if (!view) return;
  auto connection = view->get_connection();
  if (!connection) return;
  // The container is tested before the setting is requested, so the query also works without
  // registered services; the row limit is then 1000.
  auto settings = vossa::foundation::Services::container() ? helpers::ServiceHelper::setting() : nullptr;
  const int limit = settings && settings->get_datagrid() ? settings->get_datagrid()->get_records_limit() : 1000;
  const DbObject kind = view->get_kind();
  for (const auto& object : picked(*view)) {
    auto* page = open_page("QueryView", Glib::ustring::compose(_("%1 - Query"), object.name), view->get_icon_name(),
                           view->get_database(), view->get_schema(), object.name, "");
    // Starts from the list's schema for each object. A schema row "sales" gives schema "sales" and
    // leaves the table as the placeholder <NAME> for the user to replace; a table row "t" keeps
    // the list's schema and gives table "t".
    std::string schema = view->get_schema();
    std::string table = "<NAME>";
    if (kind == DbObject::DATABASE || kind == DbObject::SCHEMA) schema = object.name;
    else if (kind == DbObject::TABLE || kind == DbObject::VIEW) table = object.name;
    const std::string sql =
        connection->statement()->show_content(view->get_database(), schema, table, "*", "", "", 0, limit);
    // Null when open_page() found no page type, which it has already logged.
    if (page) put_sql(*page, sql);
  }
}

void ExplorerActions::object_source() {
  auto* view = explorer();
  if (!view) return;
  auto connection = view->get_connection();
  if (!connection) return;
  auto objects = picked(*view);
  if (objects.empty()) return;
  using Source = std::pair<std::string, std::string>;  // name, source or failure
  using Sources = std::vector<std::pair<bool, Source>>;
  auto exploration = std::make_shared<mixin::Exploration>(connection);
  connection->run_async<Sources>(
      [exploration, objects, kind = view->get_kind(), database = view->get_database(), schema = view->get_schema()] {
        // The flag tells whether the second string is source text or an error message. Both go
        // into one list, so the results are handled in the order of the selection.
        Sources sources;
        for (const auto& object : objects) {
          DbObject of = kind;
          // The second text of a routine row is its type. The comparison ignores ASCII case, and
          // whatever is not a procedure is fetched as a function.
          if (kind == DbObject::ROUTINE)
            of = g_ascii_strcasecmp(object.second.c_str(), "PROCEDURE") == 0 ? DbObject::PROCEDURE : DbObject::FUNCTION;
          try {
            sources.push_back({true, {object.name, exploration->object_source(of, database, schema, object.name)}});
          } catch (const std::exception& error) {
            sources.push_back({false, {object.name, error.what()}});
          }
        }
        return sources;
      },
      [this, view](const auto& result) {
        // This callback uses the view and this group through plain pointers, so both have to exist
        // when it runs.
        Sources sources;
        try {
          sources = result->get();
        } catch (const std::exception& error) {
          // A failure of the whole run belongs to no single object, hence the empty name; only the
          // message is displayed.
          sources.push_back({false, {"", error.what()}});
        }
        for (const auto& [ok, source] : sources) {
          if (!ok) {
            dialogs::MessageBox::error(
                view, Glib::ustring::compose(_("Fetch object's source failed: %1"), source.second), "");
            continue;
          }
          // An object with no source text gets neither a page nor a message.
          if (source.second.empty()) continue;
          auto* page =
              open_page("QueryView", Glib::ustring::compose(_("%1 - Source"), source.first), view->get_icon_name(),
                        view->get_database(), view->get_schema(), source.first, view->get_extend());
          if (page) put_sql(*page, source.second);
        }
      },
      view->get_cancellable());
}

void ExplorerActions::object_dump(bool with_data) {
  auto* view = explorer();
  if (!view) return;
  std::vector<std::string> names;
  // Only the names are kept; a dump does not use the second text.
  for (const auto& object : picked(*view)) names.push_back(object.name);
  if (names.empty()) return;
  helpers::FilePicker::Request request(helpers::FilePicker::Mode::SELECT_FOLDER, _("Open folder"), _("Select folder"),
                                       {}, initial_folder());
  helpers::FilePicker::open(view, request, [view, names, with_data](const helpers::FilePicker::Answer& answer) {
    if (answer.outcome == helpers::FilePicker::Outcome::FAILED)
      g_warning("Failed to open the folder: %s", answer.message.c_str());
    // Cancelling ends here silently, while a failure has been logged just above.
    if (answer.outcome != helpers::FilePicker::Outcome::CHOSEN) return;
    helpers::FilePicker::add_recent(answer.file);
    dump_to_folder(*view, answer.file->get_path(), names, with_data, [view](std::vector<std::string> failures) {
      for (const auto& message : failures)
        dialogs::MessageBox::error(view, Glib::ustring::compose(_("Failed to dump schema: %1"), message), "");
    });
  });
}

std::string ExplorerActions::dump_file_name(const std::string& name) {
  // The name is made safe before the extension is added. Object names can contain path separators,
  // which Glib::build_filename() would otherwise take for subfolders.
  return helpers::PathHelper::safe_component(name) + ".sql";
}

void ExplorerActions::dump_to_folder(objects::ExplorerView& explorer, const std::string& folder,
                                     const std::vector<std::string>& names, bool with_data,
                                     std::function<void(std::vector<std::string>)> done) {
  auto connection = explorer.get_connection();
  // Without a connection this returns without calling `done`.
  if (!connection) return;
  auto exploration = std::make_shared<mixin::Exploration>(connection);
  // The worker runs after this function has returned, so the reference parameters are captured as
  // copies, and the view's kind and scope are read here and not on the worker.
  connection->run_async<std::vector<std::string>>(
      [exploration, folder, names, with_data, kind = explorer.get_kind(), database = explorer.get_database(),
       schema = explorer.get_schema()] {
        std::vector<std::string> failures;
        // A failure costs one file only: with a, b and c, of which b fails, a and c are still
        // written and `done` receives one message.
        for (const auto& name : names) {
          try {
            exploration->object_dump_to_file(Glib::build_filename(folder, dump_file_name(name)), kind, database, schema,
                                             name, with_data);
          } catch (const std::exception& error) {
            failures.push_back(error.what());
          }
        }
        return failures;
      },
      [done](const auto& result) {
        std::vector<std::string> failures;
        try {
          failures = result->get();
        } catch (const std::exception& error) {
          // An error that ended the whole run is reported through the same list as those of single
          // files.
          failures.push_back(error.what());
        }
        // Called after success too, with an empty list. An empty `done` is allowed.
        if (done) done(std::move(failures));
      },
      explorer.get_cancellable());
}

}  // namespace orvandel::interface::actions
