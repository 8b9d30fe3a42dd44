/*
 * Checks how two key values are compared and which comparison a pair of column types gets. The
 * first test runs pairs of values through compare_key in both directions and looks only at the
 * sign of the result; the second asks key_order about pairs of column types. No server takes part:
 * the order expected of it is written into the cases.
 */
#include "vossa/transform/key_order.hpp"

#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace key_order_test {
namespace {

using orvandel::model::data::DataType;
using orvandel::vossa::transform::compare_key;
using orvandel::vossa::transform::key_order;
using orvandel::vossa::transform::KeyOrder;

// Lets compare_key return a number of any size: -7 and -1 both count as "before".
int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Each order compares as the server sorts: numbers by value however they are written, texts and
// bytes by their bytes (unsigned), NULL before everything.
TEST(KeyOrder, ComparesAsTheServerSorts) {
  struct Case {
    // nullopt is SQL NULL and differs from an empty text: nullopt against "" expects -1, ""
    // against "" expects 0.
    std::optional<std::string_view> a, b;
    KeyOrder order;
    int expected;
  };
  const Case cases[] = {
      {"9", "10", KeyOrder::NUMBER, -1},
      {"-10", "-9", KeyOrder::NUMBER, -1},
      {"007", "7", KeyOrder::NUMBER, 0},
      {"12.50", "12.5", KeyOrder::NUMBER, 0},
      {"-0.5", "-0.25", KeyOrder::NUMBER, -1},
      {"-0.00", "0", KeyOrder::NUMBER, 0},
      {"18446744073709551615", "18446744073709551614", KeyOrder::NUMBER, 1},
      {"0.1", "0.09", KeyOrder::NUMBER, 1},
      {"1e-7", "0.5", KeyOrder::APPROXIMATE, -1},
      {"2.5", "10", KeyOrder::APPROXIMATE, -1},
      {"10", "9", KeyOrder::TEXT, -1},
      {"B", "a", KeyOrder::TEXT, -1},
      {"a", "ab", KeyOrder::TEXT, -1},
      {"\xc3\xa9", "z", KeyOrder::TEXT, 1},
      {std::string_view("\x00\xff", 2), std::string_view("\x01", 1), KeyOrder::BYTES, -1},
      {"", "", KeyOrder::BYTES, 0},
      {std::nullopt, "", KeyOrder::TEXT, -1},
      {std::nullopt, "-5", KeyOrder::NUMBER, -1},
      {std::nullopt, std::nullopt, KeyOrder::NUMBER, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a.value_or("NULL")) + " ? " + std::string(c.b.value_or("NULL")));
    EXPECT_EQ(sign(compare_key(c.a, c.b, c.order)), c.expected);
    // Swapped arguments must flip the sign, so "10" against "9" as numbers gives 1, and equal keys
    // stay 0.
    EXPECT_EQ(sign(compare_key(c.b, c.a, c.order)), -c.expected);
  }
}

// Two sides sort one key column alike only in an order both types have; otherwise by its text.
TEST(KeyOrder, SidesOfDifferentKindsSortByText) {
  EXPECT_EQ(key_order(DataType::INT, DataType::BIGINT), KeyOrder::NUMBER);
  EXPECT_EQ(key_order(DataType::DECIMAL, DataType::UINT), KeyOrder::NUMBER);
  EXPECT_EQ(key_order(DataType::INT, DataType::STRING), KeyOrder::TEXT);
  // Both types are numeric, yet they share no order, so the pair falls back to text.
  EXPECT_EQ(key_order(DataType::FLOAT, DataType::INT), KeyOrder::TEXT);
  EXPECT_EQ(key_order(DataType::BINARY, DataType::LARGE_BINARY), KeyOrder::BYTES);
  EXPECT_EQ(key_order(DataType::DATETIME, DataType::DATETIME), KeyOrder::TEXT);
}

}  // namespace
}  // namespace key_order_test
