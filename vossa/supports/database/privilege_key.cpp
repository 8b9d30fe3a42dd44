/*
 * Converts privilege keys between their text form and their separate parts. Reading cuts the text
 * at the first colon and then at the dots, and decodes the parts only afterwards, so an escaped
 * dot is never taken for a separator. Writing encodes the parts before joining them. A bare "*"
 * stands for every object, while "%2A" is an object really named "*".
 */
#include "vossa/supports/database/privilege_key.hpp"

#include <glib.h>

#include <vector>

namespace orvandel::vossa::supports::database {

namespace {

// The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative and being
// escaped. Blanks count only at the ends: " a b" becomes "%20a b".
bool needs_escape(const std::string& part, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(part[at]);
  if (c == '.' || c == ',' || c == '=' || c == '%' || c < 0x20 || c == 0x7f) return true;
  // The lists trim their items.
  return (c == ' ' || c == '\t') && (at == 0 || at + 1 == part.size());
}

// Gives at least one part, even for an empty text, which lets read use the first without a check.
// Empty parts are kept.
std::vector<std::string> split_parts(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

}  // namespace

std::string PrivilegeKey::encode_part(const std::string& part) {
  if (part == "*") return "%2A";
  std::string written;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (!needs_escape(part, i)) {
      written += part[i];
      continue;
    }
    // Room for the percent sign, two digits and the terminator.
    char hex[4];
    g_snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(part[i]));
    written += hex;
  }
  return written;
}

std::string PrivilegeKey::decode_part(const std::string& part) {
  std::string read;
  for (std::size_t i = 0; i < part.size(); ++i) {
    // A percent sign without two hex digits after it stays as it is, so "50%" reads as "50%" and
    // "a%2Eb" as "a.b".
    if (part[i] == '%' && i + 2 < part.size() && g_ascii_isxdigit(part[i + 1]) && g_ascii_isxdigit(part[i + 2])) {
      read += static_cast<char>(g_ascii_xdigit_value(part[i + 1]) * 16 + g_ascii_xdigit_value(part[i + 2]));
      i += 2;
    } else {
      read += part[i];
    }
  }
  return read;
}

PrivilegeKey PrivilegeKey::read(const std::string& key) {
  PrivilegeKey read;
  const std::size_t colon = key.find(':');
  std::string rest = key;
  if (colon != std::string::npos) {
    gchar* upper = g_ascii_strup(key.substr(0, colon).c_str(), -1);
    read.type = upper;
    g_free(upper);
    rest = key.substr(colon + 1);
  }
  auto parts = split_parts(rest);
  read.database = decode_part(parts[0]);
  // A key with a database alone covers all its objects.
  if (parts.size() == 1) {
    read.name = "*";
    read.wildcard = true;
    return read;
  }
  // Compared before decoding, since "%2A" also decodes to "*".
  read.wildcard = parts[1] == "*";
  read.name = decode_part(parts[1]);
  // Thus "TABLE:shop.a.b" yields the name "a.b", which write turns into "a%2Eb".
  if (read.type == "COLUMN" && parts.size() > 2) read.column = decode_part(parts[2]);
  // Parts past those are a name written unescaped by some older writer: they stay the name's.
  for (std::size_t i = read.type == "COLUMN" ? 3 : 2; i < parts.size(); ++i)
    (read.type == "COLUMN" ? read.column : read.name) += "." + decode_part(parts[i]);
  return read;
}

std::string PrivilegeKey::write() const {
  // A database's key names every object of it.
  const bool every = wildcard || type == "DATABASE";
  // An empty type still writes the colon, so that a colon inside a name is not read as the end of
  // a type.
  std::string key = type + ":" + encode_part(database) + "." + (every ? std::string("*") : encode_part(name));
  if (type == "COLUMN") key += "." + encode_part(column);
  return key;
}

PrivilegeKey PrivilegeKey::of_database(const std::string& database) { return {"DATABASE", database, "*", {}, true}; }

// The type is taken as given; write compares it in upper case.
PrivilegeKey PrivilegeKey::of_object(const std::string& type, const std::string& database, const std::string& name,
                                     const std::string& column) {
  return {type, database, name, column, false};
}

}  // namespace orvandel::vossa::supports::database
