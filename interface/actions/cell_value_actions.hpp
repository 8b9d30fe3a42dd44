#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glibmm/variant.h>

namespace orvandel::interface::datagrid {
class DataGridView;
}

namespace orvandel::interface::actions {

// The "datagrid" group's commands on one cell, the current cell of its page's grid: copying its value to the clipboard,
// plain or transformed, and writing a new value into it (NULL, empty, the current date and time, a new UUID, or its own
// text transformed).
class CellValueActions {
public:
  using Handler = std::function<void(datagrid::DataGridView*)>;
  using ParameterHandler = std::function<void(datagrid::DataGridView*, const std::string&)>;

  CellValueActions() = delete;

  // The commands without a parameter, by action name.
  static std::vector<std::pair<std::string, Handler>> entries();
  // copy_encrypt and copy_decrypt, which take the cipher name.
  static std::vector<std::pair<std::string, ParameterHandler>> cipher_entries();

  // The same commands on a given grid (null: none), for callers that hold one.
  static void copy(datagrid::DataGridView* grid, const std::string& transform);
  static void rewrite(datagrid::DataGridView* grid, const std::string& transform);
  // `fill` is the action name ("value_null", "value_date", ...).
  static void fill(datagrid::DataGridView* grid, const std::string& fill);
  static void crypt(datagrid::DataGridView* grid, const std::string& cipher, bool encrypt);
};

}  // namespace orvandel::interface::actions
