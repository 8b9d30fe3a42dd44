/*
 * Loads a JSON list of file types with their byte signatures and guesses the type of raw data from
 * it. Both create functions pass a stream to read, which parses it and gives each entry to add;
 * add decodes the textual signatures once, so that guess_file_type only compares bytes. Types and
 * decoded signatures lie in two vectors that share an index. A failed load is logged and leaves
 * the list empty, and guesses then give unknown_type.
 */
#include "vossa/helpers/file_type_helper.hpp"

#include <gio/gio.h>
#include <giomm/inputstream.h>
#include <json-glib/json-glib.h>

#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/json_guard.hpp"

namespace orvandel::vossa::helpers {

namespace {

using foundation::LoggingService;

// Lets a unique_ptr give up its one reference to a GObject.
template <class T> struct GObjectUnref {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// Input/output failures are told apart from the rest (a resource that is not registered, JSON
// that does not parse).
void log_load_failure(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    LoggingService::error(nullptr, "read file type info failed: %s", error->message);
  } else {
    LoggingService::error(nullptr, "load file type info failed: %s", error->message);
  }
}

// Accepts upper-case digits only; a lower-case one gives -1, which makes add reject the signature.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

FileTypeHelper::FileTypeHelper() = default;
FileTypeHelper::~FileTypeHelper() = default;

FileTypeHelper& FileTypeHelper::get_singleton() {
  // Loaded once; a failed load is not retried.
  static FileTypeHelper* const instance = create(resource_path).release();
  return *instance;
}

// The result is not null even when the resource cannot be opened; it then simply knows no types.
std::unique_ptr<FileTypeHelper> FileTypeHelper::create(const std::string& resource) {
  std::unique_ptr<FileTypeHelper> helper(new FileTypeHelper());
  GError* error = nullptr;
  GObjectPtr<GInputStream> stream(g_resources_open_stream(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error));
  if (!stream) {
    log_load_failure(error);
    g_error_free(error);
    return helper;
  }
  helper->read(stream.get());
  return helper;
}

std::unique_ptr<FileTypeHelper> FileTypeHelper::create(const Glib::RefPtr<Gio::InputStream>& stream) {
  std::unique_ptr<FileTypeHelper> helper(new FileTypeHelper());
  g_return_val_if_fail(stream, helper);
  helper->read(stream->gobj());
  return helper;
}

// Closes the stream whether or not parsing succeeded, so a caller's stream cannot be read
// afterwards.
void FileTypeHelper::read(GInputStream* stream) {
  GError* error = nullptr;
  GObjectPtr<JsonParser> parser(json_parser_new());
  if (!JsonGuard::load_stream(parser.get(), stream, "The file type list", &error)) {
    log_load_failure(error);
    // Must be reset to null here, as the close below reports through the same variable and GLib
    // requires it to be empty.
    g_clear_error(&error);
  } else if (JsonNode* root = json_parser_get_root(parser.get()); !root || !JSON_NODE_HOLDS_OBJECT(root)) {
    g_warning("Failed to load and get file type json root object.");
  } else if (JsonObject* object = json_node_get_object(root); json_object_get_size(object) == 0) {
    g_warning("Root object is empty object");
  } else {
    GList* names = json_object_get_members(object);  // in file order
    for (GList* item = names; item; item = item->next) {
      const auto* name = static_cast<const char*>(item->data);
      JsonNode* node = json_object_get_member(object, name);
      // An entry that is not an object is passed over, and loading goes on with the next.
      if (!JSON_NODE_HOLDS_OBJECT(node)) continue;
      JsonObject* kind = json_node_get_object(node);
      FileType file_type;
      file_type.name = name;
      if (const char* mime = json_object_get_string_member_with_default(kind, "mime", nullptr)) file_type.mime = mime;
      JsonNode* signs = json_object_get_member(kind, "signs");
      if (signs && JSON_NODE_HOLDS_ARRAY(signs)) {
        JsonArray* array = json_node_get_array(signs);
        for (guint i = 0; i < json_array_get_length(array); ++i) {
          JsonNode* sign = json_array_get_element(array, i);
          if (JSON_NODE_HOLDS_VALUE(sign) && json_node_get_value_type(sign) == G_TYPE_STRING) {
            file_type.signs.emplace_back(json_node_get_string(sign));
          }
        }
      }
      add(std::move(file_type));
    }
    // Frees the list cells only; the names in them belong to the JSON object.
    g_list_free(names);
  }
  if (!g_input_stream_close(stream, nullptr, &error)) {
    if (error->domain == G_IO_ERROR) {
      LoggingService::error(nullptr, "close file type info resource stream failed: %s", error->message);
    } else {
      log_load_failure(error);
    }
    g_clear_error(&error);
  }
}

// Decodes signs of the form "offset,hex", with a decimal offset; text after a second comma is
// ignored. "4,66747970" means the bytes 66 74 79 70 from offset 4.
void FileTypeHelper::add(FileType file_type) {
  std::vector<Signature> signatures;
  for (const auto& sign : file_type.signs) {
    Signature& signature = signatures.emplace_back();
    const auto comma = sign.find(',');
    if (comma == std::string::npos) {
      // Only logs the message and does not return, hence the continue.
      g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "signature_hex != NULL");
      continue;
    }
    const auto offset = g_ascii_strtoll(sign.c_str(), nullptr, 10);
    const auto end = sign.find(',', comma + 1);
    const std::string_view hex =
        std::string_view(sign).substr(comma + 1, end == std::string::npos ? end : end - comma - 1);
    // Two digits make a byte, so an odd count cannot be decoded.
    if (offset < 0 || hex.size() % 2 != 0) continue;
    signature.offset = static_cast<std::uint64_t>(offset);
    signature.usable = true;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      const int high = hex_digit(hex[i]);
      const int low = hex_digit(hex[i + 1]);
      if (high < 0 || low < 0) {
        signature.usable = false;
        break;
      }
      // "4D" becomes 4 * 16 + 13 = 77.
      signature.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
  }
  // Both vectors must grow together, since guess_file_type uses an index from one in the other.
  m_file_types.push_back(std::move(file_type));
  m_signatures.push_back(std::move(signatures));
}

// The first match in file order wins, so where signatures overlap, the order of the list decides
// the result.
std::string FileTypeHelper::guess_file_type(std::span<const std::uint8_t> data) const {
  for (std::size_t kind = 0; kind < m_signatures.size(); ++kind) {
    for (const auto& signature : m_signatures[kind]) {
      if (!signature.usable) continue;
      // A signature counts only when the data goes on past it.
      const std::uint64_t end = signature.offset + signature.bytes.size();
      // Also keeps the comparison within the data: four bytes at offset 4 end at 8, so at least 9
      // bytes are needed.
      if (end >= data.size()) continue;
      if (std::equal(signature.bytes.begin(), signature.bytes.end(), data.begin() + signature.offset)) {
        return m_file_types[kind].mime;
      }
    }
  }
  return unknown_type;
}

}  // namespace orvandel::vossa::helpers
