/*
 * Each copy command takes one path: copy_source collects the selection, RowCopier makes a text of
 * it, and clipboard_update puts the text on the clipboard. The SQL commands pass true to
 * copy_source, because a statement needs the table's real rows and columns even when the grid is
 * turned; the others pass false.
 */
#include "interface/datagrid/icopyable.hpp"

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>

#include "vossa/contracts/database/ibuildable.hpp"

namespace orvandel::interface::datagrid {

using vossa::contracts::database::SqlAction;

void ICopyable::clipboard_update(const std::string& text) {
  // A copy that yields no text leaves what the clipboard already holds.
  if (text.empty()) return;
  auto display = Gdk::Display::get_default();
  // There is no default display when none was opened; a critical message is then logged and
  // nothing is copied.
  g_return_if_fail(display);
  display->get_clipboard()->set_text(text);
}

void ICopyable::rows_copy_as_sql_insert(const vossa::contracts::database::IBuildable& builder,
                                        const std::string& schema, const std::string& object) {
  clipboard_update(RowCopier::as_sql(copy_source(true), builder, schema, object, SqlAction::INSERT));
}

void ICopyable::rows_copy_as_sql_update(const vossa::contracts::database::IBuildable& builder,
                                        const std::string& schema, const std::string& object) {
  clipboard_update(RowCopier::as_sql(copy_source(true), builder, schema, object, SqlAction::UPDATE));
}

void ICopyable::rows_copy_as_sql_delete(const vossa::contracts::database::IBuildable& builder,
                                        const std::string& schema, const std::string& object) {
  clipboard_update(RowCopier::as_sql(copy_source(true), builder, schema, object, SqlAction::DELETE));
}

void ICopyable::rows_copy_as_dsv(const std::string& delimiter, DataAction action) {
  clipboard_update(RowCopier::as_dsv(copy_source(false), delimiter, action));
}

void ICopyable::rows_copy_as_code(CodeLanguage language) {
  clipboard_update(RowCopier::as_code(copy_source(false), language));
}

void ICopyable::rows_copy_as_table() { clipboard_update(RowCopier::as_table(copy_source(false))); }

}  // namespace orvandel::interface::datagrid
