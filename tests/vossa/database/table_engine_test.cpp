// The tables a stored view definition reads, found by the names after FROM and JOIN: not its column
// names, aliases or the texts of its literals.
#include "vossa/supports/database/table_engine.hpp"

#include <gtest/gtest.h>

namespace table_engine_test {
namespace {

using orvandel::vossa::supports::database::TableEngine;
using Names = std::vector<std::pair<std::string, std::string>>;

TEST(TableEngine, AViewReadsTheTablesNamedAfterFromAndJoin) {
  const struct {
    const char* definition;
    Names tables;
  } cases[] = {
      {"select `d`.`t`.`id` AS `id`,`d`.`t`.`a` AS `a` from `d`.`t`", {{"d", "t"}}},
      {"select `x`.`id` AS `id` from (`d`.`t` `x` join `e`.`u` `y` on(`x`.`id` = `y`.`id`))", {{"d", "t"}, {"e", "u"}}},
      {"select `a`.`id` AS `id` from (`d`.`t` `a` left join `d`.`t` `b` on(1)) where `a`.`id` in "
       "(select `d`.`w`.`id` from `d`.`w`)",
       {{"d", "t"}, {"d", "w"}}},
      // A name without its schema is the view's; a doubled backquote is one.
      {"select 1 AS `1` from `we``ird`", {{"s", "we`ird"}}},
      // Literals and column names say nothing, whatever they hold.
      {"select 'from `d`.`x`' AS `s`,`from`.`join` AS `j` from `d`.`t` `from`", {{"d", "t"}}},
      {"select 1 AS `1`", {}},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.definition);
    EXPECT_EQ(TableEngine::tables_of(example.definition, "s"), example.tables);
  }
}

}  // namespace
}  // namespace table_engine_test
