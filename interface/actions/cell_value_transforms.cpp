/*
 * Converts text by the name of a transform, mostly by wrapping GLib functions. apply is the single
 * entry by name and passes the text to one of the other functions, which can also be called
 * directly. GLib returns buffers the caller owns, so each wrapper copies the result into a
 * std::string and frees the original.
 */
#include "interface/actions/cell_value_transforms.hpp"

#include <glib.h>
#include <glibmm/ustring.h>

#include "vossa/helpers/string_helper.hpp"

namespace orvandel::interface::actions {

// Any name not listed is hashed as MD5, so callers have to check it first; apply lets through only
// the five it knows.
std::string CellValueTransforms::digest(const std::string& algorithm, const std::string& text) {
  GChecksumType type = G_CHECKSUM_MD5;
  if (algorithm == "sha1") type = G_CHECKSUM_SHA1;
  else if (algorithm == "sha256") type = G_CHECKSUM_SHA256;
  else if (algorithm == "sha384") type = G_CHECKSUM_SHA384;
  else if (algorithm == "sha512") type = G_CHECKSUM_SHA512;
  // The length is passed, so zero bytes inside the text are hashed too. The digest comes back as
  // lower-case hex.
  gchar* hex = g_compute_checksum_for_data(type, reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string result = hex ? hex : "";
  g_free(hex);
  return result;
}

// Works by length, not up to a zero byte, so it also suits raw cipher output held in a string.
std::string CellValueTransforms::base64_encode(const std::string& text) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string result = encoded ? encoded : "";
  g_free(encoded);
  return result;
}

std::string CellValueTransforms::base64_decode(const std::string& text) {
  gsize length = 0;
  guchar* decoded = g_base64_decode(text.c_str(), &length);
  std::string bytes(reinterpret_cast<const char*>(decoded), length);
  g_free(decoded);
  // With no zero byte, find gives npos and substr keeps everything; the bytes a, b, 0, c give
  // "ab".
  return bytes.substr(0, bytes.find('\0'));
}

std::string CellValueTransforms::url_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string result;
  // Unsigned, because a signed char would be negative from 0x80 up and fail the range test below.
  for (unsigned char c : text) {
    const bool keep = c >= 0x80 || g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      result += static_cast<char>(c);
    } else {
      result += '%';
      // High four bits first, then low: a slash, 0x2F, becomes %2F.
      result += hex[c >> 4];
      result += hex[c & 15];
    }
  }
  return result;
}

std::optional<std::string> CellValueTransforms::url_decode(const std::string& text) {
  // A plus sign stays a plus; only percent escapes are decoded.
  gchar* decoded = g_uri_unescape_string(text.c_str(), nullptr);
  if (!decoded) return std::nullopt;
  std::string result = decoded;
  g_free(decoded);
  return result;
}

std::string CellValueTransforms::new_uuid() {
  gchar* uuid = g_uuid_string_random();
  std::string result = uuid;
  g_free(uuid);
  return result;
}

// Changes only a to z whatever the locale, so the bytes of multi-byte characters stay intact.
std::string CellValueTransforms::ascii_upper(const std::string& text) {
  std::string result = text;
  for (auto& c : result) c = g_ascii_toupper(c);
  return result;
}

// nullopt has two sources, an unknown name and a failed url_decode, and callers treat both as
// "change nothing". Empty text is valid input and gives a result.
std::optional<std::string> CellValueTransforms::apply(const std::string& name, const std::string& text) {
  // Goes through Glib::ustring so that letters beyond ASCII change case too, unlike in
  // ascii_upper.
  if (name == "upper") return Glib::ustring(text).uppercase().raw();
  if (name == "lower") return Glib::ustring(text).lowercase().raw();
  // Proper case of nothing is nothing.
  if (name == "proper") return text.empty() ? text : vossa::helpers::StringHelper::proper_case(text);
  if (name == "md5" || name == "sha1" || name == "sha256" || name == "sha384" || name == "sha512")
    return digest(name, text);
  if (name == "base64_encode") return base64_encode(text);
  if (name == "base64_decode") return base64_decode(text);
  if (name == "url_encode") return url_encode(text);
  if (name == "url_decode") return url_decode(text);
  return std::nullopt;
}

}  // namespace orvandel::interface::actions
