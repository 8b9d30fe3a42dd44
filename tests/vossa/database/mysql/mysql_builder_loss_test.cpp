// What a table's ALTER loses for good: each change of a column's type against what it keeps.
#include <functional>

#include <gtest/gtest.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"

namespace mysql_builder_loss_test {
namespace {

using orvandel::model::meta::MetaColumn;
using orvandel::model::meta::MetaTable;
using orvandel::vossa::supports::database::mysql::MySQLBuilder;

// A column as the adapter reads it: its type's name, length and scale.
struct LossType {
  // Either the bare type name, with the size in length and scale, or a name that carries its own
  // size: `DECIMAL(10,2)` in one case below leaves both of those at 0.
  const char* type;
  long long length = 0;
  unsigned scale = 0;
  bool is_unsigned = false;
  // An empty charset means the case gives none, as in the change from varchar to text.
  const char* charset = "";
  // The quoted, comma-separated member list of an enum, such as 'a','b'; empty for the other
  // types.
  const char* members = "";
};

// Writes all six properties each time, so a field left out of a LossType resets the column to 0,
// false or empty instead of keeping what it had. The scale is cut to eight bits, which is ample
// for the values here, 6 at most.
void set_type(MetaColumn& column, const LossType& type) {
  column.set_raw_type(type.type);
  column.set_length(type.length);
  column.set_scale(static_cast<std::uint8_t>(type.scale));
  column.set_is_unsigned(type.is_unsigned);
  column.set_charset(type.charset);
  column.set_enum_values(type.members);
}

// Applies the edit to a clone, so the loaded table still holds the state before it, and returns
// the builder's messages for the difference. Column `c` is added last on purpose: the edits reach
// it through back() and pop_back(), while `id` stays untouched.
std::vector<std::string> losses(const std::function<void(MetaTable&)>& edit) {
  auto loaded = MetaTable::create_with_names("shop", "shop", "t");
  set_type(*loaded->new_column("id", 0), {"int", 11});
  set_type(*loaded->new_column("c", 0), {"decimal", 10, 4});
  // static_pointer_cast checks nothing at run time, so this relies on clone() yielding a
  // MetaTable.
  auto edited = std::static_pointer_cast<MetaTable>(loaded->clone());
  edit(*edited);
  MySQLBuilder builder;
  builder.set_server_version("10.11.6-MariaDB");
  return builder.lossy_changes(*loaded, *edited);
}

struct LossCase {
  // Becomes the last part of the test's name, so it must be unique and use only letters, digits
  // and underscores.
  const char* name;
  LossType before;
  LossType after;
  // True expects exactly one message for the change, false expects none.
  bool lossy;
};

class LossyTypeChange : public ::testing::TestWithParam<LossCase> {};

TEST_P(LossyTypeChange, IsToldWhenAValueCannotBeKept) {
  const auto& c = GetParam();
  auto loaded = MetaTable::create_with_names("shop", "shop", "t");
  auto column = loaded->new_column("c", 0);
  set_type(*column, c.before);
  auto edited = std::static_pointer_cast<MetaTable>(loaded->clone());
  // The clone has a single column, so front() is `c`. Its whole type is replaced, and nothing of
  // the old length, scale or charset carries over.
  set_type(*edited->get_columns().front(), c.after);
  MySQLBuilder builder;
  const auto lost = builder.lossy_changes(*loaded, *edited);
  // The reported message, if there is one, is added to a failure; the empty check is needed
  // because front() on an empty vector is undefined.
  EXPECT_EQ(lost.size(), c.lossy ? 1u : 0u) << (lost.empty() ? std::string() : lost.front());
}

// Sizes sit on either side of a limit. decimal(10,2) has 8 integer digits: decimal(8,2) leaves 6
// and loses, decimal(12,4) still has 8. An int needs up to 10 digits, so decimal(12,2) holds it
// and decimal(6,2), with 4, does not; as text, -2147483648 takes 11 characters, just filling
// varchar(11). 200 utf8mb4 characters can take 800 bytes, which fit text but not the 255 bytes of
// tinytext.
INSTANTIATE_TEST_SUITE_P(
    Types, LossyTypeChange,
    ::testing::Values(
        LossCase{"decimal_scale_narrowed", {"decimal", 10, 4}, {"decimal", 10, 2}, true},
        LossCase{"decimal_integer_digits_narrowed", {"decimal", 10, 2}, {"decimal", 8, 2}, true},
        LossCase{"decimal_widened", {"decimal", 10, 2}, {"decimal", 12, 4}, false},
        LossCase{"decimal_written_with_its_size", {"decimal", 10, 4}, {"DECIMAL(10,2)"}, true},
        LossCase{"datetime_fractions_narrowed", {"datetime", 0, 6}, {"datetime", 0, 3}, true},
        LossCase{"datetime_fractions_widened", {"datetime", 0, 0}, {"datetime", 0, 6}, false},
        LossCase{"datetime_to_date", {"datetime"}, {"date"}, true},
        LossCase{"date_to_datetime", {"date"}, {"datetime"}, false},
        LossCase{"datetime_to_timestamp", {"datetime"}, {"timestamp"}, true},
        LossCase{"varchar_shortened", {"varchar", 20}, {"varchar", 5}, true},
        LossCase{"varchar_lengthened", {"varchar", 20}, {"varchar", 40}, false},
        LossCase{"varchar_to_char_loses_trailing_spaces", {"varchar", 20}, {"char", 20}, true},
        LossCase{"varchar_to_text", {"varchar", 200, 0, false, "utf8mb4"}, {"text"}, false},
        LossCase{"long_varchar_to_tinytext", {"varchar", 200, 0, false, "utf8mb4"}, {"tinytext"}, true},
        LossCase{"text_to_varchar", {"text", 65535}, {"varchar", 1000}, true},
        LossCase{"charset_narrowed", {"varchar", 20, 0, false, "utf8mb4"}, {"varchar", 20, 0, false, "latin1"}, true},
        LossCase{"charset_widened", {"varchar", 20, 0, false, "latin1"}, {"varchar", 20, 0, false, "utf8mb4"}, false},
        LossCase{"int_to_smallint", {"int", 11}, {"smallint", 6}, true},
        LossCase{"int_to_bigint", {"int", 11}, {"bigint", 20}, false},
        LossCase{"int_display_width_only", {"int", 11}, {"int", 5}, false},
        LossCase{"signed_to_unsigned", {"int", 11}, {"int", 10, 0, true}, true},
        LossCase{"unsigned_to_wider_signed", {"int", 10, 0, true}, {"bigint", 20}, false},
        LossCase{"int_to_decimal_with_room", {"int", 11}, {"decimal", 12, 2}, false},
        LossCase{"int_to_decimal_too_small", {"int", 11}, {"decimal", 6, 2}, true},
        LossCase{"bigint_to_double", {"bigint", 20}, {"double"}, true},
        LossCase{"double_to_float", {"double"}, {"float"}, true},
        LossCase{"int_to_varchar_with_room", {"int", 11}, {"varchar", 11}, false},
        LossCase{"number_to_short_text", {"decimal", 10, 2}, {"varchar", 5}, true},
        LossCase{"text_to_int", {"varchar", 20}, {"int", 11}, true},
        LossCase{"enum_member_dropped", {"enum", 0, 0, false, "", "'a','b'"}, {"enum", 0, 0, false, "", "'a'"}, true},
        LossCase{
            "enum_member_added", {"enum", 0, 0, false, "", "'a','b'"}, {"enum", 0, 0, false, "", "'a','b','c'"}, false},
        LossCase{"blob_to_tinyblob", {"blob"}, {"tinyblob"}, true},
        LossCase{"varbinary_to_binary_pads", {"varbinary", 8}, {"binary", 8}, true},
        LossCase{"bit_narrowed", {"bit", 8}, {"bit", 4}, true},
        LossCase{"geometry_to_point", {"geometry"}, {"point"}, true},
        LossCase{"unchanged_json", {"json"}, {"json"}, false}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

// Compares whole messages, so a change to the builder's wording, quoting or type spelling fails
// here, while the cases above only count messages.
TEST(LossyColumnChange, NamesTheColumnsDroppedNarrowedOrMadeNotNull) {
  EXPECT_TRUE(losses([](MetaTable&) {}).empty());
  EXPECT_EQ(losses([](MetaTable& table) { table.get_columns().pop_back(); }),
            (std::vector<std::string>{"column `c` dropped, with its values"}));
  // A column renamed keeps its values; its type is still compared under its first name.
  EXPECT_TRUE(losses([](MetaTable& table) {
                auto& column = *table.get_columns().back();
                // `__name__` holds the name the column was loaded under, which ties `amount` to
                // `c` in the loaded table.
                column.set_attribute("__name__", "c");
                column.set_name("amount");
              }).empty());
  EXPECT_EQ(losses([](MetaTable& table) {
              auto& column = *table.get_columns().back();
              column.set_attribute("__name__", "c");
              column.set_name("amount");
              // Only the scale changes, from 4 to 2, and the message names the column `c`, not
              // `amount`.
              column.set_scale(2);
            }),
            (std::vector<std::string>{"column `c` from DECIMAL(10,4) to DECIMAL(10,2)"}));
  // The type stays the same here, so the message comes from the nullability change alone.
  EXPECT_EQ(losses([](MetaTable& table) { table.get_columns().back()->set_not_null(true); }),
            (std::vector<std::string>{"column `c` made NOT NULL: its NULL values replaced"}));
  // `c` held stored values before the edit; once it is generated, the expression determines them.
  EXPECT_EQ(losses([](MetaTable& table) { table.get_columns().back()->set_expression("`id` * 2"); }),
            (std::vector<std::string>{"column `c` made generated: its values replaced"}));
  // A generated column's values come from its expression again.
  auto loaded = MetaTable::create_with_names("shop", "shop", "t");
  set_type(*loaded->new_column("id", 0), {"int", 11});
  // The expression is already set before the clone, so both tables start with `twice` as a
  // generated column.
  loaded->new_column("twice", 0)->set_expression("`id` * 2");
  auto edited = std::static_pointer_cast<MetaTable>(loaded->clone());
  // The same drop that costs `c` its values above is expected to report nothing for `twice`.
  edited->get_columns().pop_back();
  EXPECT_TRUE(MySQLBuilder().lossy_changes(*loaded, *edited).empty());
}

}  // namespace
}  // namespace mysql_builder_loss_test
