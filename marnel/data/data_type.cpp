/*
 * Sorts data types into families by ranges of their numeric codes, so renumbering a type, or
 * adding one inside a range, changes its family with no edit here.
 */
#include "marnel/data/data_type.hpp"

namespace orvandel::model::data {

namespace {
bool between(DataType type, int low, int high) {
  int code = to_int(type);
  return code >= low && code <= high;
}
}  // namespace

// Overlaps the next family: UINT, code 10, is both integer and unsigned.
bool is_integer_type(DataType type) { return between(type, 2, 11); }
bool is_unsigned_type(DataType type) { return between(type, 8, 11); }
bool is_numeric_type(DataType type) { return between(type, 15, 18); }
bool is_temporal_type(DataType type) { return between(type, 19, 23); }
bool is_spatial_type(DataType type) { return between(type, 29, 30); }

bool is_text_type(DataType type) {
  // RAW (33) and CHOICE (36) lie outside the ranges and are named singly.
  return type == DataType::UNKNOWN || type == DataType::NULL_TYPE || between(type, 12, 14) || between(type, 24, 28) ||
         type == DataType::RAW || type == DataType::CHOICE;
}

bool is_binary_type(DataType type) {
  return type == DataType::BINARY || type == DataType::LARGE_BINARY || type == DataType::VECTOR ||
         type == DataType::BIT;
}

}  // namespace orvandel::model::data
