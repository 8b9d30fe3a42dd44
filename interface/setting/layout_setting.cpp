/*
 * Keeps three lists of pages, the open ones, the favourites and the recent ones, and stores them
 * with a database name as one JSON file. load() parses the file through m_file and replaces all
 * three lists; save() writes to_text() back to the path that load() remembered. read_view() and
 * write_view() are counterparts and must name the same members. open() puts one WorkView object in
 * two lists, but loading makes a separate object for each entry.
 */
#include "interface/setting/layout_setting.hpp"

#include <algorithm>

#include <json-glib/json-glib.h>

#include "interface/setting/iso_date.hpp"
#include "interface/setting/work_view.hpp"

namespace orvandel::interface::setting {

namespace {

struct JsonNodeFree {
  void operator()(JsonNode* node) const { json_node_unref(node); }
};
struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};

// A missing member, a JSON null, an array and an object all yield G_TYPE_NONE, so one comparison
// in the caller covers both presence and type. The node is left in `node` for reading the value.
GType member_type(JsonObject* object, const char* name, JsonNode** node) {
  *node = json_object_get_member(object, name);
  return *node && JSON_NODE_HOLDS_VALUE(*node) ? json_node_get_value_type(*node) : G_TYPE_NONE;
}

std::shared_ptr<WorkView> read_view(JsonObject* object) {
  auto view = WorkView::create();
  JsonNode* node = nullptr;
  auto text = [&](const char* name, void (WorkView::*set)(const std::string&)) {
    if (member_type(object, name, &node) == G_TYPE_STRING) ((*view).*set)(json_node_get_string(node));
  };
  auto number = [&](const char* name, void (WorkView::*set)(const int&)) {
    // Only integers pass: a page of 3 is taken, while 3.5 or "3" leaves the view's default.
    if (member_type(object, name, &node) == G_TYPE_INT64) ((*view).*set)(static_cast<int>(json_node_get_int(node)));
  };
  text("view", &WorkView::set_view);
  text("icon", &WorkView::set_icon);
  text("title", &WorkView::set_title);
  text("database", &WorkView::set_database);
  text("schema", &WorkView::set_schema);
  text("object", &WorkView::set_object);
  text("extend", &WorkView::set_extend);
  text("cached", &WorkView::set_cached);
  number("page", &WorkView::set_page);
  number("row", &WorkView::set_row);
  number("column", &WorkView::set_column);
  if (member_type(object, "dirty", &node) == G_TYPE_BOOLEAN) view->set_dirty(json_node_get_boolean(node));
  const char* activated =
      member_type(object, "activated", &node) == G_TYPE_STRING ? json_node_get_string(node) : nullptr;
  // A missing or unreadable date becomes the epoch, so the view has a date for the sort in open()
  // and ranks behind views with later ones.
  view->set_activated(IsoDate::parse_or_epoch(activated));
  return view;
}

void write_view(JsonBuilder* b, const WorkView& view) {
  json_builder_begin_object(b);
  auto text = [b](const char* name, const std::string& value) {
    json_builder_set_member_name(b, name);
    json_builder_add_string_value(b, value.c_str());
  };
  auto number = [b](const char* name, int value) {
    // Zero is left out; reading then keeps the value a new WorkView starts with.
    if (value == 0) return;
    json_builder_set_member_name(b, name);
    json_builder_add_int_value(b, value);
  };
  text("view", view.get_view());
  text("icon", view.get_icon());
  text("title", view.get_title());
  text("database", view.get_database());
  text("schema", view.get_schema());
  text("object", view.get_object());
  text("extend", view.get_extend());
  text("cached", view.get_cached());
  number("page", view.get_page());
  number("row", view.get_row());
  number("column", view.get_column());
  if (view.get_dirty()) {
    json_builder_set_member_name(b, "dirty");
    json_builder_add_boolean_value(b, TRUE);
  }
  text("activated", IsoDate::format(view.get_activated()));
  json_builder_end_object(b);
}

LayoutSetting::Views read_views(JsonObject* object, const char* name) {
  LayoutSetting::Views views;
  JsonNode* node = json_object_get_member(object, name);
  if (!node || !JSON_NODE_HOLDS_ARRAY(node)) return views;
  JsonArray* array = json_node_get_array(node);
  for (guint i = 0; i < json_array_get_length(array); ++i) {
    JsonNode* element = json_array_get_element(array, i);
    if (JSON_NODE_HOLDS_OBJECT(element)) views.push_back(read_view(json_node_get_object(element)));
  }
  return views;
}

// Compares pointers and removes the first match only; a view that is not listed is ignored. After
// load() an entry of another list for the same page is another object and does not match.
void remove_view(LayoutSetting::Views& views, const std::shared_ptr<WorkView>& view) {
  auto it = std::find(views.begin(), views.end(), view);
  if (it != views.end()) views.erase(it);
}

}  // namespace

std::shared_ptr<LayoutSetting> LayoutSetting::create() { return std::make_shared<LayoutSetting>(); }

void LayoutSetting::initialize(int favorite_limit, int recent_limit) {
  m_favorite_limit = favorite_limit;
  m_recent_limit = recent_limit;
}

void LayoutSetting::load(const std::string& path) {
  m_file.set_path(path);
  std::unique_ptr<JsonNode, JsonNodeFree> root(m_file.parse());
  // Returning here keeps the lists, the database and m_path as they were, so save() still writes
  // to the file loaded before; only m_file has moved on to the new path.
  if (!root || !JSON_NODE_HOLDS_OBJECT(root.get())) {
    m_file.mark_damaged("no JSON object");
    return;
  }
  JsonObject* object = json_node_get_object(root.get());
  m_views = read_views(object, "views");
  m_favorites = read_views(object, "favorites");
  m_recents = read_views(object, "recents");
  JsonNode* database = nullptr;
  m_database = member_type(object, "database", &database) == G_TYPE_STRING ? json_node_get_string(database) : "";
  m_path = path;
}

void LayoutSetting::save() {
  if (m_path.empty()) return;
  save_as(m_path);
}

void LayoutSetting::save_as(const std::string& path) { m_file.write_text(path, to_text()); }

std::string LayoutSetting::to_text() const {
  std::unique_ptr<JsonBuilder, GObjectUnref> builder(json_builder_new());
  JsonBuilder* b = builder.get();
  json_builder_begin_object(b);
  // The table holds pointers to the lists, so none is copied for writing.
  for (const auto& [name, views] : {std::pair<const char*, const Views*>{"views", &m_views},
                                    {"favorites", &m_favorites},
                                    {"recents", &m_recents}}) {
    json_builder_set_member_name(b, name);
    json_builder_begin_array(b);
    for (const auto& view : *views) write_view(b, *view);
    json_builder_end_array(b);
  }
  if (!m_database.empty()) {
    json_builder_set_member_name(b, "database");
    json_builder_add_string_value(b, m_database.c_str());
  }
  json_builder_end_object(b);
  std::unique_ptr<JsonNode, JsonNodeFree> root(json_builder_get_root(b));
  return SettingFile::to_text(root.get());
}

void LayoutSetting::open(const std::shared_ptr<WorkView>& view) {
  g_return_if_fail(view != nullptr);
  m_views.push_back(view);
  m_recents.push_back(view);
  // Newest first, and equal dates keep their order, so the view just added comes after older
  // entries of the same date. With a limit of 6, a seventh view makes pop_back() drop the one with
  // the earliest date, which may be the view just opened.
  std::stable_sort(m_recents.begin(), m_recents.end(),
                   [](const auto& a, const auto& b) { return a->get_activated().compare(b->get_activated()) > 0; });
  if (static_cast<unsigned>(m_recent_limit) < m_recents.size()) m_recents.pop_back();
}

void LayoutSetting::close(const std::shared_ptr<WorkView>& view) { remove_view(m_views, view); }

// A limit of 0 is full from the start. favor() does not ask, so a caller that wants the limit kept
// checks this first.
bool LayoutSetting::is_full() const { return m_favorites.size() >= static_cast<unsigned>(m_favorite_limit); }

void LayoutSetting::favor(const std::shared_ptr<WorkView>& view) {
  g_return_if_fail(view != nullptr);
  m_favorites.push_back(view);
}

void LayoutSetting::unfavor(const std::shared_ptr<WorkView>& view) { remove_view(m_favorites, view); }

void LayoutSetting::clear() { m_favorites.clear(); }

}  // namespace orvandel::interface::setting
