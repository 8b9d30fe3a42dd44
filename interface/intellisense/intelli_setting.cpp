/*
 * Keeps a map of vendors, each with its keyword and function lists, in step with a JSON file in
 * the user-data folder. Creating the object fixes the path and writes the built-in copy there if
 * no file exists, but the map stays empty until the load step parses the file. Saving rebuilds the
 * whole document from the map, so a load has to come first or the saved file lists no vendors.
 * Parsing and writing go through JsonFile, while seeding writes its text directly.
 */
#include "interface/intellisense/intelli_setting.hpp"

#include <giomm/resource.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/ustring.h>
#include <json-glib/json-glib.h>

#include "interface/intellisense/json_file.hpp"
#include "interface/setting/setting_file.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::intellisense {

namespace {

// Deleter that lets a std::unique_ptr own a GObject such as JsonBuilder, whose reference must be
// dropped with g_object_unref rather than delete.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Appends to the list without clearing it, and leaves it as it is when the member is absent or not
// an array. The nodes are borrowed from the object, so nothing is freed here. For example,
// ["SELECT", 5, "FROM"] appends SELECT and FROM.
void append_strings(JsonObject* object, const char* name, std::vector<std::string>& list) {
  JsonNode* node = json_object_get_member(object, name);
  if (!node || !JSON_NODE_HOLDS_ARRAY(node)) return;
  JsonArray* array = json_node_get_array(node);
  for (guint i = 0; i < json_array_get_length(array); ++i) {
    JsonNode* element = json_array_get_element(array, i);
    // Entries that are not strings are left out rather than turned into empty names.
    if (JSON_NODE_HOLDS_VALUE(element) && json_node_get_value_type(element) == G_TYPE_STRING)
      list.emplace_back(json_node_get_string(element));
  }
}

}  // namespace

std::shared_ptr<IntelliSetting> IntelliSetting::create(const std::string& document) {
  auto setting = std::make_shared<IntelliSetting>(Glib::build_filename(document, "Profile", "intellisense.json"));
  // Only a missing file is seeded, so an existing one with the user's edits is not overwritten
  // here. A GLib error while seeding is logged inside seed, and the caller still gets an object.
  if (!Glib::file_test(setting->m_path, Glib::FileTest::EXISTS)) seed(setting->m_path);
  return setting;
}

IntelliSetting::IntelliSetting(std::string path) : m_path(std::move(path)) {}

void IntelliSetting::seed(const std::string& path) {
  std::string text;
  try {
    // The lookup throws a Glib::Error when the resource is not registered, which the catch below
    // turns into a log line. The bytes object must outlive the data pointer taken from it.
    auto bytes = Gio::Resource::lookup_data_global("/app/settings/intellisense.json");
    gsize size = 0;
    const auto* data = static_cast<const char*>(bytes->get_data(size));
    text.reserve(size);
    // JSON strings cannot hold raw line breaks, so dropping them changes only the layout.
    // Indentation blanks stay, as they are copied like other bytes.
    for (gsize i = 0; i < size; ++i)
      if (data[i] != '\n' && data[i] != '\r') text.push_back(data[i]);
    setting::SettingFile::write_private(path, text);
  } catch (const Glib::Error& error) {
    vossa::foundation::LoggingService::error(nullptr, "failed to handle intellisense data: %s", error.what());
  }
}

bool IntelliSetting::load(const std::string& path) {
  // The path is replaced before any check, so even a load that fails leaves the new path as the
  // target of the next save.
  if (!path.empty()) m_path = path;
  if (!Glib::file_test(m_path, Glib::FileTest::EXISTS)) return false;
  JsonNode* parsed = JsonFile::parse(m_path);
  if (!parsed) return false;
  // JsonFile::parse hands over a node of our own. The holder frees it on each return below, and
  // the objects, arrays and name pointers taken from it are valid only as long as it lives.
  std::unique_ptr<JsonNode, decltype(&json_node_unref)> holder(parsed, json_node_unref);
  JsonNode* root = parsed;
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
    g_warning("Load and get root object failed.");
    return false;
  }
  // A root object without a "vendors" array still counts as a successful load and leaves the map
  // unchanged.
  JsonNode* vendors = json_object_get_member(json_node_get_object(root), "vendors");
  if (vendors && JSON_NODE_HOLDS_ARRAY(vendors)) {
    JsonArray* array = json_node_get_array(vendors);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
      JsonNode* element = json_array_get_element(array, i);
      if (!JSON_NODE_HOLDS_OBJECT(element)) continue;
      JsonObject* object = json_node_get_object(element);
      if (json_object_get_size(object) == 0) continue;
      auto vendor = VendorSetting::create();
      const char* name = json_object_has_member(object, "vendor")
                             ? json_object_get_string_member_with_default(object, "vendor", "")
                             : "";
      // A null pointer must not reach set_vendor, so it is replaced by an empty name.
      vendor->set_vendor(name ? name : "");
      append_strings(object, "keywords", vendor->get_keywords());
      append_strings(object, "functions", vendor->get_functions());
      // Upper-casing the key makes entries that differ only in case one vendor: with "MySQL"
      // followed by "mysql", both map to MYSQL and the later entry wins.
      m_settings[Glib::ustring(vendor->get_vendor()).uppercase()] = vendor;
    }
  }
  return true;
}

bool IntelliSetting::save() {
  std::unique_ptr<JsonBuilder, ObjectUnref> builder(json_builder_new());
  // Each begin call needs its matching end in the reverse order, and a member name must be set
  // before each value inside an object.
  json_builder_begin_object(builder.get());
  json_builder_set_member_name(builder.get(), "vendors");
  json_builder_begin_array(builder.get());
  // The map iterates by upper-cased key, so vendors are written in that order and not in the order
  // of the file read. Only the three members below are written; others the file had are not
  // carried over.
  for (const auto& [key, vendor] : m_settings) {
    json_builder_begin_object(builder.get());
    json_builder_set_member_name(builder.get(), "vendor");
    json_builder_add_string_value(builder.get(), vendor->get_vendor().c_str());
    json_builder_set_member_name(builder.get(), "keywords");
    json_builder_begin_array(builder.get());
    for (const auto& keyword : vendor->get_keywords()) json_builder_add_string_value(builder.get(), keyword.c_str());
    json_builder_end_array(builder.get());
    json_builder_set_member_name(builder.get(), "functions");
    json_builder_begin_array(builder.get());
    for (const auto& function : vendor->get_functions()) json_builder_add_string_value(builder.get(), function.c_str());
    json_builder_end_array(builder.get());
    json_builder_end_object(builder.get());
  }
  json_builder_end_array(builder.get());
  json_builder_end_object(builder.get());
  return JsonFile::write(m_path, builder.get(), 4);
}

}  // namespace orvandel::interface::intellisense
