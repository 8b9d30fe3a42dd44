/*
 * Moves one snippet set between a JSON file and a shared list model. Construction settles the path
 * and puts the built-in file there if none exists, but reads nothing, so the model is empty until
 * load runs. Loading appends one snippet for each object in the file's array, and saving rebuilds
 * the whole array from the model under the same member names. Because load does not clear the
 * model, loading the same file twice lists its snippets twice.
 */
#include "interface/intellisense/snippet_setting.hpp"

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <json-glib/json-glib.h>

#include "interface/helpers/data_helper.hpp"
#include "interface/intellisense/json_file.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::intellisense {

namespace {

// Deleter for GObject types such as JsonBuilder. A JsonNode is not a GObject, so load pairs it
// with json_node_unref instead.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// A member that is missing, null or of another type gives an empty string, so a malformed field
// does not cost the whole snippet.
std::string string_member(JsonObject* object, const char* name) {
  JsonNode* node = json_object_get_member(object, name);
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return {};
  const char* text = json_node_get_string(node);
  return text ? text : "";
}

// The built-in snippet that earlier versions named as the keyword it begins with, so that the
// keyword and Enter inserted the template: a stored copy of it takes the name it has now. A user's
// own snippet of that name is the user's choice and stays.
constexpr const char* OLD_UPDATE_TRIGGER = "UPDATE";
// Compared exactly, including the spaces before the line feeds, so a stored copy with any edit
// counts as the user's own and keeps its trigger.
constexpr const char* OLD_UPDATE_TEXT = "UPDATE table_reference \nSET column_1 = expr1 \nWHERE where_condition;";
constexpr const char* UPDATE_TRIGGER = "UPDATE_ROWS";

// Only JSON integers count: a missing member, a string or 4.0 gives 0. A range with just an "end"
// of 5 is thus read as 0-5.
int int_member(JsonObject* object, const char* name) {
  JsonNode* node = json_object_get_member(object, name);
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_INT64) return 0;
  return static_cast<int>(json_node_get_int(node));
}

}  // namespace

std::shared_ptr<SnippetSetting> SnippetSetting::create(const std::string& directory) {
  return std::make_shared<SnippetSetting>(directory);
}

SnippetSetting::SnippetSetting(const std::string& directory)
    : m_model(Model::create()), m_path(Glib::build_filename(directory, "snippets.json")) {
  // An existing file is left untouched, so the user's snippets survive each start.
  if (Glib::file_test(m_path, Glib::FileTest::EXISTS)) return;
  // A failed copy is only logged and the object is still made; if there is then no file, load
  // returns false.
  if (!helpers::DataHelper::save_resource_to_file("/app/settings/snippets.json", m_path))
    vossa::foundation::LoggingService::error(nullptr, "failed to save snippets file");
}

bool SnippetSetting::load(const std::string& path) {
  // The path is replaced before the file is looked for, so even a load that fails changes where
  // save writes.
  if (!path.empty()) m_path = path;
  if (!Glib::file_test(m_path, Glib::FileTest::EXISTS)) return false;
  JsonNode* parsed = JsonFile::parse(m_path);
  if (!parsed) return false;
  // Frees the parsed tree on every return below. The array, object and range pointers are borrowed
  // from that tree and must not be released or kept.
  std::unique_ptr<JsonNode, decltype(&json_node_unref)> holder(parsed, json_node_unref);
  JsonNode* root = parsed;
  // Valid JSON whose root is not an array counts as an empty set, not as a failure.
  if (!root || !JSON_NODE_HOLDS_ARRAY(root)) return true;
  JsonArray* array = json_node_get_array(root);
  for (guint i = 0; i < json_array_get_length(array); ++i) {
    JsonNode* element = json_array_get_element(array, i);
    // An element of another kind is skipped and the rest still load.
    if (!JSON_NODE_HOLDS_OBJECT(element)) continue;
    JsonObject* object = json_node_get_object(element);
    auto unit = CodeUnit::create();
    unit->set_trigger(string_member(object, "trigger"));
    unit->set_database(string_member(object, "database"));
    unit->set_category(string_member(object, "category"));
    unit->set_text(string_member(object, "text"));
    unit->set_description(string_member(object, "description"));
    // Both trigger and text must match. The new name exists only in the model until the next save.
    if (unit->get_trigger() == OLD_UPDATE_TRIGGER && unit->get_text() == OLD_UPDATE_TEXT)
      unit->set_trigger(UPDATE_TRIGGER);
    JsonNode* placeholders = json_object_get_member(object, "placeholders");
    if (placeholders && JSON_NODE_HOLDS_ARRAY(placeholders)) {
      JsonArray* ranges = json_node_get_array(placeholders);
      for (guint k = 0; k < json_array_get_length(ranges); ++k) {
        JsonNode* range = json_array_get_element(ranges, k);
        if (!JSON_NODE_HOLDS_OBJECT(range)) continue;
        JsonObject* bounds = json_node_get_object(range);
        // The bounds are stored as read; whether they fit the text is checked by build_snippet
        // when the snippet is accepted.
        unit->get_placeholders().push_back({int_member(bounds, "start"), int_member(bounds, "end")});
      }
    }
    m_model->append(unit);
  }
  return true;
}

// Objects are built from scratch, so members that load does not read are gone from the file after
// a save. Every begin call needs its matching end, since the builder nests by call order.
bool SnippetSetting::save() {
  std::unique_ptr<JsonBuilder, ObjectUnref> builder(json_builder_new());
  json_builder_begin_array(builder.get());
  for (guint i = 0; i < m_model->get_n_items(); ++i) {
    auto unit = m_model->get_item(i);
    if (!unit) continue;
    json_builder_begin_object(builder.get());
    json_builder_set_member_name(builder.get(), "trigger");
    json_builder_add_string_value(builder.get(), unit->get_trigger().c_str());
    json_builder_set_member_name(builder.get(), "database");
    json_builder_add_string_value(builder.get(), unit->get_database().c_str());
    json_builder_set_member_name(builder.get(), "category");
    json_builder_add_string_value(builder.get(), unit->get_category().c_str());
    json_builder_set_member_name(builder.get(), "description");
    json_builder_add_string_value(builder.get(), unit->get_description().c_str());
    json_builder_set_member_name(builder.get(), "text");
    json_builder_add_string_value(builder.get(), unit->get_text().c_str());
    json_builder_set_member_name(builder.get(), "placeholders");
    // Written even without placeholders; load reads the empty array back as no ranges.
    json_builder_begin_array(builder.get());
    for (const auto& range : unit->get_placeholders()) {
      json_builder_begin_object(builder.get());
      json_builder_set_member_name(builder.get(), "start");
      json_builder_add_int_value(builder.get(), range.start);
      json_builder_set_member_name(builder.get(), "end");
      json_builder_add_int_value(builder.get(), range.end);
      json_builder_end_object(builder.get());
    }
    json_builder_end_array(builder.get());
    json_builder_end_object(builder.get());
  }
  json_builder_end_array(builder.get());
  return JsonFile::write(m_path, builder.get(), 2);
}

}  // namespace orvandel::interface::intellisense
