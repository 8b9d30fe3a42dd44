#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "marnel/data/value_binary.hpp"

namespace orvandel::model::data {

// A geometry in the server's stored form: a 4-byte little-endian SRID followed by well-known binary.
// to_string() is its well-known text ("POINT(1 2)", "POLYGON((0 0,1 0,1 1,0 0))") without the SRID, the
// text every reader's ST_GeomFromText takes; the hexadecimal form of the bytes when they are not a
// geometry.
class ValueSpatial : public ValueBinary {
public:
  explicit ValueSpatial(std::string bytes = {}, DataType type = DataType::GEOMETRY);
  static std::shared_ptr<ValueSpatial> create(std::string bytes = {}, DataType type = DataType::GEOMETRY);

  std::optional<std::uint32_t> get_srid() const;
  // Well-known text without the SRID, or nullopt when the bytes are not a geometry.
  std::optional<std::string> to_wkt() const;

  // The stored bytes of a geometry's text: well-known text as the server reads it, with the SRID of a
  // "SRID=n;" start or else `srid`; nullopt for a text the server could not read (its
  // ST_GeomFromText would give NULL), a start that is no SRID, or an SRID beyond 32 bits.
  static std::optional<std::string> parse(std::string_view text, std::uint32_t srid = 0);

  // A geometry's text as a user may type it, split: the SRID of a "SRID=n;" start (0 without one,
  // nullopt when the start is not a number) and the text after it.
  struct Text {
    std::optional<std::uint32_t> srid;
    std::string_view wkt;
  };
  static Text split_text(std::string_view text);

  std::string to_string() const override;
  ValuePtr clone() const override;
};

}  // namespace orvandel::model::data
