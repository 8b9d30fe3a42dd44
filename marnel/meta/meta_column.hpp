#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// A column of a table or view. `data_type` is the value-type code of the data models; `raw_type` the
// server's own type name.
class MetaColumn : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaColumn> create();
  static std::shared_ptr<MetaColumn> create_with_type(const std::string& name, int data_type,
                                                      const std::string& raw_type);

  DbObject character() const override { return DbObject::COLUMN; }

  ORVANDEL_PROPERTY(int, data_type)
  ORVANDEL_PROPERTY(std::string, raw_type)
  // 64-bit kinds spelled so that the property table records them as such on every platform.
  ORVANDEL_PROPERTY(long long, length)
  ORVANDEL_PROPERTY(std::uint8_t, scale)
  ORVANDEL_PROPERTY(std::uint16_t, ordinal)
  // Name of the column this one follows; empty for the first.
  ORVANDEL_PROPERTY(std::string, after)
  ORVANDEL_PROPERTY(bool, not_null)
  // Empty for no default; "EMPTY STRING" for the empty-string default.
  ORVANDEL_PROPERTY(std::string, default_value)
  ORVANDEL_PROPERTY(bool, auto_increment)
  ORVANDEL_PROPERTY(bool, update_timestamp)
  ORVANDEL_PROPERTY(bool, is_primary_key)
  // Position within the primary key, from 1.
  ORVANDEL_PROPERTY(std::uint8_t, primary_ordinal)
  // 0 none, 1 ascending, 2 descending.
  ORVANDEL_PROPERTY(std::uint8_t, primary_order)
  ORVANDEL_PROPERTY(unsigned long long, primary_length)
  ORVANDEL_PROPERTY(bool, is_unsigned)
  ORVANDEL_PROPERTY(bool, is_fill_zero)
  ORVANDEL_PROPERTY(bool, is_binary)
  ORVANDEL_PROPERTY(std::string, charset)
  ORVANDEL_PROPERTY(std::string, collation)
  // The quoted value list of an enumeration or set type, as written: 'a','b'.
  ORVANDEL_PROPERTY(std::string, enum_values)
  ORVANDEL_PROPERTY(bool, is_virtual)
  ORVANDEL_PROPERTY(bool, is_generated_always)
  // "VIRTUAL" or "STORED" for a generated column.
  ORVANDEL_PROPERTY(std::string, virtual_type)
  ORVANDEL_PROPERTY(std::string, expression)
  // Ticked in a model diagram.
  ORVANDEL_PROPERTY(bool, is_selected)
};

}  // namespace orvandel::model::meta
