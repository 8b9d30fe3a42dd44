#include "marnel/data/value_spatial.hpp"

#include <algorithm>
#include <cstring>

#include <glib.h>

#include "marnel/data/number_text.hpp"

namespace orvandel::model::data {

namespace {

// Reads well-known binary and writes well-known text, as the server's ST_AsText does.
class WkbReader {
public:
  explicit WkbReader(std::string_view bytes) : m_bytes(bytes) {}

  bool geometry(std::string& out, bool with_name = true) {
    bool little = false;
    std::uint32_t type = 0;
    if (!header(little, type)) return false;
    static const char* const names[] = {nullptr,      "POINT",           "LINESTRING",   "POLYGON",
                                        "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"};
    if (type < 1 || type > 7) return false;
    if (with_name) out += names[type];
    switch (type) {
      case 1:
        out += '(';
        if (!point(little, out)) return false;
        out += ')';
        return true;
      case 2: return points(little, out);
      case 3: return rings(little, out);
      case 4:
      case 5:
      case 6:
      case 7: {
        std::uint32_t count = 0;
        if (!uint32(little, count)) return false;
        if (type == 7 && count == 0) {
          out += " EMPTY";
          return true;
        }
        out += '(';
        for (std::uint32_t i = 0; i < count; ++i) {
          if (i) out += ',';
          // Members of a multi-geometry are written without their type name; points without brackets.
          if (type == 4) {
            bool member_little = false;
            std::uint32_t member_type = 0;
            if (!header(member_little, member_type) || member_type != 1 || !point(member_little, out)) return false;
          } else if (!geometry(out, type == 7)) {
            return false;
          }
        }
        out += ')';
        return true;
      }
    }
    return false;
  }

  bool at_end() const { return m_position == m_bytes.size(); }

private:
  bool header(bool& little, std::uint32_t& type) {
    if (m_position >= m_bytes.size()) return false;
    unsigned char order = static_cast<unsigned char>(m_bytes[m_position++]);
    if (order > 1) return false;
    little = order == 1;
    return uint32(little, type);
  }

  bool raw(bool little, unsigned char* out, std::size_t size) {
    if (m_bytes.size() - m_position < size) return false;
    std::memcpy(out, m_bytes.data() + m_position, size);
    m_position += size;
    if (!little) std::reverse(out, out + size);
    return true;
  }

  bool uint32(bool little, std::uint32_t& value) {
    unsigned char b[4];
    if (!raw(little, b, 4)) return false;
    value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
  }

  bool number(bool little, double& value) {
    unsigned char b[8];
    if (!raw(little, b, 8)) return false;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
    std::memcpy(&value, &bits, sizeof value);
    return true;
  }

  bool point(bool little, std::string& out) {
    double x = 0, y = 0;
    if (!number(little, x) || !number(little, y)) return false;
    out += detail::format_double(x);
    out += ' ';
    out += detail::format_double(y);
    return true;
  }

  bool points(bool little, std::string& out) {
    std::uint32_t count = 0;
    if (!uint32(little, count) || count > m_bytes.size() / 16) return false;
    out += '(';
    for (std::uint32_t i = 0; i < count; ++i) {
      if (i) out += ',';
      if (!point(little, out)) return false;
    }
    out += ')';
    return true;
  }

  bool rings(bool little, std::string& out) {
    std::uint32_t count = 0;
    if (!uint32(little, count) || count > m_bytes.size() / 4) return false;
    out += '(';
    for (std::uint32_t i = 0; i < count; ++i) {
      if (i) out += ',';
      if (!points(little, out)) return false;
    }
    out += ')';
    return true;
  }

  std::string_view m_bytes;
  std::size_t m_position = 0;
};

}  // namespace

ValueSpatial::ValueSpatial(std::string bytes, DataType type) : ValueBinary(std::move(bytes), type) {}

std::shared_ptr<ValueSpatial> ValueSpatial::create(std::string bytes, DataType type) {
  return std::make_shared<ValueSpatial>(std::move(bytes), type);
}

std::optional<std::uint32_t> ValueSpatial::get_srid() const {
  auto bytes = get_bytes();
  if (bytes.size() < 4) return std::nullopt;
  auto b = reinterpret_cast<const unsigned char*>(bytes.data());
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

std::optional<std::string> ValueSpatial::to_wkt() const {
  auto bytes = get_bytes();
  if (bytes.size() < 4) return std::nullopt;
  WkbReader reader(bytes.substr(4));
  std::string text;
  if (!reader.geometry(text) || !reader.at_end()) return std::nullopt;
  return text;
}

std::string ValueSpatial::to_string() const {
  auto text = to_wkt();
  if (!text) return ValueBinary::to_string();
  const std::uint32_t srid = get_srid().value_or(0);
  return srid == 0 ? *text : "SRID=" + std::to_string(srid) + ";" + *text;
}

ValueSpatial::Text ValueSpatial::split_text(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && g_ascii_isspace(text[start])) ++start;
  if (text.size() - start < 5 || g_ascii_strncasecmp(text.data() + start, "SRID=", 5) != 0) return {0, text};
  const std::size_t end = text.find(';', start);
  if (end == std::string_view::npos) return {std::nullopt, text};
  auto srid = detail::parse_uint64(text.substr(start + 5, end - start - 5));
  if (!srid || *srid > UINT32_MAX) return {std::nullopt, text};
  return {static_cast<std::uint32_t>(*srid), text.substr(end + 1)};
}

ValuePtr ValueSpatial::clone() const { return create(std::string(get_bytes()), get_data_type()); }

}  // namespace orvandel::model::data
