/*
 * Converts geometries between their stored bytes and well-known text. to_wkt() skips the four SRID
 * bytes and runs WkbReader over the rest; parse() splits off an "SRID=n;" start, writes the SRID
 * bytes and lets WktReader append the geometry. Both readers keep their place in m_position,
 * append to the caller's string and return false at the first problem, so the string may then hold
 * a partial result, which to_wkt() and parse() drop.
 */
#include "marnel/data/value_spatial.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glib.h>

#include "marnel/data/number_text.hpp"

namespace orvandel::model::data {

namespace {

// Reads well-known binary and writes well-known text, as the server's ST_AsText does.
class WkbReader {
public:
  explicit WkbReader(std::string_view bytes) : m_bytes(bytes) {}

  // Appends one geometry and calls itself for the members of types 5 to 7. with_name is false for
  // members whose type the outer name already tells: "MULTILINESTRING((0 0,1 1))", but
  // "GEOMETRYCOLLECTION(POINT(1 2))".
  bool geometry(std::string& out, bool with_name = true) {
    bool little = false;
    std::uint32_t type = 0;
    // A nested geometry has its own header and may use another byte order than the one around it,
    // so the order is a local and is passed down.
    if (!header(little, type)) return false;
    static const char* const names[] = {nullptr,      "POINT",           "LINESTRING",   "POLYGON",
                                        "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"};
    // This also guards the index into names, whose entry 0 is null.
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
        // A count larger than the bytes can hold ends in a failed header() read, as each member
        // takes at least five bytes.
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
            // The member's header is read here because geometry() would put brackets around the
            // point: the result is "MULTIPOINT(1 2,3 4)".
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

  // Lets to_wkt() refuse bytes left over after a complete geometry.
  bool at_end() const { return m_position == m_bytes.size(); }

private:
  // One byte for the order (0 big-endian, 1 little-endian), then the type number written in that
  // order.
  bool header(bool& little, std::uint32_t& type) {
    if (m_position >= m_bytes.size()) return false;
    unsigned char order = static_cast<unsigned char>(m_bytes[m_position++]);
    if (order > 1) return false;
    little = order == 1;
    return uint32(little, type);
  }

  bool raw(bool little, unsigned char* out, std::size_t size) {
    // m_position never passes the size, so the subtraction cannot wrap.
    if (m_bytes.size() - m_position < size) return false;
    std::memcpy(out, m_bytes.data() + m_position, size);
    m_position += size;
    // Callers get the bytes lowest first: a big-endian 00 00 00 01 becomes 01 00 00 00.
    if (!little) std::reverse(out, out + size);
    return true;
  }

  bool uint32(bool little, std::uint32_t& value) {
    unsigned char b[4];
    if (!raw(little, b, 4)) return false;
    // Built with shifts, the number does not depend on the byte order of the machine.
    value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
  }

  bool number(bool little, double& value) {
    unsigned char b[8];
    if (!raw(little, b, 8)) return false;
    std::uint64_t bits = 0;
    // Starts at b[7], the highest byte, so that b[0] ends up lowest.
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
    // A point takes 16 bytes, so 100 bytes cannot hold more than 6. The limit uses the whole size
    // rather than what is left; raw() catches the counts that slip under it.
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
    // A ring takes at least the four bytes of its own point count.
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

// Reads well-known text as the server's ST_GeomFromText does and writes the well-known binary the
// server stores for it; anything the server would answer with NULL is refused. Text after the
// geometry is refused too (the server ignores it, which hides a typo).
class WktReader {
public:
  explicit WktReader(std::string_view text) : m_text(text) {}

  // Appends to `out`, which lets parse() put the SRID there first. Blanks may follow the geometry,
  // other text may not.
  bool read(std::string& out) {
    if (!geometry(out, false)) return false;
    blanks();
    return m_position == m_text.size();
  }

private:
  void blanks() {
    while (m_position < m_text.size() && g_ascii_isspace(m_text[m_position])) ++m_position;
  }

  // Blanks are skipped even when the character does not match, so a caller that needs the exact
  // position back must save it.
  bool take(char c) {
    blanks();
    if (m_position >= m_text.size() || m_text[m_position] != c) return false;
    ++m_position;
    return true;
  }

  // The run of letters at the next non-blank, empty when there is none; "POINT(1 2)" gives "POINT"
  // and stops at the bracket.
  std::string_view word() {
    blanks();
    const std::size_t start = m_position;
    while (m_position < m_text.size() && g_ascii_isalpha(m_text[m_position])) ++m_position;
    return m_text.substr(start, m_position - start);
  }

  // Appends the number as eight little-endian bytes and also hands it back, since points()
  // compares the ends of a ring.
  bool number(std::string& out, double& value) {
    blanks();
    const std::size_t start = m_position;
    auto digits = [this] {
      const std::size_t from = m_position;
      while (m_position < m_text.size() && g_ascii_isdigit(m_text[m_position])) ++m_position;
      return m_position - from;
    };
    const bool sign = m_position < m_text.size() && (m_text[m_position] == '+' || m_text[m_position] == '-');
    if (sign) ++m_position;
    // The server takes ".5" only after a sign.
    if (!sign && (m_position >= m_text.size() || !g_ascii_isdigit(m_text[m_position]))) return false;
    std::size_t mantissa = digits();
    if (m_position < m_text.size() && m_text[m_position] == '.') {
      ++m_position;
      mantissa += digits();
    }
    // Refuses a sign or point without digits, such as "-" or "+."; "1." passes with its one digit.
    if (mantissa == 0) return false;
    if (m_position < m_text.size() && (m_text[m_position] == 'e' || m_text[m_position] == 'E')) {
      ++m_position;
      if (m_position < m_text.size() && (m_text[m_position] == '+' || m_text[m_position] == '-')) ++m_position;
      if (digits() == 0) return false;
    }
    // The copy gives g_ascii_strtod the terminated string it needs. The scan above fixes the form
    // first, as strtod alone would also take "inf" and hexadecimal.
    value = g_ascii_strtod(std::string(m_text.substr(start, m_position - start)).c_str(), nullptr);
    // "1e999" has a valid form but overflows to infinity.
    if (!std::isfinite(value)) return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out += static_cast<char>(bits >> (8 * i) & 0xFF);
    return true;
  }

  bool coordinates(std::string& out, double& x, double& y) { return number(out, x) && number(out, y); }

  static void uint32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  }
  static void header(std::string& out, std::uint32_t type) {
    // Byte order 1, little-endian, to match what uint32() and number() write.
    out += '\x01';
    uint32(out, type);
  }

  // "(x y, x y, ...)": its count and points; a ring's last point is its first.
  bool points(std::string& out, bool ring) {
    if (!take('(')) return false;
    // The count is known only after the last point, so four zero bytes hold its place. An index is
    // kept, not a pointer, because `out` may reallocate as it grows.
    const std::size_t count_at = out.size();
    uint32(out, 0);
    std::uint32_t count = 0;
    double first_x = 0, first_y = 0, x = 0, y = 0;
    do {
      if (!coordinates(out, x, y)) return false;
      if (count++ == 0) first_x = x, first_y = y;
    } while (take(','));
    // x and y still hold the last point here: the ring "(0 0,1 0,1 1,0 0)" is closed, "(0 0,1 0,1
    // 1)" is refused. The comparison is exact.
    if (!take(')') || (ring && (x != first_x || y != first_y))) return false;
    std::string count_bytes;
    uint32(count_bytes, count);
    out.replace(count_at, 4, count_bytes);
    return true;
  }

  // "(member, member, ...)" with its count, each member read by `member`.
  template <class Member> bool list(std::string& out, Member member) {
    if (!take('(')) return false;
    const std::size_t count_at = out.size();
    uint32(out, 0);
    std::uint32_t count = 0;
    // The body runs before any comma is looked for, so an empty list fails; geometry() handles
    // empty collections itself. `member` must append the whole member, with its header where the
    // binary form has one.
    do {
      if (!member()) return false;
      ++count;
    } while (take(','));
    if (!take(')')) return false;
    std::string count_bytes;
    uint32(count_bytes, count);
    out.replace(count_at, 4, count_bytes);
    return true;
  }

  bool polygon(std::string& out) {
    // Rings carry a point count but no header of their own.
    return list(out, [&] { return points(out, true); });
  }

  bool geometry(std::string& out, bool in_collection) {
    static const char* const names[] = {"POINT",           "LINESTRING",   "POLYGON",           "MULTIPOINT",
                                        "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"};
    const std::string_view name = word();
    // Stays 0 for an unknown name; otherwise it is the index plus one, so "POLYGON" at index 2
    // gives type 3.
    std::uint32_t type = 0;
    for (std::uint32_t i = 0; i < 7; ++i)
      if (name.size() == std::strlen(names[i]) && g_ascii_strncasecmp(name.data(), names[i], name.size()) == 0)
        type = i + 1;
    // The server reads no collection inside a collection.
    if (type == 0 || (in_collection && type == 7)) return false;
    header(out, type);
    double x = 0, y = 0;
    switch (type) {
      case 1: return take('(') && coordinates(out, x, y) && take(')');
      case 2: return points(out, false);
      case 3: return polygon(out);
      case 4:
        return list(out, [&] {
          // The binary form wants a full header for each point, though the text has only "1 2".
          header(out, 1);
          return coordinates(out, x, y);
        });
      case 5:
        return list(out, [&] {
          header(out, 2);
          return points(out, false);
        });
      case 6:
        return list(out, [&] {
          header(out, 3);
          return polygon(out);
        });
      default: {
        // An empty collection may be written "EMPTY" or "()". Both attempts move m_position even
        // when they fail, so each next attempt starts again from here.
        const std::size_t at = m_position;
        const std::string_view empty = word();
        if (empty.size() == 5 && g_ascii_strncasecmp(empty.data(), "EMPTY", 5) == 0) {
          uint32(out, 0);
          return true;
        }
        m_position = at;
        if (take('(') && take(')')) {
          uint32(out, 0);
          return true;
        }
        // For "(POINT(1 2))" the attempt above has already taken the opening bracket, which list()
        // must find again.
        m_position = at;
        return list(out, [&] { return geometry(out, true); });
      }
    }
  }

  std::string_view m_text;
  std::size_t m_position = 0;
};

}  // namespace

ValueSpatial::ValueSpatial(std::string bytes, DataType type) : ValueBinary(std::move(bytes), type) {}

std::shared_ptr<ValueSpatial> ValueSpatial::create(std::string bytes, DataType type) {
  return std::make_shared<ValueSpatial>(std::move(bytes), type);
}

// Needs only the first four bytes, so it also answers when the rest is not a geometry.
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
  // The text counts only when the geometry uses up the bytes exactly.
  if (!reader.geometry(text) || !reader.at_end()) return std::nullopt;
  return text;
}

std::string ValueSpatial::to_string() const {
  auto text = to_wkt();
  return text ? *text : ValueBinary::to_string();
}

std::optional<std::string> ValueSpatial::parse(std::string_view text, std::uint32_t srid) {
  const auto split = split_text(text);
  if (!split.srid) return std::nullopt;
  std::string bytes;
  // split_text() returns the whole text when there is no SRID start, so equal lengths mean that
  // `srid` applies. An explicit "SRID=0;" makes the rest shorter, and its 0 wins over `srid`.
  const std::uint32_t chosen = split.wkt.size() == text.size() ? srid : *split.srid;
  // Lowest byte first: 4326 (0x10E6) is stored as E6 10 00 00.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(chosen >> (8 * i) & 0xFF);
  if (!WktReader(split.wkt).read(bytes)) return std::nullopt;
  return bytes;
}

// The returned `wkt` is a view into `text` and must not outlive it.
ValueSpatial::Text ValueSpatial::split_text(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && g_ascii_isspace(text[start])) ++start;
  // Returns `text` with its leading blanks, because parse() compares the lengths.
  if (text.size() - start < 5 || g_ascii_strncasecmp(text.data() + start, "SRID=", 5) != 0) return {0, text};
  const std::size_t end = text.find(';', start);
  if (end == std::string_view::npos) return {std::nullopt, text};
  // For "SRID=4326;POINT(1 2)" `end` is 9, so four characters are read from index 5. The ";"
  // cannot come before the "=", so the length is not negative.
  auto srid = detail::parse_uint64(text.substr(start + 5, end - start - 5));
  if (!srid || *srid > UINT32_MAX) return {std::nullopt, text};
  return {static_cast<std::uint32_t>(*srid), text.substr(end + 1)};
}

ValuePtr ValueSpatial::clone() const { return create(std::string(get_bytes()), get_data_type()); }

}  // namespace orvandel::model::data
