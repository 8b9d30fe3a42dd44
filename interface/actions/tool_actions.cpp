#include "interface/actions/tool_actions.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/actions/core/worksheet_target.hpp"
#include "interface/contracts/ide/irepository.hpp"
#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/dialogs/documents_dialog.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/dumper/dumper.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/storages/Export/export_assistant.hpp"
#include "interface/storages/Import/import_assistant.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_object.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions {

namespace {

using model::meta::DbObject;

// Opens a page of a registered kind in the workspace.
void open_page(contracts::ide::IWorkspace& workspace, const char* kind, const std::string& title,
               const std::string& icon, const std::string& database, const std::string& schema,
               const std::string& object) {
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
  if (kind == DbObject::DATABASE || kind == DbObject::SCHEMA) {
    // A MySQL database is its one schema.
    context.database = kind == DbObject::DATABASE ? object->get_name() : object->get_database();
    context.schema = object->get_name();
    return context;
  }
  context.database = object->get_database();
  context.schema = object->get_schema();
  // A group node ("Tables") names no object of its own.
  if (!object->is_a<model::meta::MetaClassify>()) context.name = object->get_name();
  return context;
}

ToolActions::Context ToolActions::work_context() const {
  auto context = selected_context();
  auto* workspace = current_workspace();
  if (context.selected || !workspace) return context;
  // Nothing chosen in the tree (hidden, or never clicked): the database the workspace shows.
  const auto place = core::work_place(*workspace);
  context.database = place.database;
  context.schema = place.schema.empty() ? place.database : place.schema;
  context.selected = !context.database.empty();
  if (!context.selected)
    if (auto* widget = dynamic_cast<Gtk::Widget*>(workspace))
      dialogs::MessageBox::warning(*widget, _("No database chosen"), _("Select a database in the object tree first."));
  return context;
}

Gtk::Window* ToolActions::parent_window() const {
  auto* workbench = current_workbench();
  return workbench ? workbench->get_window() : nullptr;
}

template <class Wizard> void ToolActions::open_wizard() {
  auto* workspace = current_workspace();
  auto connection = workspace ? workspace->get_connection() : nullptr;
  if (!connection) return;
  const auto context = selected_context();
  helpers::present_owned(Wizard::create(connection, context.database, context.schema, context.name).release(),
                         parent_window());
}

void ToolActions::action_import() { open_wizard<storages::import::ImportAssistant>(); }

void ToolActions::action_export() { open_wizard<storages::export_::ExportAssistant>(); }

void ToolActions::action_history() {
  auto* workspace = current_workspace();
  if (!workspace || !workspace->get_connection()) return;
  open_page(*workspace, "HistoryView", _("History logs"), "orvandel-feature-history", "Unknown", "Unknown", "Unknown");
}

void ToolActions::action_document() {
  auto* workspace = current_workspace();
  // The database selected in the tree is the one to describe.
  dialogs::DocumentsDialog::open(workspace ? workspace->get_connection() : nullptr, parent_window(),
                                 selected_context().database);
}

void ToolActions::action_diagram() {
  auto* workspace = current_workspace();
  if (!workspace || !workspace->get_connection()) return;
  const auto context = work_context();
  if (!context.selected) return;
  open_page(*workspace, "ModelView", _("Model"), "orvandel-file-model", context.database, context.schema, context.name);
}

void ToolActions::action_dumper() {
  auto* workspace = current_workspace();
  auto connection = workspace ? workspace->get_connection() : nullptr;
  if (!connection) return;
  const auto context = work_context();
  if (!context.selected) return;
  dumper::Dumper::open(connection, context.database, context.schema, context.name, parent_window());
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
