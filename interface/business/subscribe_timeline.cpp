/*
 * Converts the home-page feed between JSON and Showcase objects. load and parse differ only in
 * where the text comes from: both let JsonGuard fill a parser and then share timeline_of, which
 * builds each message through showcase_of. Reading is lenient about single members, which fall
 * back to a default, but throws when the text cannot be loaded. save writes the same members back,
 * so a member added to one direction belongs in the other too.
 */
#include "interface/business/subscribe_timeline.hpp"

#include <giomm/file.h>
#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <json-glib/json-glib.h>

#include "interface/business/showcase.hpp"
#include "vossa/helpers/json_guard.hpp"

namespace orvandel::interface::business {

namespace {

// A missing member and one of another type both give the fallback: "title": 5 is treated as if
// there were no title. The type check also matters because json_node_get_string returns null for a
// value that is not a string, and a std::string cannot be built from null.
std::string text_member(JsonObject* object, const char* name, const std::string& fallback) {
  if (!json_object_has_member(object, name)) return fallback;
  JsonNode* node = json_object_get_member(object, name);
  if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING) return json_node_get_string(node);
  return fallback;
}

// ISO 8601 text, read as UTC when it names no zone; anything else gives no date.
Glib::DateTime date_member(JsonObject* object, const char* name, const Glib::DateTime& fallback) {
  // Only a missing member takes the fallback. One that is present but unreadable gives an empty
  // date, so callers must test a date before using it.
  if (!json_object_has_member(object, name)) return fallback;
  JsonNode* node = json_object_get_member(object, name);
  if (!JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return {};
  GTimeZone* utc = g_time_zone_new_utc();
  GDateTime* parsed = g_date_time_new_from_iso8601(json_node_get_string(node), utc);
  g_time_zone_unref(utc);
  // The wrapper takes over the parsed reference, so it is not released here.
  return parsed ? Glib::wrap(parsed) : Glib::DateTime();
}

// The new Showcase supplies the fallbacks: a message without "action" stays a "hyperlink", and one
// without dates carries the time at which it was read.
std::shared_ptr<Showcase> showcase_of(JsonObject* object) {
  auto item = std::make_shared<Showcase>();
  if (json_object_has_member(object, "id")) {
    JsonNode* node = json_object_get_member(object, "id");
    // Only a JSON integer counts; "7" in quotes or 7.5 leaves the id at 0.
    if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_INT64)
      item->id = static_cast<int>(json_node_get_int(node));
  }
  item->action = text_member(object, "action", item->action);
  item->locale = text_member(object, "locale", item->locale);
  item->title = text_member(object, "title", item->title);
  item->tooltip = text_member(object, "tooltip", item->tooltip);
  item->start = date_member(object, "start", item->start);
  item->arrive = date_member(object, "arrive", item->arrive);
  item->content = text_member(object, "content", item->content);
  item->target = text_member(object, "target", item->target);
  return item;
}

// The nodes belong to the parser and are only borrowed. Every text is copied into the Showcase, so
// the caller may release the parser as soon as this returns. An empty document gives null, while
// an object without a "broadcasts" array gives a feed with no messages.
std::shared_ptr<SubscribeTimeline> timeline_of(JsonParser* parser) {
  JsonNode* root = json_parser_get_root(parser);
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return nullptr;
  auto timeline = std::make_shared<SubscribeTimeline>();
  JsonObject* object = json_node_get_object(root);
  if (json_object_has_member(object, "broadcasts")) {
    JsonNode* node = json_object_get_member(object, "broadcasts");
    if (JSON_NODE_HOLDS_ARRAY(node)) {
      JsonArray* array = json_node_get_array(node);
      for (guint i = 0; i < json_array_get_length(array); ++i) {
        // Elements that are not objects are skipped, and the others keep their order.
        JsonNode* element = json_array_get_element(array, i);
        if (JSON_NODE_HOLDS_OBJECT(element))
          timeline->get_broadcasts().push_back(showcase_of(json_node_get_object(element)));
      }
    }
  }
  return timeline;
}

}  // namespace

std::shared_ptr<SubscribeTimeline> SubscribeTimeline::load(const std::string& filename) {
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  if (!vossa::helpers::JsonGuard::load_file(parser, filename, &error)) {
    g_object_unref(parser);
    // Glib::Error takes ownership of the GError, so it is not freed here; the parser has to be
    // released before the throw.
    throw Glib::Error(error);
  }
  auto timeline = timeline_of(parser);
  g_object_unref(parser);
  return timeline;
}

std::shared_ptr<SubscribeTimeline> SubscribeTimeline::parse(const std::string& text) {
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  if (!vossa::helpers::JsonGuard::load_data(parser, text, _("The feed"), &error)) {
    g_object_unref(parser);
    throw Glib::Error(error);
  }
  auto timeline = timeline_of(parser);
  g_object_unref(parser);
  return timeline;
}

void SubscribeTimeline::save(const std::string& filename) const {
  JsonBuilder* builder = json_builder_new();
  json_builder_begin_object(builder);
  json_builder_set_member_name(builder, "broadcasts");
  json_builder_begin_array(builder);
  // Each entry is dereferenced unchecked, so the list must hold no null pointers.
  for (const auto& item : m_broadcasts) {
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "id");
    json_builder_add_int_value(builder, item->id);
    const std::pair<const char*, const std::string*> texts[] = {
        {"action", &item->action}, {"locale", &item->locale}, {"title", &item->title}, {"tooltip", &item->tooltip}};
    for (const auto& [name, value] : texts) {
      json_builder_set_member_name(builder, name);
      json_builder_add_string_value(builder, value->c_str());
    }
    json_builder_set_member_name(builder, "start");
    // An empty date cannot be formatted, yet its member is still written: if it were left out,
    // loading would put in the time of loading.
    json_builder_add_string_value(builder, item->start ? item->start.format_iso8601().c_str() : "");
    json_builder_set_member_name(builder, "arrive");
    json_builder_add_string_value(builder, item->arrive ? item->arrive.format_iso8601().c_str() : "");
    json_builder_set_member_name(builder, "content");
    json_builder_add_string_value(builder, item->content.c_str());
    json_builder_set_member_name(builder, "target");
    json_builder_add_string_value(builder, item->target.c_str());
    json_builder_end_object(builder);
  }
  json_builder_end_array(builder);
  json_builder_end_object(builder);
  JsonGenerator* generator = json_generator_new();
  JsonNode* root = json_builder_get_root(builder);
  json_generator_set_root(generator, root);
  json_generator_set_pretty(generator, TRUE);
  json_generator_set_indent(generator, 2);
  GError* error = nullptr;
  bool ok = json_generator_to_file(generator, filename.c_str(), &error);
  json_node_unref(root);
  g_object_unref(generator);
  g_object_unref(builder);
  // Everything is released before either throw. The second one covers a failure that left no
  // GError and has just the file name to report.
  if (!ok) {
    if (error) throw Glib::Error(error);
    throw Gio::Error(Gio::Error::FAILED, filename);
  }
}

}  // namespace orvandel::interface::business
