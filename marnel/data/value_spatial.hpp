#pragma once

#include <cstdint>
#include <optional>

#include "marnel/data/value_binary.hpp"

namespace orvandel::model::data {

// A geometry in the server's stored form: a 4-byte little-endian SRID followed by well-known binary.
// to_string() is its well-known text ("POINT(1 2)", "POLYGON((0 0,1 0,1 1,0 0))"), or the hexadecimal
// form when the bytes are not a geometry.
class ValueSpatial : public ValueBinary {
public:
  explicit ValueSpatial(std::string bytes = {}, DataType type = DataType::GEOMETRY);
  static std::shared_ptr<ValueSpatial> create(std::string bytes = {}, DataType type = DataType::GEOMETRY);

  std::optional<std::uint32_t> get_srid() const;
  // Well-known text, or nullopt when the bytes are not a geometry.
  std::optional<std::string> to_wkt() const;

  std::string to_string() const override;
  ValuePtr clone() const override;
};

}  // namespace orvandel::model::data
