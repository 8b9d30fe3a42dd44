/*
 * Maps a kind of database object to the fixed description of its editor page, through a switch
 * over one set of static entries.
 */
#include "interface/objects/editors/editor_pages.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::objects {

const EditorPage* EditorPage::of(model::meta::DbObject kind) {
  using model::meta::DbObject;
  // Static, so the returned pointers stay valid for the whole run and are not the caller's to
  // free. N_() only marks the titles for translation.
  static const EditorPage database{"DatabaseView", N_("New database"), "orvandel-object-database"},
      external{"ExternalView", N_("New loadable function"), "orvandel-object-external"},
      function{"FunctionView", N_("New function"), "orvandel-object-function"},
      index{"IndexView", N_("New index"), "orvandel-object-index"},
      procedure{"ProcedureView", N_("New procedure"), "orvandel-object-procedure"},
      role{"RoleView", N_("New role"), "orvandel-object-role"},
      table{"TableView", N_("New table"), "orvandel-object-table"},
      trigger{"TriggerView", N_("New trigger"), "orvandel-object-trigger"},
      user{"UserView", N_("New user"), "orvandel-object-user"},
      view{"StandardView", N_("New view"), "orvandel-object-view"};
  switch (kind) {
    case DbObject::DATABASE: return &database;
    case DbObject::EXTERNAL: return &external;
    case DbObject::FUNCTION:
    // ROUTINE shares the entry above, while PROCEDURE has its own: ROUTINE gives "FunctionView",
    // PROCEDURE "ProcedureView".
    case DbObject::ROUTINE: return &function;
    case DbObject::INDEX: return &index;
    case DbObject::PROCEDURE: return &procedure;
    case DbObject::ROLE: return &role;
    case DbObject::TABLE: return &table;
    case DbObject::TRIGGER: return &trigger;
    case DbObject::USER: return &user;
    case DbObject::VIEW: return &view;
    // Kinds added to the enum later land here too, so a new one needs its own case to open an
    // editor.
    default: return nullptr;
  }
}

}  // namespace orvandel::interface::objects
