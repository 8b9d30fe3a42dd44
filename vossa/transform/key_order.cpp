/*
 * Picks one sort order for a pair of key columns and compares their values in it on this side, so
 * that rows sorted by two servers can be merged. key_order() chooses the order, order_item()
 * writes the ORDER BY item that makes a server follow it, and compare_key() applies it to the
 * texts read back. The last two must change together: a value compared otherwise than it was
 * sorted looks out of order to the merge. The functions keep no state between calls.
 */
#include "vossa/transform/key_order.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvandel::vossa::transform {

using model::data::DataType;

namespace {

// A type without a case here falls to TEXT, so it still gets a defined order: the bytes of its
// text.
KeyOrder own_order(DataType type) {
  switch (type) {
    case DataType::BOOLEAN:
    case DataType::INTEGER:
    case DataType::TINYINT:
    case DataType::SMALLINT:
    case DataType::INT:
    case DataType::BIGINT:
    case DataType::UTINYINT:
    case DataType::USMALLINT:
    case DataType::UINT:
    case DataType::UBIGINT:
    case DataType::DECIMAL:
    case DataType::MONEY: return KeyOrder::NUMBER;
    case DataType::FLOAT:
    case DataType::DOUBLE: return KeyOrder::APPROXIMATE;
    case DataType::BINARY:
    case DataType::LARGE_BINARY:
    case DataType::BIT:
    case DataType::GEOMETRY: return KeyOrder::BYTES;
    default: return KeyOrder::TEXT;
  }
}

// A decimal text split into its sign, its integer digits without leading zeros and its fraction
// without trailing zeros ("-007.50" is -, "7", "5").
struct Decimal {
  bool negative = false;
  std::string_view whole, fraction;
};

Decimal parse(std::string_view text) {
  Decimal d;
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  const auto dot = text.find('.');
  d.whole = text.substr(0, dot);
  if (dot != std::string_view::npos) d.fraction = text.substr(dot + 1);
  while (!d.whole.empty() && d.whole.front() == '0') d.whole.remove_prefix(1);
  while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.remove_suffix(1);
  if (d.whole.empty() && d.fraction.empty()) d.negative = false;  // -0 is 0
  return d;
}

int compare_magnitude(const Decimal& a, const Decimal& b) {
  // Without leading zeros the longer integer part is the greater, and at equal length digit order
  // is value order. Fractions line up at the point, so "5" sorts after "45", as 0.5 is more than
  // 0.45.
  if (a.whole.size() != b.whole.size()) return a.whole.size() < b.whole.size() ? -1 : 1;
  if (int c = a.whole.compare(b.whole)) return c;
  return a.fraction.compare(b.fraction);
}

int compare_number(std::string_view a, std::string_view b) {
  const Decimal x = parse(a), y = parse(b);
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  const int c = compare_magnitude(x, y);
  // For -3 against -12 the magnitudes give -1, turned round to 1, so -12 comes first.
  return x.negative ? -c : c;
}

int compare_double(std::string_view a, std::string_view b) {
  // strtod() needs a terminated string, which a view does not promise, hence the copies.
  const double x = std::strtod(std::string(a).c_str(), nullptr);
  const double y = std::strtod(std::string(b).c_str(), nullptr);
  return x < y ? -1 : x > y ? 1 : 0;
}

int compare_bytes(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (const int c = common ? std::memcmp(a.data(), b.data(), common) : 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

KeyOrder key_order(DataType source, DataType target) {
  const KeyOrder a = own_order(source), b = own_order(target);
  // INT with DECIMAL stays NUMBER. INT with a text type becomes TEXT for both columns, where "10"
  // comes before "9".
  return a == b ? a : KeyOrder::TEXT;
}

std::string order_item(const std::string& expression, KeyOrder order, const std::string& charset) {
  switch (order) {
    case KeyOrder::NUMBER:
    case KeyOrder::APPROXIMATE: return expression;
    case KeyOrder::BYTES: return "CAST(" + expression + " AS BINARY)";
    case KeyOrder::TEXT: break;
  }
  // The text as the session reads it, compared byte by byte.
  if (charset.empty()) return "CAST(" + expression + " AS BINARY)";
  return "CAST(CONVERT(" + expression + " USING " + charset + ") AS BINARY)";
}

int compare_key(std::optional<std::string_view> a, std::optional<std::string_view> b, KeyOrder order) {
  // Two NULLs compare equal, so rows with a NULL in their key can still pair.
  if (!a || !b) return a ? 1 : b ? -1 : 0;
  switch (order) {
    case KeyOrder::NUMBER: return compare_number(*a, *b);
    case KeyOrder::APPROXIMATE: return compare_double(*a, *b);
    case KeyOrder::BYTES:
    case KeyOrder::TEXT: break;
  }
  return compare_bytes(*a, *b);
}

}  // namespace orvandel::vossa::transform
