/*
 * Moves JSON between disk and json-glib trees for the completion's own files, reporting failures
 * as GLib warnings and a null or false result instead of exceptions. Reading goes through
 * JsonGuard and returns a node the caller owns, while writing turns a builder's tree into text and
 * passes it to SettingFile.
 */
#include "interface/intellisense/json_file.hpp"

#include <memory>

#include <glibmm/error.h>
#include <json-glib/json-glib.h>

#include "interface/setting/setting_file.hpp"
#include "vossa/helpers/json_guard.hpp"

namespace orvandel::interface::intellisense {

JsonNode* JsonFile::parse(const std::string& path) {
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  JsonNode* root = nullptr;
  if (vossa::helpers::JsonGuard::load_file(parser, path, &error)) {
    // The parser owns its root and is released below, so the caller gets a copy that outlives it.
    // A parser without a root gives null with no warning and no dated copy.
    if (JsonNode* parsed = json_parser_get_root(parser)) root = json_node_copy(parsed);
  } else {
    g_warning("Unable to parse the string: %s", error ? error->message : "");
    g_clear_error(&error);
    // The file stays the user's: kept beside before anything can write over it.
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
      try {
        // A copy that fails is only warned about, so the caller still gets the plain null result.
        setting::SettingFile::keep_dated_copy(path);
      } catch (const Glib::Error& failure) {
        g_warning("%s", failure.what());
      }
    }
  }
  g_object_unref(parser);
  return root;
}

bool JsonFile::write(const std::string& path, JsonBuilder* builder, unsigned indent) {
  // The builder returns a reference of our own, released as soon as the text exists. The builder
  // itself stays with the caller.
  JsonNode* root = json_builder_get_root(builder);
  const std::string text = setting::SettingFile::to_text(root, indent);
  json_node_unref(root);
  try {
    setting::SettingFile::write_private(path, text);
  } catch (const Glib::Error& error) {
    g_warning("Save app setting failed: %s", error.what());
    return false;
  }
  return true;
}

}  // namespace orvandel::interface::intellisense
