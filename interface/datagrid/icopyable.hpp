#pragma once

#include <string>

#include <glibmm/refptr.h>

#include "interface/datagrid/row_copier.hpp"

namespace Gtk {
class MultiSelection;
}

namespace orvandel::vossa::contracts::database {
class IBuildable;
}

namespace orvandel::interface::datagrid {

// Puts the selected rows of a grid on the clipboard as SQL, delimited text, code literals or a text
// table. The implementer says what is selected (copy_source); the texts come from RowCopier.
class ICopyable {
public:
  virtual ~ICopyable() = default;

  virtual Glib::RefPtr<Gtk::MultiSelection> get_selection() const = 0;
  // The selected items and their fields; `for_sql` asks for origin rows while transposed.
  virtual CopySource copy_source(bool for_sql) const = 0;
  // Copies the active column's name, after the entity name and "." with `full`.
  virtual void columns_copy_name(bool full) = 0;

  // Puts a non-empty text on the display's clipboard.
  static void clipboard_update(const std::string& text);

  void rows_copy_as_sql_insert(const vossa::contracts::database::IBuildable& builder, const std::string& schema,
                               const std::string& object);
  void rows_copy_as_sql_update(const vossa::contracts::database::IBuildable& builder, const std::string& schema,
                               const std::string& object);
  void rows_copy_as_sql_delete(const vossa::contracts::database::IBuildable& builder, const std::string& schema,
                               const std::string& object);
  void rows_copy_as_dsv(const std::string& delimiter, DataAction action);
  void rows_copy_as_code(CodeLanguage language);
  void rows_copy_as_table();
};

}  // namespace orvandel::interface::datagrid
