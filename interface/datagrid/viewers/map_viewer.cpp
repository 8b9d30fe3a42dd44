/*
 * Shows the coordinates found in a value as draggable markers joined by a line, and writes changes
 * back into the value's text. Binding parses the text into points; each point is one marker shared
 * by the path and marker layers and listed in m_points, whose order is the order of the points in
 * the text. Appending or dragging changes a marker first, then save_data reads the markers and
 * rebuilds the text around the old geometry's brackets. Writing the value redraws the markers, so
 * marker pointers must not be kept across a save.
 */
#include "interface/datagrid/viewers/map_viewer.hpp"

#include <cmath>

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/regex.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <shumate/shumate.h>

#include "interface/helpers/signal_guard.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/value_spatial.hpp"
#include "marnel/data/value_string.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::datagrid {

namespace {

constexpr double SEMI_MAJOR_AXIS = 6378245.0;
constexpr double ECCENTRICITY_SQUARED = 0.006693421622965823;
constexpr double BD09_FACTOR = M_PI * 3000.0 / 180.0;

// Held in a function so that it is made on first use. A viewer reads the id once, in its
// constructor, so a new id affects viewers made later; the web map address is read afresh by each
// on_open.
std::string& source_id_setting() {
  static std::string id = "osm-transportmap";
  return id;
}

std::string& web_map_setting() {
  static std::string address;
  return address;
}

GtkWidget* marker_image(const char* icon) {
  GtkWidget* image = gtk_image_new_from_icon_name(icon);
  gtk_image_set_pixel_size(GTK_IMAGE(image), 24);
  return image;
}

// g_ascii_formatd writes a decimal point in any locale; a decimal comma, as in 12,5, would read as
// a separator between two coordinates.
std::string format_number(double value) {
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_formatd(buffer, sizeof buffer, "%.15g", value);
}

// Latitude comes first, matching the order parse_points reads: (1, 2) and (3, 4) give 1 2, 3 4.
std::string join_points(std::vector<MapViewer::Point>::const_iterator begin,
                        std::vector<MapViewer::Point>::const_iterator end) {
  std::string text;
  for (auto it = begin; it != end; ++it) {
    if (!text.empty()) text += ", ";
    text += format_number(it->first) + " " + format_number(it->second);
  }
  return text;
}

// A geometry text with each run of coordinates (the points of one bracket) replaced by a mark, and
// how many points each run held.
struct Shape {
  std::string type;
  // For POLYGON((0 0, 0 5, 5 5, 0 0)) this is POLYGON((M)), with M standing for the mark, and
  // counts holds a single 4.
  std::string skeleton;
  std::vector<std::size_t> counts;
};
// A control character has no place in geometry text, so format_points can take each one it meets
// for a run.
constexpr char RUN_MARK = '\x01';

Shape shape_of(const std::string& text) {
  Shape shape;
  std::size_t i = 0;
  while (i < text.size() && g_ascii_isspace(text[i])) ++i;
  while (i < text.size() && g_ascii_isalpha(text[i])) shape.type += g_ascii_toupper(text[i++]);
  // Per open bracket: whether a run of points started inside it.
  std::vector<bool> in_run;
  for (i = 0; i < text.size();) {
    const char c = text[i];
    const bool running = !in_run.empty() && in_run.back();
    if (c == '(' || c == ')') {
      // Closing a bracket returns to the outer level, where no run has started, so the comma
      // between two rings is copied: they give ((M),(M)).
      if (c == '(') in_run.push_back(false);
      else if (!in_run.empty()) in_run.pop_back();
      shape.skeleton += c;
      ++i;
    } else if (g_ascii_isdigit(c) || c == '-' || c == '+' || c == '.') {
      // One point: its numbers up to the next comma or bracket.
      std::size_t end = i;
      while (end < text.size() && text[end] != ',' && text[end] != '(' && text[end] != ')') ++end;
      // Outside brackets there is nowhere to remember a run, so each point is a run of its own: 1
      // 2, 3 4 gives M, M with counts 1 and 1.
      if (!running) {
        if (!in_run.empty()) in_run.back() = true;
        shape.skeleton += RUN_MARK;
        shape.counts.push_back(0);
      }
      ++shape.counts.back();
      i = end;
    } else if (running && (c == ',' || g_ascii_isspace(c))) {
      ++i;
    } else {
      shape.skeleton += c;
      ++i;
    }
  }
  return shape;
}

}  // namespace

const std::string& MapViewer::tile_source_id() { return source_id_setting(); }
void MapViewer::set_tile_source_id(std::string id) { source_id_setting() = std::move(id); }
const std::string& MapViewer::web_map_address() { return web_map_setting(); }
void MapViewer::set_web_map_address(std::string address) { web_map_setting() = std::move(address); }

MapViewer::MapViewer() {
  set_name("map");
  m_actions = Gio::SimpleActionGroup::create();
  m_switch = Gio::SimpleAction::create("switch", Glib::VARIANT_TYPE_STRING,
                                       Glib::Variant<Glib::ustring>::create("osm-transportmap"));
  m_switch->signal_activate().connect(sigc::mem_fun(*this, &MapViewer::on_switch));
  m_actions->add_action(m_switch);
  m_goto = Gio::SimpleAction::create("goto", Glib::VARIANT_TYPE_STRING, Glib::Variant<Glib::ustring>::create("next"));
  m_goto->signal_activate().connect(sigc::mem_fun(*this, &MapViewer::on_goto));
  m_actions->add_action(m_goto);
  m_actions->add_action("open", sigc::mem_fun(*this, &MapViewer::on_open));
  // Acts on the place of the right click that opened the menu, kept in m_click_x and m_click_y by
  // handle_context_menu.
  m_actions->add_action("append", [this] { append_at(m_click_x, m_click_y); });
  m_actions->add_action("clear", [this] { clear_points(); });
  // An action with its own handler does not flip its state by itself, so the handler sets it to
  // match the layer. The layers are created at the end of the constructor, before anything can
  // activate this.
  m_actions->add_action_bool(
      "marker",
      [this] {
        const bool visible = !gtk_widget_get_visible(GTK_WIDGET(m_marker_layer));
        gtk_widget_set_visible(GTK_WIDGET(m_marker_layer), visible);
        m_actions->lookup_action("marker")->change_state(visible);
      },
      true);
  m_actions->add_action_bool(
      "path",
      [this] {
        const bool visible = !gtk_widget_get_visible(GTK_WIDGET(m_path_layer));
        gtk_widget_set_visible(GTK_WIDGET(m_path_layer), visible);
        m_actions->lookup_action("path")->change_state(visible);
      },
      true);
  insert_action_group("SimpleMap", m_actions);

  m_append_button = Gtk::make_managed<Gtk::Button>();
  m_append_button->set_has_frame(false);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("mark-location-symbolic");
  box->append(*icon);
  box->append(*Gtk::make_managed<Gtk::Label>(_("Append")));
  m_append_button->set_child(*box);
  m_append_button->set_tooltip_text(_("Append location on the map"));
  // The toolbar holds the button only while the page shows; the viewer owns it throughout (sunk,
  // so that it goes with the viewer even if it never reached a toolbar).
  g_object_ref_sink(m_append_button->gobj());
  m_append_button->signal_clicked().connect([this] {
    GtkWidget* map = GTK_WIDGET(shumate_simple_map_get_map(m_map));
    append_at(gtk_widget_get_width(map) / 2, gtk_widget_get_height(map) / 2);
  });

  m_map = shumate_simple_map_new();
  m_registry = shumate_map_source_registry_new_with_defaults();
  ShumateViewport* viewport = shumate_simple_map_get_viewport(m_map);
  if (g_list_model_get_n_items(G_LIST_MODEL(m_registry)) > 0) {
    // An id the registry lacks gives null here; has_tiles() then answers false.
    if (auto* source = shumate_map_source_registry_get_by_id(m_registry, tile_source_id().c_str())) {
      shumate_simple_map_set_map_source(m_map, source);
    } else {
      // No tiles: the first source only places locations, and nothing is ever downloaded.
      auto* reference = SHUMATE_MAP_SOURCE(g_list_model_get_item(G_LIST_MODEL(m_registry), 0));
      shumate_viewport_set_reference_map_source(viewport, reference);
      g_object_unref(reference);
    }
  }
  auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
  scrolled->set_hexpand(true);
  scrolled->set_vexpand(true);
  gtk_scrolled_window_set_child(scrolled->gobj(), GTK_WIDGET(m_map));
  append(*scrolled);

  build_menu();
  auto click = Gtk::GestureClick::create();
  click->set_button(3);
  click->signal_pressed().connect(sigc::mem_fun(*this, &MapViewer::handle_context_menu));
  add_controller(click);

  m_path_layer = shumate_path_layer_new(viewport);
  m_marker_layer = shumate_marker_layer_new_full(viewport, GTK_SELECTION_SINGLE);
  // Layers added later lie above, so the markers stay on top of the line and can be grabbed.
  shumate_simple_map_add_overlay_layer(m_map, SHUMATE_LAYER(m_path_layer));
  shumate_simple_map_add_overlay_layer(m_map, SHUMATE_LAYER(m_marker_layer));
}

MapViewer::~MapViewer() {
  // Releases the references append_point took; the layers hold their own.
  for (auto* point : m_points) g_object_unref(point);
  if (m_registry) g_object_unref(m_registry);
  if (m_append_button) m_append_button->unreference();
}

void MapViewer::build_menu() {
  // One menu for every viewer (the sources are the registry's defaults): a popover keeps part of
  // each menu model it was given.
  static const Glib::RefPtr<Gio::Menu> shared = [this] {
    auto menu = Gio::Menu::create();
    auto go = Gio::Menu::create();
    const std::pair<const char*, const char*> targets[] = {
        {N_("First location"), "first"}, {N_("Next location"), "next"}, {N_("Last location"), "last"}};
    for (const auto& [label, target] : targets) {
      auto item = Gio::MenuItem::create(_(label), "");
      item->set_action_and_target("SimpleMap.goto", Glib::Variant<Glib::ustring>::create(target));
      go->append_item(item);
    }
    menu->append_section(go);
    auto open = Gio::Menu::create();
    open->append(_("Open with web map"), "SimpleMap.open");
    menu->append_section(open);
    auto edit = Gio::Menu::create();
    edit->append(_("Append location"), "SimpleMap.append");
    edit->append(_("Clear location"), "SimpleMap.clear");
    menu->append_section(edit);
    auto layers = Gio::Menu::create();
    layers->append(_("Marker layer"), "SimpleMap.marker");
    layers->append(_("Path layer"), "SimpleMap.path");
    menu->append_section(layers);
    auto sources = Gio::Menu::create();
    const guint n = g_list_model_get_n_items(G_LIST_MODEL(m_registry));
    for (guint i = 0; i < n; ++i) {
      auto* source = SHUMATE_MAP_SOURCE(g_list_model_get_item(G_LIST_MODEL(m_registry), i));
      const std::string id = shumate_map_source_get_id(source);
      if (id.rfind("owm-", 0) != 0) {
        auto item = Gio::MenuItem::create(shumate_map_source_get_name(source), "");
        item->set_action_and_target("SimpleMap.switch", Glib::Variant<Glib::ustring>::create(id));
        sources->append_item(item);
      }
      g_object_unref(source);
    }
    auto switch_section = Gio::Menu::create();
    switch_section->append_submenu(_("Switch Map"), sources);
    menu->append_section(switch_section);
    return menu;
  }();
  m_popover = Gtk::make_managed<Gtk::PopoverMenu>(shared);
  m_popover->set_has_arrow(false);
  append(*m_popover);
}

void MapViewer::initialize(Gtk::Box& toolbar) {
  if (!m_append_button->get_parent()) toolbar.append(*m_append_button);
  m_initialized = true;
}

void MapViewer::deactivate(Gtk::Box& toolbar) {
  // Removing drops the toolbar's reference; the viewer's own keeps the button for the next
  // initialize.
  if (m_append_button->get_parent() == &toolbar) toolbar.remove(*m_append_button);
}

void MapViewer::import_async(const std::string&, vossa::foundation::AsyncCallback<void> callback) {
  complete_later(callback);
}

// Finds pairs of numbers wherever they stand and passes over words and brackets: LINESTRING(1 2, 3
// 4) gives (1, 2) and (3, 4). The first of a pair is taken as the latitude. A text without a pair
// gives no points.
std::vector<MapViewer::Point> MapViewer::parse_points(const std::string& text) {
  static const auto regex = Glib::Regex::create("(?<lat>[\\d\\.\\-]+)[\\s\\,]+(?<lon>[\\d\\.\\-]+)[\\s\\,]*",
                                                Glib::Regex::CompileFlags::MULTILINE);
  std::vector<Point> points;
  Glib::MatchInfo match;
  const Glib::ustring upper = Glib::ustring(text).uppercase();
  for (regex->match(upper, match); match.matches(); match.next()) {
    const std::string lat = match.fetch_named("lat");
    const std::string lon = match.fetch_named("lon");
    points.emplace_back(g_ascii_strtod(lat.c_str(), nullptr), g_ascii_strtod(lon.c_str(), nullptr));
  }
  return points;
}

// Writes the points into the form of old_text. Expects them in the order parse_points gave, with
// added ones at the end. When there are at least as many points as before, the old words and
// brackets are kept and the coordinates replaced; otherwise a simple geometry is chosen by the old
// type and the number of points.
std::string MapViewer::format_points(const std::string& old_text, const std::vector<Point>& points) {
  if (points.empty()) return {};
  const Shape shape = shape_of(old_text);
  std::size_t held = 0;
  for (auto count : shape.counts) held += count;
  const bool polygon = shape.type.find("POLYGON") != std::string::npos;
  // A text without points, a point that gained more, or points taken away: the plain shape.
  if (shape.counts.empty() || points.size() < held || (shape.type == "POINT" && points.size() > 1)) {
    if (points.size() == 1) return "POINT(" + join_points(points.begin(), points.end()) + ")";
    if (shape.type == "POINT" || shape.type == "MULTIPOINT")
      return "MULTIPOINT(" + join_points(points.begin(), points.end()) + ")";
    if (polygon && points.size() >= 3) {
      auto ring = points;
      // A ring must end on its first point: 0 0, 0 5, 5 5 gets a second 0 0 at the end, while a
      // ring already closed is left alone.
      if (ring.front() != ring.back()) ring.push_back(ring.front());
      return "POLYGON((" + join_points(ring.begin(), ring.end()) + "))";
    }
    return "LINESTRING(" + join_points(points.begin(), points.end()) + ")";
  }
  // Each run takes as many points as it held, the last one the points added.
  std::string text;
  std::size_t run = 0, next = 0;
  for (const char c : shape.skeleton) {
    if (c != RUN_MARK) {
      text += c;
      continue;
    }
    // With runs of 4 and 4 and 9 points, the first takes 4 and the last 9 - 4 = 5. There are at
    // least as many points as the runs held, as checked above, so the subtraction cannot go below
    // zero.
    const std::size_t count = run + 1 == shape.counts.size() ? points.size() - next : shape.counts[run];
    std::vector<Point> part(points.begin() + static_cast<std::ptrdiff_t>(next),
                            points.begin() + static_cast<std::ptrdiff_t>(next + count));
    // A ring ends where it starts, wherever its first marker was moved; points added go before
    // its closing point.
    if (polygon && part.size() > 1) {
      // counts[run] - 1 is the old closing point. For a ring A B C A with D added, part is A B C A
      // D; index 3 goes, leaving A B C D, and the first point is put at the end: A B C D A.
      part.erase(part.begin() + static_cast<std::ptrdiff_t>(shape.counts[run] - 1));
      part.push_back(part.front());
    }
    text += join_points(part.begin(), part.end());
    next += count;
    ++run;
  }
  return text;
}

// Shifts a location into the coordinates on_open puts into the web map address, in two steps: an
// offset in metres for places inside a longitude and latitude box, then a tiny distortion and a
// fixed shift for all places. Takes and returns latitude before longitude, in degrees.
MapViewer::Point MapViewer::to_web_map(double latitude, double longitude) {
  double phi = latitude;
  double lambda = longitude;
  if (lambda >= 72.004 && lambda <= 137.8347 && phi >= 0.8293 && phi <= 55.8271) {
    // x and y are degrees from 105 east, 35 north. At that spot both are 0, the sine terms vanish,
    // and the offsets are d_lat = -100 and d_lon = 300 metres.
    const double x = lambda - 105.0;
    const double y = phi - 35.0;
    const double ripple = (20.0 * std::sin(6.0 * x * M_PI) + 20.0 * std::sin(2.0 * x * M_PI)) * 2.0 / 3.0;
    double d_lat = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x)) + ripple;
    d_lat += (20.0 * std::sin(y * M_PI) + 40.0 * std::sin(y / 3.0 * M_PI)) * 2.0 / 3.0;
    d_lat += (160.0 * std::sin(y / 12.0 * M_PI) + 320.0 * std::sin(y * M_PI / 30.0)) * 2.0 / 3.0;
    double d_lon = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x)) + ripple;
    d_lon += (20.0 * std::sin(x * M_PI) + 40.0 * std::sin(x / 3.0 * M_PI)) * 2.0 / 3.0;
    d_lon += (150.0 * std::sin(x / 12.0 * M_PI) + 300.0 * std::sin(x / 30.0 * M_PI)) * 2.0 / 3.0;
    const double r = phi / 180.0 * M_PI;
    const double m = 1.0 - ECCENTRICITY_SQUARED * std::sin(r) * std::sin(r);
    const double sqrt_m = std::sqrt(m);
    // Divides metres by the length of a degree at this latitude. At 35 north a degree of latitude
    // is about 110,940 m, so -100 m becomes about -0.0009; a degree of longitude is about 91,290
    // m, so 300 m becomes about 0.0033.
    phi += d_lat * 180.0 / ((SEMI_MAJOR_AXIS * (1.0 - ECCENTRICITY_SQUARED)) / (m * sqrt_m) * M_PI);
    lambda += d_lon * 180.0 / (SEMI_MAJOR_AXIS / sqrt_m * std::cos(r) * M_PI);
  }
  // Distance and angle from 0, 0 are each changed by a small wave. At latitude 0, longitude 0 the
  // distance is 0, so just the fixed shift is left: 0.006 and 0.0065.
  const double z = std::sqrt(lambda * lambda + phi * phi) + 0.00002 * std::sin(phi * BD09_FACTOR);
  const double theta = std::atan2(phi, lambda) + 0.000003 * std::cos(lambda * BD09_FACTOR);
  return {z * std::sin(theta) + 0.006, z * std::cos(theta) + 0.0065};
}

bool MapViewer::has_tiles() const { return shumate_simple_map_get_map_source(m_map) != nullptr; }

double MapViewer::get_zoom_level() const {
  return shumate_viewport_get_zoom_level(shumate_simple_map_get_viewport(m_map));
}

void MapViewer::set_zoom_level(double level) {
  shumate_viewport_set_zoom_level(shumate_simple_map_get_viewport(m_map), level);
}

std::vector<MapViewer::Point> MapViewer::get_points() const {
  std::vector<Point> points;
  for (auto* point : m_points)
    points.emplace_back(shumate_location_get_latitude(SHUMATE_LOCATION(point)),
                        shumate_location_get_longitude(SHUMATE_LOCATION(point)));
  return points;
}

// Empties the map alone; the bound value keeps its text until the next append saves the new set of
// points.
void MapViewer::clear_points() {
  shumate_path_layer_remove_all(m_path_layer);
  shumate_marker_layer_remove_all(m_marker_layer);
  for (auto* point : m_points) g_object_unref(point);
  m_points.clear();
  m_goto_index = 0;
}

void MapViewer::update_view_content() {
  clear_points();
  auto value = bound_value();
  if (!value || value->get_is_null()) return;
  for (const auto& [latitude, longitude] : parse_points(value->to_string())) append_point(latitude, longitude);
  if (!m_points.empty()) center_point(m_points.back());
}

ShumateMarker* MapViewer::append_point(double latitude, double longitude) {
  ShumateMarker* point = shumate_point_new();
  // A new marker starts floating; the viewer takes its own reference so that m_points stays valid
  // whatever the layers do.
  g_object_ref_sink(point);
  shumate_location_set_location(SHUMATE_LOCATION(point), latitude, longitude);
  shumate_marker_set_child(point, marker_image("orvandel-location-normal"));
  shumate_marker_set_selectable(point, TRUE);
  GtkGesture* drag = gtk_gesture_drag_new();
  helpers::SignalGuard::connect<&MapViewer::on_drag_begin>(drag, "drag-begin", this);
  helpers::SignalGuard::connect<&MapViewer::on_drag_update>(drag, "drag-update", this);
  helpers::SignalGuard::connect<&MapViewer::on_drag_end>(drag, "drag-end", this);
  gtk_widget_add_controller(GTK_WIDGET(point), GTK_EVENT_CONTROLLER(drag));
  m_points.push_back(point);
  // The path uses the marker itself as its node, so dragging the marker bends the line with no
  // further work.
  shumate_path_layer_add_node(m_path_layer, SHUMATE_LOCATION(point));
  shumate_marker_layer_add_marker(m_marker_layer, point);
  return point;
}

void MapViewer::save_data() {
  auto value = bound_value();
  if (!value) return;
  // A NULL value starts from no text, so its first point is written as a POINT.
  const std::string old_text = value->get_is_null() ? std::string() : value->to_string();
  // The points move; the geometry keeps its SRID, which its text leaves out.
  const auto split = model::data::ValueSpatial::split_text(old_text);
  auto* spatial = dynamic_cast<const model::data::ValueSpatial*>(value.get());
  // A spatial value knows its SRID; for other values it is taken from the text's prefix. With 4326
  // and a point moved to 3 4 the result is SRID=4326;POINT(3 4). No prefix is written for an SRID
  // of 0 or when no points are left.
  const std::uint32_t srid = spatial ? spatial->get_srid().value_or(0) : split.srid.value_or(0);
  std::string text = format_points(split.srid ? std::string(split.wkt) : old_text, get_points());
  if (!text.empty() && srid != 0) text = "SRID=" + std::to_string(srid) + ";" + text;
  emit_changing();
  replace_bound_value(model::data::ValueString::create(text, value->get_data_type()));
  m_dirty = true;
  emit_changed();
}

void MapViewer::move_point(std::size_t index, double latitude, double longitude) {
  if (index >= m_points.size()) return;
  shumate_location_set_location(SHUMATE_LOCATION(m_points[index]), latitude, longitude);
  save_data();
}

void MapViewer::append_at(double x, double y) {
  double latitude = 0, longitude = 0;
  ShumateViewport* viewport = shumate_simple_map_get_viewport(m_map);
  shumate_viewport_widget_coords_to_location(viewport, GTK_WIDGET(shumate_simple_map_get_map(m_map)), x, y, &latitude,
                                             &longitude);
  // save_data reads m_points, so the marker must be in it first; being last there, it joins the
  // last run of the geometry.
  append_point(latitude, longitude);
  save_data();
}

void MapViewer::center_point(ShumateMarker* point) {
  ShumateMap* map = shumate_simple_map_get_map(m_map);
  shumate_map_set_animate_zoom(map, TRUE);
  const double latitude = shumate_location_get_latitude(SHUMATE_LOCATION(point));
  const double longitude = shumate_location_get_longitude(SHUMATE_LOCATION(point));
  shumate_map_center_on(map, latitude, longitude);
  // Zooms in one level a second, up to two levels below the most detailed.
  g_object_ref(map);
  // The timer holds the map, not the viewer, and the reference taken above keeps the map alive
  // until the last tick gives it back. Returning false ends the timer.
  Glib::signal_timeout().connect(
      [map, latitude, longitude]() {
        ShumateViewport* viewport = shumate_map_get_viewport(map);
        // Steps before testing, so there is at least one step: from 15 with a maximum of 20, the
        // ticks reach 16, 17 and 18, and 18 < 18 stops there.
        shumate_viewport_set_zoom_level(viewport, shumate_viewport_get_zoom_level(viewport) + 1);
        shumate_map_center_on(map, latitude, longitude);
        const bool more =
            shumate_viewport_get_zoom_level(viewport) < shumate_viewport_get_max_zoom_level(viewport) - 2.0;
        // The zoom test comes before this, as the viewport belongs to the map that may go here.
        if (!more) g_object_unref(map);
        return more;
      },
      1000);
}

void MapViewer::on_goto(const Glib::VariantBase& parameter) {
  const std::string target = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
  m_goto->set_state(parameter);
  if (m_points.empty()) return;
  const int last = static_cast<int>(m_points.size()) - 1;
  if (target == "next") {
    // Wraps around: with three points the index runs 0, 1, 2, 0.
    m_goto_index = m_goto_index + 1 > last ? 0 : m_goto_index + 1;
  } else if (target == "last") {
    m_goto_index = last;
  } else {
    m_goto_index = 0;
  }
  center_point(m_points[static_cast<std::size_t>(m_goto_index)]);
}

void MapViewer::on_switch(const Glib::VariantBase& parameter) {
  const std::string id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
  shumate_simple_map_set_map_source(m_map, shumate_map_source_registry_get_by_id(m_registry, id.c_str()));
  m_switch->set_state(parameter);
}

void MapViewer::on_open() {
  double latitude = 0, longitude = 0;
  shumate_viewport_widget_coords_to_location(shumate_simple_map_get_viewport(m_map),
                                             GTK_WIDGET(shumate_simple_map_get_map(m_map)), m_click_x, m_click_y,
                                             &latitude, &longitude);
  const auto [phi, lambda] = to_web_map(latitude, longitude);
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  // The number needs a decimal point in any locale, since a comma separates latitude from
  // longitude. The buffer serves both numbers, which works because uri has copied the first before
  // the second is written.
  std::string uri = web_map_address() + "/marker?location=" + g_ascii_formatd(buffer, sizeof buffer, "%f", phi);
  uri += std::string(",") + g_ascii_formatd(buffer, sizeof buffer, "%f", lambda);
  uri += _("&title=Orvandel&content=Orvandel%09shared%09location&output=html&src=Orvandel");
  GError* error = nullptr;
  // Only web addresses leave the application.
  const bool web = uri.rfind("https://", 0) == 0 || uri.rfind("http://", 0) == 0;
  // An address of another kind is not launched but logged like a failed launch; error is then
  // still null, which the check below allows for.
  if (!web || !g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
    vossa::foundation::LoggingService::warning(nullptr, "open map with location failed: %s", uri.c_str());
  if (error) g_error_free(error);
}

void MapViewer::handle_context_menu(int, double x, double y) {
  m_click_x = x;
  m_click_y = y;
  m_popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 0, 0));
  m_popover->popup();
}

void MapViewer::marker_drag_begin_handler(GtkGestureDrag* gesture, double, double) {
  auto* marker = SHUMATE_MARKER(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture)));
  shumate_marker_set_child(marker, marker_image("orvandel-location-selected"));
  // Claiming the sequence keeps the map's own drag gesture from panning at the same time.
  gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
  // Starts from the marker's own place, not the pointer's, so a marker grabbed off its centre does
  // not jump.
  shumate_viewport_location_to_widget_coords(
      shumate_simple_map_get_viewport(m_map), GTK_WIDGET(shumate_simple_map_get_map(m_map)),
      shumate_location_get_latitude(SHUMATE_LOCATION(marker)), shumate_location_get_longitude(SHUMATE_LOCATION(marker)),
      &m_drag_x, &m_drag_y);
}

void MapViewer::on_drag_begin(GtkGestureDrag* gesture, double x, double y, gpointer self) {
  static_cast<MapViewer*>(self)->marker_drag_begin_handler(gesture, x, y);
}

// The gesture's offsets count from where the drag began, so the marker moves from there.
void MapViewer::drag_to(ShumateMarker* marker, double dx, double dy) {
  double latitude = 0, longitude = 0;
  // A marker that began at 100, 80 with offsets 5 and -3 goes to 105, 77 in the map's widget
  // coordinates.
  shumate_viewport_widget_coords_to_location(shumate_simple_map_get_viewport(m_map),
                                             GTK_WIDGET(shumate_simple_map_get_map(m_map)), m_drag_x + dx,
                                             m_drag_y + dy, &latitude, &longitude);
  shumate_location_set_location(SHUMATE_LOCATION(marker), latitude, longitude);
}

void MapViewer::on_drag_update(GtkGestureDrag* gesture, double dx, double dy, gpointer self) {
  auto* marker = SHUMATE_MARKER(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture)));
  static_cast<MapViewer*>(self)->drag_to(marker, dx, dy);
}

void MapViewer::on_drag_end(GtkGestureDrag* gesture, double dx, double dy, gpointer self) {
  auto* viewer = static_cast<MapViewer*>(self);
  auto* marker = SHUMATE_MARKER(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture)));
  viewer->drag_to(marker, dx, dy);
  shumate_marker_set_child(marker, marker_image("orvandel-location-normal"));
  // Writing the value redraws every marker, this one included: not while its gesture runs.
  Glib::signal_idle().connect_once([viewer, closing = viewer->get_cancellable()] {
    // The viewer may be gone when the idle runs; closing has its own reference and is tested
    // before viewer is touched.
    if (!closing->is_cancelled()) viewer->save_data();
  });
}

}  // namespace orvandel::interface::datagrid
