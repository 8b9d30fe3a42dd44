#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <glibmm/refptr.h>

namespace orvandel::interface::builder {

// The three vocabularies of the query builder: the condition operators of WHERE and HAVING rows,
// the joins between FROM entities and the sort methods of ORDER BY items. A symbol is what travels
// into the SQL text and into menu actions; its label is what buttons and menu items show. Every
// class that offers one of them builds its menus here, so that all of them read alike.
class IOperations {
public:
  static constexpr std::size_t N_OPERATIONS = 23;
  static constexpr std::size_t N_JOINS = 5;
  static constexpr std::size_t N_METHODS = 3;

  static const std::array<const char*, N_OPERATIONS> OPERATIONS_SYMBOL;
  // 1 when the operator takes a value typed by the user, 0 when it takes none.
  static const std::array<std::int32_t, N_OPERATIONS> OPERATIONS_WIDGET;
  // The labels before translation.
  static const std::array<const char*, N_OPERATIONS> OPERATIONS_LABEL;
  // Left and right joins are the outer joins with ON; MySQL and MariaDB have no full outer join.
  static const std::array<const char*, N_JOINS> JOINS_SYMBOL;
  static const std::array<const char*, N_JOINS> JOINS_LABEL;
  static const std::array<const char*, N_METHODS> METHODS_SYMBOL;
  static const std::array<const char*, N_METHODS> METHODS_LABEL;

  virtual ~IOperations() = default;

  // The labels as shown, in symbol order. The six comparisons are their own symbols and are not
  // translated.
  static std::vector<std::string> operations_label();
  static std::vector<std::string> joins_label();
  static std::vector<std::string> methods_label();
  // The position of `symbol` in `symbols`, or -1.
  template <std::size_t N>
  static int find_symbol(const std::array<const char*, N>& symbols, const std::string& symbol) {
    for (std::size_t i = 0; i < N; ++i)
      if (symbol == symbols[i]) return static_cast<int>(i);
    return -1;
  }

  // The operator menu: comparisons | null tests | "String" submenu (pairs of an operator and its
  // negation) | "Multiple" submenu (between, in list) | "Customize". Each item activates `action`
  // with its symbol as the target.
  virtual Glib::RefPtr<Gio::Menu> build_menu_operations(const std::string& action);
  // A flat menu of one item per label, each activating `action` with the target of the same index.
  virtual Glib::RefPtr<Gio::Menu> build_menu_model(const std::string& action, const std::vector<std::string>& labels,
                                                   const std::vector<std::string>& targets);
};

}  // namespace orvandel::interface::builder
