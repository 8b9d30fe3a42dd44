#pragma once

#include <optional>
#include <string>

typedef struct _JsonBuilder JsonBuilder;
typedef struct _JsonNode JsonNode;

namespace orvandel::interface::setting {

// One JSON file of the user's settings (orvandel.json, servers.json, shortcut.json, layout.json):
// where it lives, how it is written, and what happens to a copy that could not be read whole.
//
// Writing goes to a temporary file that is renamed into place, readable by the user only, so a
// crash never leaves half a file and secrets never reach other users. A file that exists but could
// not be read is never replaced by what the program holds in its stead: the next save first moves
// it aside under a dated name, and the user is told about it once.
class SettingFile {
public:
  const std::string& get_path() const { return m_path; }
  void set_path(const std::string& path);

  // Parses the file; a read or parse failure throws the parser's Glib::Error. A file that exists
  // but does not parse is marked damaged.
  //
  // With `keep_number_text`, a number that the JSON library would not write back as it was read (a
  // fraction or exponent, an integer past 64 bits, "-0") comes as a kept number (number_text), so
  // that the user's own numbers go back into the file exactly as they were written.
  JsonNode* parse(bool keep_number_text = false) const;
  // Marks the file damaged when its content is not what the reader wants (a wrong root).
  void mark_damaged(const std::string& reason) const;
  // Marks a file that was read but for some values (`what`), which stayed at their defaults: kept
  // as a dated copy by the next save as well, and told once.
  void mark_partly_read(const std::string& what) const;
  bool is_damaged() const { return m_damaged; }

  // Writes `root` pretty-printed with a two-space indent to the path (see above). Throws
  // Glib::Error on failure; a writer that fails without an error throws G_IO_ERROR_FAILED with the
  // path as its message.
  void write(JsonNode* root) const;
  void write_to(const std::string& path, JsonNode* root) const;
  // The same for a text already generated.
  void write_text(const std::string& path, const std::string& text) const;

  // The one-time notice for the user about a damaged file, then empty.
  std::string take_notice() const;
  // The name of the dated copy kept beside the file by the last save, or empty.
  const std::string& get_kept_copy() const { return m_kept_copy; }

  // The text json-glib's generator makes of `root`: pretty, two spaces, no final newline; kept
  // numbers are written as their text.
  static std::string to_text(JsonNode* root, unsigned indent = 2);
  // The text of a kept number, or nothing for any other node.
  static std::optional<std::string> number_text(JsonNode* node);
  // Adds the number `text` (valid JSON number text) as it is.
  static void add_number_text(JsonBuilder* builder, const std::string& text);
  // Writes `text` to `path` through a temporary file and a rename, mode 0600.
  static void write_private(const std::string& path, const std::string& text);
  // Renames the file at `path` to a dated name beside it ("<path>.<date>-<time>.damaged"), which
  // it returns; throws Glib::Error when it cannot.
  static std::string keep_dated_copy(const std::string& path);

private:
  std::string m_path;
  mutable bool m_damaged = false;
  mutable std::string m_notice;
  mutable std::string m_kept_copy;
};

}  // namespace orvandel::interface::setting
