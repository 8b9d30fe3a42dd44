/*
 * Holds the symbols and labels of operators, joins and sort methods and builds menus from them.
 * The tables are tied together by index alone: the same position in each table of a vocabulary
 * describes the same entry. Labels are translated when they are asked for, while the menu targets
 * are the untranslated symbols, so choices mean the same in each language.
 */
#include "interface/builder/ioperations.hpp"

#include <glibmm/i18n.h>
#include <glibmm/variant.h>

namespace orvandel::interface::builder {

// Positions matter beyond this table: 0 to 5 are the comparisons, 6 and 7 the null tests, 8 to 17
// the string tests, 18 to 21 the multiple-value tests and 22 the custom entry.
// build_menu_operations() cuts its sections at these numbers, so inserting or moving an operator
// means changing the other two tables and those ranges as well.
const std::array<const char*, IOperations::N_OPERATIONS> IOperations::OPERATIONS_SYMBOL = {
    "=",      "!=",      "<",        "<=",        ">",      ">=",      "NULL",     "!NULL",
    "EMPTY",  "!EMPTY",  "CONTAINS", "!CONTAINS", "PREFIX", "!PREFIX", "SUFFIX",   "!SUFFIX",
    "REGEXP", "!REGEXP", "BETWEEN",  "!BETWEEN",  "IN",     "!IN",     "CUSTOMIZE"};

// The zeros are at 6 to 9, the null and empty tests. Too few values here would still compile and
// read as 0 at the end, so the count has to be checked by hand when N_OPERATIONS grows.
const std::array<std::int32_t, IOperations::N_OPERATIONS> IOperations::OPERATIONS_WIDGET = {
    1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// N_ only marks a text for the translation catalogue and leaves it as it is; the lookup cannot
// happen here, since static data is set up before the program has chosen its locale.
const std::array<const char*, IOperations::N_OPERATIONS> IOperations::OPERATIONS_LABEL = {"=",
                                                                                          "!=",
                                                                                          "<",
                                                                                          "<=",
                                                                                          ">",
                                                                                          ">=",
                                                                                          N_("is null"),
                                                                                          N_("is not null"),
                                                                                          N_("is empty"),
                                                                                          N_("is not empty"),
                                                                                          N_("contains"),
                                                                                          N_("doesn't contain"),
                                                                                          N_("starts with"),
                                                                                          N_("doesn't start with"),
                                                                                          N_("ends with"),
                                                                                          N_("doesn't end with"),
                                                                                          N_("match pattern"),
                                                                                          N_("doesn't match pattern"),
                                                                                          N_("is between"),
                                                                                          N_("is not between"),
                                                                                          N_("is in list"),
                                                                                          N_("is not in list"),
                                                                                          N_("Customize")};

// The first entry is the join that a new join row in FromView starts with.
const std::array<const char*, IOperations::N_JOINS> IOperations::JOINS_SYMBOL = {",", "INNER JOIN", "LEFT JOIN",
                                                                                 "RIGHT JOIN", "CROSS JOIN"};
const std::array<const char*, IOperations::N_JOINS> IOperations::JOINS_LABEL = {
    N_("Join with comma"), N_("Inner join"), N_("Left join"), N_("Right join"), N_("Cross join")};

// The first entry is the method that a new row in OrderView starts with.
const std::array<const char*, IOperations::N_METHODS> IOperations::METHODS_SYMBOL = {"NONE", "ASC", "DESC"};
const std::array<const char*, IOperations::N_METHODS> IOperations::METHODS_LABEL = {N_("None"), N_("Ascending"),
                                                                                    N_("Descending")};

namespace {

// Looks each label up at call time, so the result is in the language active at that moment. A
// label without a translation comes back unchanged.
template <std::size_t N> std::vector<std::string> translated(const std::array<const char*, N>& labels) {
  std::vector<std::string> result;
  result.reserve(N);
  for (const char* label : labels) result.emplace_back(_(label));
  return result;
}

}  // namespace

std::vector<std::string> IOperations::operations_label() {
  auto labels = translated(OPERATIONS_LABEL);
  // Puts the plain comparison signs back over whatever the lookup returned. The 6 is the number of
  // comparisons at the front of the table and has to follow it.
  for (std::size_t i = 0; i < 6; ++i) labels[i] = OPERATIONS_LABEL[i];
  return labels;
}

std::vector<std::string> IOperations::joins_label() { return translated(JOINS_LABEL); }

std::vector<std::string> IOperations::methods_label() { return translated(METHODS_LABEL); }

// Composes the menu from index ranges of the tables. An empty action name logs a critical message
// and yields null.
Glib::RefPtr<Gio::Menu> IOperations::build_menu_operations(const std::string& action) {
  g_return_val_if_fail(!action.empty(), nullptr);
  const auto labels = operations_label();
  auto item = [&](std::size_t index) {
    auto entry = Gio::MenuItem::create(labels[index], "");
    // The target is a string, so the action named here must take a string parameter; its handler
    // receives a symbol such as "!NULL", not the label.
    entry->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(OPERATIONS_SYMBOL[index]));
    return entry;
  };
  // The range excludes its end: section(6, 8) holds the items 6 and 7, "is null" and "is not
  // null".
  auto section = [&](std::size_t from, std::size_t to) {
    auto menu = Gio::Menu::create();
    for (std::size_t i = from; i < to; ++i) menu->append_item(item(i));
    return menu;
  };
  auto strings = Gio::Menu::create();
  // Each operator beside its negation.
  for (std::size_t i = 8; i < 18; i += 2) strings->append_section(section(i, i + 2));
  auto multiple = Gio::Menu::create();
  multiple->append_section(section(18, 20));
  multiple->append_section(section(20, 22));

  auto menu = Gio::Menu::create();
  menu->append_section(section(0, 6));
  menu->append_section(section(6, 8));
  // The submenu gets a section of its own, which sets it apart from its neighbours in the menu.
  auto string_section = Gio::Menu::create();
  string_section->append_submenu(_("String"), strings);
  menu->append_section(string_section);
  auto multiple_section = Gio::Menu::create();
  multiple_section->append_submenu(_("Multiple"), multiple);
  menu->append_section(multiple_section);
  // The custom entry is the last index, 22; an operator added after it would not appear in the
  // menu until a range covers it.
  menu->append_section(section(22, 23));
  return menu;
}

Glib::RefPtr<Gio::Menu> IOperations::build_menu_model(const std::string& action, const std::vector<std::string>& labels,
                                                      const std::vector<std::string>& targets) {
  g_return_val_if_fail(!action.empty(), nullptr);
  auto menu = Gio::Menu::create();
  // Stops at the shorter of the two lists, so surplus labels or targets are dropped without
  // notice. Callers pass both in the same table order to keep each label with its symbol.
  for (std::size_t i = 0; i < labels.size() && i < targets.size(); ++i) {
    auto entry = Gio::MenuItem::create(labels[i], "");
    entry->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(targets[i]));
    menu->append_item(entry);
  }
  return menu;
}

}  // namespace orvandel::interface::builder
