#pragma once

#include <string>

typedef struct _JsonNode JsonNode;
typedef struct _JsonBuilder JsonBuilder;

namespace orvandel::interface::intellisense {

// Reading and writing of the completion's own JSON files (intellisense.json, snippets.json), whose
// failures are GLib warnings rather than log lines.
class JsonFile {
public:
  JsonFile() = delete;

  // The parsed root (a new node, free with json_node_unref); null, with the warning "Unable to
  // parse the string: %s", when the file does not parse, which is then kept beside as a dated copy
  // (the next start seeds a new one).
  static JsonNode* parse(const std::string& path);
  // Writes the builder's root pretty-printed with `indent` blanks through a private temporary file;
  // false, with the warning "Save app setting failed: %s", when it cannot.
  static bool write(const std::string& path, JsonBuilder* builder, unsigned indent);
};

}  // namespace orvandel::interface::intellisense
