#pragma once

#include <optional>
#include <string>

namespace orvandel::interface::actions {

// The text transforms of the cell value commands, apart from the grid so they can be checked
// alone. Each takes and gives UTF-8 text; a decoding that gives no text gives nullopt.
class CellValueTransforms {
public:
  CellValueTransforms() = delete;

  // "upper", "lower", "proper", "md5", "sha1", "sha256", "sha384", "sha512", "base64_encode",
  // "base64_decode", "url_encode", "url_decode"; nullopt for any other name.
  static std::optional<std::string> apply(const std::string& name, const std::string& text);

  static std::string digest(const std::string& algorithm, const std::string& text);
  static std::string base64_encode(const std::string& text);
  // Up to the first zero byte of the decoded bytes.
  static std::string base64_decode(const std::string& text);
  // Every ASCII character except letters, digits and "-._~" escaped; other characters kept.
  static std::string url_encode(const std::string& text);
  // nullopt for an invalid escape or an escaped zero byte.
  static std::optional<std::string> url_decode(const std::string& text);
  // A new random version 4 UUID, lower-case, 8-4-4-4-12.
  static std::string new_uuid();
  static std::string ascii_upper(const std::string& text);
};

}  // namespace orvandel::interface::actions
