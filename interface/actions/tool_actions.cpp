/*
 * Starts the import, export, dump, document, diagram, history and transfer tools from the main
 * window. Most commands first work out a Context: the tree's selection comes first, then the page
 * in front, then the workspace's own database. Export, diagram and dumper go through
 * with_work_context, which can also ask the user for a database and so may run its callback long
 * after the command returned. For that reason the callbacks fetch the workspace and connection
 * again when they run. The transfer and synchronisation commands pass just a mode and the parent
 * window.
 */
#include "interface/actions/tool_actions.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/actions/core/worksheet_target.hpp"
#include "interface/contracts/ide/irepository.hpp"
#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/dialogs/documents_dialog.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/dumper/dumper.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/storages/Export/export_assistant.hpp"
#include "interface/storages/Import/import_assistant.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions {

namespace {

using model::meta::DbObject;

// Opens a page of a registered kind in the workspace.
void open_page(contracts::ide::IWorkspace& workspace, const char* kind, const std::string& title,
               const std::string& icon, const std::string& database, const std::string& schema,
               const std::string& object) {
  // Page kinds are looked up by name at run time, so a kind nobody registered leaves a warning in
  // the log and opens nothing.
  const auto* type = workspace.get_page_type(kind);
  if (!type) {
    vossa::foundation::LoggingService::warning(nullptr, "Page type is not registered: %s", kind);
    return;
  }
  workspace.build_page(*type, title, icon, database, schema, object, "", false, false);
}

}  // namespace

ToolActions::ToolActions() {
  m_name = "tools";
  m_title = _("Tools view");
  m_description = _("Tools view actions");
  add("import", [this] { action_import(); });
  add("export", [this] { action_export(); });
  add("history", [this] { action_history(); });
  add("document", [this] { action_document(); });
  add("diagram", [this] { action_diagram(); });
  add("dumper", [this] { action_dumper(); });
  add("transfer", [this] { action_transfer(); });
  add("sync-data", [this] { action_sync_data(); });
  add("sync-structure", [this] { action_sync_structure(); });
}

// Early returns leave `selected` false with all names empty, which is how work_context knows to
// look further.
ToolActions::Context ToolActions::selected_context() const {
  Context context;
  auto* workspace = current_workspace();
  auto* tree = workspace ? workspace->get_repository() : nullptr;
  contracts::ide::IRepository::Row row;
  if (!tree || !tree->tree_list_selected(row)) return context;
  auto object = contracts::MetaItem::object_of(row);
  if (!object) return context;
  context.selected = true;
  const auto kind = object->character();
  // A selected database or schema fills the place but leaves `name` empty, since the tool is to
  // work on the whole of it. Schema "app" in database "shop" gives shop/app, while database "shop"
  // gives shop/shop.
  if (kind == DbObject::DATABASE || kind == DbObject::SCHEMA) {
    // A MySQL database is its one schema.
    context.database = kind == DbObject::DATABASE ? object->get_name() : object->get_database();
    context.schema = object->get_name();
    return context;
  }
  context.database = object->get_database();
  // Table "orders" gives its database, its schema and the name "orders"; the group node above it
  // gives the same place with an empty name.
  context.schema = object->get_schema();
  // A group node ("Tables") names no object of its own.
  if (!object->is_a<model::meta::MetaClassify>()) context.name = object->get_name();
  return context;
}

// The fallbacks set a database and schema but no object name, so a tool started without a tree
// selection works on the whole schema.
ToolActions::Context ToolActions::work_context() const {
  auto context = selected_context();
  auto* workspace = current_workspace();
  if (context.selected || !workspace) return context;
  // Nothing chosen in the tree (hidden, or never clicked): the page in front, when it works in a
  // database the tree lists (the history names none), else the database the workspace shows.
  auto* tree = workspace->get_repository();
  auto* page = current_worksheet();
  // Without a tree there is nothing to check against, and the page's database is accepted as it
  // is.
  if (page && !page->get_database().empty() &&
      (!tree || tree->tree_list_locate(nullptr, page->get_database(), false))) {
    context.database = page->get_database();
    // An empty schema is replaced by the database name, so a page on "shop" without a schema
    // yields shop/shop, matching what selecting that database in the tree gives.
    context.schema = page->get_schema().empty() ? page->get_database() : page->get_schema();
  } else {
    const auto place = core::work_place(*workspace);
    context.database = place.database;
    context.schema = place.schema.empty() ? place.database : place.schema;
  }
  // The flag here means that a database was found; left false, it makes with_work_context ask.
  context.selected = !context.database.empty();
  return context;
}

// The callback runs before this returns if a context is known, and otherwise later from the
// dialog's answer. It does not run at all if there is no connection, loading fails, the list is
// empty or the user cancels, so callers must not rely on it having run.
void ToolActions::with_work_context(std::function<void(const Context&)> open) {
  const auto context = work_context();
  if (context.selected) {
    open(context);
    return;
  }
  auto* workspace = current_workspace();
  auto connection = workspace ? workspace->get_connection() : nullptr;
  // The workspace is reached through an interface, so a cast is needed to get the widget the
  // dialogs are placed over.
  auto* widget = dynamic_cast<Gtk::Widget*>(workspace);
  if (!connection || !widget) return;
  connection->run_async<std::vector<std::string>>(
      [connection] { return helpers::DataHelper::load_databases(*connection); },
      [widget, open = std::move(open)](
          const std::shared_ptr<vossa::foundation::AsyncResult<std::vector<std::string>>>& result) {
        std::vector<std::string> names;
        try {
          // Taking the result rethrows an error raised while the list was loading, so a failed
          // load and an empty list get different messages.
          names = result->get();
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(*widget, _("Failed to list the databases"), error.what());
          return;
        }
        if (names.empty()) {
          dialogs::MessageBox::warning(*widget, _("No database chosen"), _("The server lists no database to work in."));
          return;
        }
        auto list = Gtk::StringList::create({});
        for (const auto& name : names) list->append(name);
        // The null expression is enough because the drop-down can show a string list's items by
        // itself.
        auto* chooser = Gtk::make_managed<Gtk::DropDown>(list, Glib::RefPtr<Gtk::Expression<Glib::ustring>>());
        // The answer comes while the dialog, and so the chooser, still stands.
        auto* dialog = dialogs::MessageBox::ask_async(
            *widget, _("No database chosen"), _("Nothing selected names a database. Choose the one to work in."),
            {{"cancel", _("_Cancel")}, {"open", _("_Open")}}, "open", "cancel",
            [chooser, open](const dialogs::MessageBox::AnswerResult& answer) {
              // No item can be selected in the list, so the answer "open" counts only together
              // with an item.
              auto item = std::dynamic_pointer_cast<Gtk::StringObject>(chooser->get_selected_item());
              if (dialogs::MessageBox::ask_save_finish(answer) != "open" || !item) return;
              Context chosen;
              chosen.selected = true;
              // Choosing "shop" sets both database and schema to "shop" and leaves `name` empty,
              // the same shape as a database selected in the tree.
              chosen.database = chosen.schema = item->get_string();
              open(chosen);
            });
        // The chooser is a managed widget, so the dialog owns it from here and destroys it along
        // with itself.
        adw_message_dialog_set_extra_child(dialog, GTK_WIDGET(chooser->gobj()));
      },
      workspace->get_cancellable());
}

Gtk::Window* ToolActions::parent_window() const {
  auto* workbench = current_workbench();
  return workbench ? workbench->get_window() : nullptr;
}

template <class Wizard> void ToolActions::open_wizard(const Context& context) {
  auto* workspace = current_workspace();
  auto connection = workspace ? workspace->get_connection() : nullptr;
  if (!connection) return;
  // Ownership of the new wizard leaves the smart pointer here and passes to present_owned, so this
  // method must not touch the wizard afterwards.
  helpers::present_owned(Wizard::create(connection, context.database, context.schema, context.name).release(),
                         parent_window());
}

// The import wizard offers the server's databases itself.
void ToolActions::action_import() { open_wizard<storages::import::ImportAssistant>(work_context()); }

void ToolActions::action_export() {
  with_work_context([this](const Context& context) { open_wizard<storages::export_::ExportAssistant>(context); });
}

void ToolActions::action_history() {
  auto* workspace = current_workspace();
  if (!workspace || !workspace->get_connection()) return;
  // History belongs to the connection and not to a database, hence the placeholder names;
  // work_context skips such a page when the tree lists no database called "Unknown".
  open_page(*workspace, "HistoryView", _("History logs"), "orvandel-feature-history", "Unknown", "Unknown", "Unknown");
}

void ToolActions::action_document() {
  auto* workspace = current_workspace();
  // The dialog offers the server's databases itself.
  dialogs::DocumentsDialog::open(workspace ? workspace->get_connection() : nullptr, parent_window(),
                                 work_context().database);
}

void ToolActions::action_diagram() {
  with_work_context([this](const Context& context) {
    // The workspace is looked up again because a dialog may have come between the command and this
    // call, and the current one may have changed or gone.
    auto* workspace = current_workspace();
    if (!workspace || !workspace->get_connection()) return;
    open_page(*workspace, "ModelView", _("Model"), "orvandel-file-model", context.database, context.schema,
              context.name);
  });
}

void ToolActions::action_dumper() {
  with_work_context([this](const Context& context) {
    auto* workspace = current_workspace();
    auto connection = workspace ? workspace->get_connection() : nullptr;
    if (!connection) return;
    dumper::Dumper::open(connection, context.database, context.schema, context.name, parent_window());
  });
}

void ToolActions::action_transfer() {
  storages::transform::TransformAssistant::open(storages::transform::TransformMode::Transfer, parent_window());
}

void ToolActions::action_sync_data() {
  storages::transform::TransformAssistant::open(storages::transform::TransformMode::SynchronizeData, parent_window());
}

void ToolActions::action_sync_structure() {
  storages::transform::TransformAssistant::open(storages::transform::TransformMode::SynchronizeStructure,
                                                parent_window());
}

}  // namespace orvandel::interface::actions
