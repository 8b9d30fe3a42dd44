/*
 * Checks the symbol tables of IOperations and the menus built from them. targets() flattens a menu
 * into the list of symbols its items send, which is then compared with the expected symbols, order
 * included. The menus are plain Gio models, so no widget is made here.
 */
#include "interface/builder/ioperations.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace orvandel::interface::builder::ioperations_test {
namespace {

// Adds nothing; it gives the tests an object to call the menu builders on.
class Vocabulary : public IOperations {};

// The target of each item of `menu`, sections and submenus walked in order.
void targets(const Glib::RefPtr<Gio::MenuModel>& menu, std::vector<std::string>& out) {
  for (int i = 0; i < menu->get_n_items(); ++i) {
    // An item may be a section, a submenu or a plain entry; a link it lacks comes back null and is
    // skipped.
    for (auto link : {Gio::MenuModel::Link::SECTION, Gio::MenuModel::Link::SUBMENU})
      if (auto inner = menu->get_item_link(i, link)) targets(inner, out);
    // An item with no target, or with one that is no string, yields a null variant, which must be
    // ruled out before the cast.
    auto target = menu->get_item_attribute(i, Gio::MenuModel::Attribute::TARGET, Glib::VariantType("s"));
    if (target.gobj()) out.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(target).get());
  }
}

TEST(IOperations, OperatorMenuOffersEverySymbolInItsSections) {
  Vocabulary vocabulary;
  auto menu = vocabulary.build_menu_operations("builder.apply-inner");
  ASSERT_EQ(menu->get_n_items(), 5);
  std::vector<std::string> all;
  targets(menu, all);
  EXPECT_EQ(all,
            std::vector<std::string>(IOperations::OPERATIONS_SYMBOL.begin(), IOperations::OPERATIONS_SYMBOL.end()));
  // "String" and "Multiple" are submenus of sections of their own.
  auto strings = menu->get_item_link(2, Gio::MenuModel::Link::SECTION);
  ASSERT_TRUE(strings);
  EXPECT_TRUE(strings->get_item_link(0, Gio::MenuModel::Link::SUBMENU));

  const auto labels = IOperations::operations_label();
  ASSERT_EQ(labels.size(), 23u);
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 6),
            (std::vector<std::string>{"=", "!=", "<", "<=", ">", ">="}));
  EXPECT_EQ(labels.back(), "Customize");
  // Only the four tests of nothing take no value.
  std::vector<std::string> valueless;
  for (std::size_t i = 0; i < IOperations::N_OPERATIONS; ++i)
    if (!IOperations::OPERATIONS_WIDGET[i]) valueless.push_back(IOperations::OPERATIONS_SYMBOL[i]);
  EXPECT_EQ(valueless, (std::vector<std::string>{"NULL", "!NULL", "EMPTY", "!EMPTY"}));
}

TEST(IOperations, FlatMenusPairLabelsWithTargets) {
  Vocabulary vocabulary;
  // Labels and symbols pair up by index, so both lists need the same length and order.
  auto menu = vocabulary.build_menu_model("builder.apply-method", IOperations::methods_label(),
                                          {IOperations::METHODS_SYMBOL.begin(), IOperations::METHODS_SYMBOL.end()});
  std::vector<std::string> all;
  targets(menu, all);
  EXPECT_EQ(all, (std::vector<std::string>{"NONE", "ASC", "DESC"}));
  // MySQL and MariaDB have no full outer join; the outer joins are written with ON.
  const auto joins = std::vector<std::string>(IOperations::JOINS_SYMBOL.begin(), IOperations::JOINS_SYMBOL.end());
  EXPECT_EQ(joins, (std::vector<std::string>{",", "INNER JOIN", "LEFT JOIN", "RIGHT JOIN", "CROSS JOIN"}));
  // The index counts from 0. An unknown symbol gives -1, so the result must be checked before it
  // is used as an index.
  EXPECT_EQ(IOperations::find_symbol(IOperations::JOINS_SYMBOL, "RIGHT JOIN"), 3);
  EXPECT_EQ(IOperations::find_symbol(IOperations::JOINS_SYMBOL, "NATURAL FULL OUTER JOIN"), -1);
}

}  // namespace
}  // namespace orvandel::interface::builder::ioperations_test
