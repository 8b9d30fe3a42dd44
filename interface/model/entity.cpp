/*
 * Draws a database object as a box with a title and a row per column, fits the box to its
 * contents, and saves and loads it as JSON with its description. initialize starts reading the
 * shared icons, the first draw that needs one collects them, and each box keeps them scaled to its
 * own line height. size_to_fit, visible_rows and draw_content rely on the same measures, a header
 * of line height plus two paddings and rows of line height plus one, so they must be changed
 * together.
 */
#include "interface/model/entity.hpp"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <system_error>
#include <vector>

#include <cairo.h>
#include <gdk/gdk.h>
#include <glibmm/i18n.h>
#include <json-glib/json-glib.h>
#include <pango/pangocairo.h>

#include "interface/model/canvas.hpp"
#include "interface/model/json_member.hpp"
#include "interface/model/meta_json.hpp"
#include "interface/model/model_helper.hpp"
#include "interface/model/round_style.hpp"
#include "marnel/meta/meta_column.hpp"

namespace orvandel::interface::model {

using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;
using ::orvandel::model::meta::MetaColumn;

namespace {
// Returns a reference the caller owns, or null after logging a warning.
GdkPixbuf* read_icon(const std::string& name, int size) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_resource_at_scale(("/app/icons/scalable/actions/" + name + ".svg").c_str(),
                                                            size, size, TRUE, &error);
  if (!pixbuf) {
    g_warning("load icon failed: %s", error ? error->message : name.c_str());
    g_clear_error(&error);
  }
  return pixbuf;
}

const char* const BOX_ICONS[] = {"orvandel-entity-key", "orvandel-entity-checked", "orvandel-entity-uncheck"};

// The box icons, each kept at the size of its first request (as the image cache keeps icons). The
// first box starts reading them on a thread of their own, so that the boxes made after it need not
// wait for the picture loader; the first one drawn takes them.
struct BoxIcons {
  std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> ready;
  std::future<std::vector<GdkPixbuf*>> reading;

  static BoxIcons& get() {
    static BoxIcons icons;
    return icons;
  }

  void start(int size) {
    if (size <= 0 || reading.valid() || !ready.empty()) return;
    // Without a thread they are read when first drawn.
    try {
      reading = std::async(std::launch::async, [size] {
        // A failed icon stays in the list as null, because icon() matches results to BOX_ICONS by
        // position.
        std::vector<GdkPixbuf*> read;
        for (const char* name : BOX_ICONS) read.push_back(read_icon(name, size));
        return read;
      });
    } catch (const std::system_error&) {
    }
  }

  Glib::RefPtr<Gdk::Pixbuf> icon(const std::string& name, int size) {
    if (reading.valid()) {
      // Waits for the thread if it is still reading. get() also leaves the future invalid, so this
      // block runs once per started read.
      const auto read = reading.get();
      for (std::size_t i = 0; i < read.size(); ++i)
        if (read[i]) ready[BOX_ICONS[i]] = Glib::wrap(read[i]);
    }
    if (auto found = ready.find(name); found != ready.end()) return found->second;
    if (size <= 0) return {};
    GdkPixbuf* pixbuf = read_icon(name, size);
    // A failed read stores nothing, so the next request for that name tries again.
    return pixbuf ? ready[name] = Glib::wrap(pixbuf) : Glib::RefPtr<Gdk::Pixbuf>();
  }
};

// Data type codes whose length belongs to the type text: character, text, JSON, bit, binary, blob.
bool shows_length(int data_type) {
  return data_type == 24 || data_type == 26 || data_type == 27 || data_type == 28 || data_type == 31 || data_type == 32;
}

void show_layout_at(cairo_t* cr, const Glib::RefPtr<Pango::Layout>& layout, double x, double y) {
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout->gobj());
}

// Draws an icon through a cairo copy kept with the pixbuf: converting it on every row of every
// redraw costs more than the rest of the box.
void paint_icon(cairo_t* cr, const Glib::RefPtr<Gdk::Pixbuf>& icon, double x, double y) {
  static const GQuark key = g_quark_from_static_string("orvandel-model-icon-surface");
  auto* surface = static_cast<cairo_surface_t*>(g_object_get_qdata(G_OBJECT(icon->gobj()), key));
  if (!surface) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon->get_width(), icon->get_height());
    cairo_t* copy = cairo_create(surface);
    gdk_cairo_set_source_pixbuf(copy, icon->gobj(), 0, 0);
    cairo_paint(copy);
    cairo_destroy(copy);
    // The surface is freed together with its pixbuf. A rescaled icon is a new pixbuf and so gets a
    // new surface on its first painting.
    g_object_set_qdata_full(G_OBJECT(icon->gobj()), key, surface,
                            [](gpointer data) { cairo_surface_destroy(static_cast<cairo_surface_t*>(data)); });
  }
  cairo_set_source_surface(cr, surface, x, y);
  cairo_rectangle(cr, x, y, icon->get_width(), icon->get_height());
  cairo_fill(cr);
}
}  // namespace

const ClassInfo& Entity::class_info() {
  static const ClassInfo info = ClassBuilder<Entity, Node>("OrvandelInterfaceModelEntity")
                                    .property("schema", &Entity::get_schema, &Entity::set_schema)
                                    .build();
  return info;
}

Entity::Entity() : Node(RoundStyle::create()) {
  m_font_size = get_style().signal_notify().connect([this](const std::string& name) {
    if (name == "font-size") font_size_change_handler();
  });
}

// The handler captured `this`, so it is disconnected before the members it uses are destroyed.
Entity::~Entity() { m_font_size.disconnect(); }

const Entity::Columns& Entity::get_columns() const {
  // Static, so the returned reference stays valid after the call.
  static const Columns none;
  return none;
}

// Writes one JSON object: properties, style, then the description under `member`, which is left
// out when `meta` is null.
void Entity::save_with_meta(JsonBuilder* builder, const char* member, const ::orvandel::model::meta::MetaObject* meta) {
  g_return_if_fail(builder != nullptr);
  json_builder_begin_object(builder);
  save_properties(builder);
  save_style(builder);
  if (meta) {
    json_builder_set_member_name(builder, member);
    MetaJson::write(builder, *meta);
  }
  json_builder_end_object(builder);
}

// False means that `object` is not a JSON object or lacks `member`, and `meta` is then empty. In
// the second case the properties and style have already been loaded.
bool Entity::load_with_meta(ContentValue object, const char* member, ContentValue& meta) {
  meta = {};
  g_return_val_if_fail(object.is_object(), false);
  load_properties(object);
  load_style(object);
  if (!object.member(member)) return false;
  meta = json_member::get_object(object, member);
  return true;
}

void Entity::initialize(Canvas* on_canvas, double x, double y) {
  Node::initialize(on_canvas, x, y);
  m_key_icon.reset();
  m_checked_icon.reset();
  m_unchecked_icon.reset();
  auto& icons = BoxIcons::get();
  if (icons.ready.empty() && !icons.reading.valid()) icons.start(get_style().get_line_height());
}

// `kept` is the box's own slot for the icon. Scaling puts a new pixbuf there and leaves the shared
// one as it is for other boxes.
const Glib::RefPtr<Gdk::Pixbuf>& Entity::box_icon(Glib::RefPtr<Gdk::Pixbuf>& kept, const char* name) {
  if (kept) return kept;
  const int th = get_style().get_line_height();
  kept = BoxIcons::get().icon(name, th);
  // A box whose font differs from the first one's shows its icons at its own line height.
  if (kept && th > 0 && kept->get_height() != th) kept = kept->scale_simple(th, th, Gdk::InterpType::BILINEAR);
  return kept;
}

void Entity::font_size_change_handler() {
  if (!get_style().is_initialized()) return;
  const int th = get_style().get_line_height();
  if (th <= 0) return;
  // Icons not fetched yet are skipped; box_icon sizes them when they are first drawn.
  for (auto* icon : {&m_key_icon, &m_checked_icon, &m_unchecked_icon})
    if (*icon) *icon = (*icon)->scale_simple(th, th, Gdk::InterpType::BILINEAR);
}

void Entity::size_to_fit() {
  Style& style = get_style();
  const int p = style.get_padding();
  const int th = style.get_line_height();
  const int hh = th + 2 * p;
  const auto& columns = get_columns();
  const double n = static_cast<double>(columns.size());
  // With padding 4 and line height 16 the header is 24, so three columns give 24 + 3 * 20 + 4 =
  // 88. Without columns the box gets 24 + 16 + 8 = 48.
  set_height(columns.empty() ? hh + th + 2 * p : hh + n * (th + p) + p);
  int widest = style.get_text_width(get_schema() + get_name());
  for (const auto& column : columns)
    if (column) widest = std::max(widest, style.get_text_width(column->get_name() + column->get_raw_type()));
  set_width(widest + 4 * p + 16);
}

// Gives the number of column rows to draw, keeping one row back for the "more columns" line when
// not all fit.
int Entity::visible_rows(double height) {
  Style& style = get_style();
  const int p = style.get_padding();
  const int th = style.get_line_height();
  const int hh = th + 2 * p, row = th + p;
  const int n = static_cast<int>(get_columns().size());
  // A row height of zero must return here, since the loop below might never end with it.
  if (row <= 0 || height >= hh + static_cast<double>(n) * row) return n;
  int k = 1;
  while (hh + static_cast<double>(k) * row <= height) ++k;
  // k is one past the rows that fit, and one more goes to the summary. With header 24, rows of 20
  // and height 70, k stops at 3 and one column is shown.
  return std::max(0, k - 2);
}

void Entity::draw_content(cairo_t* cr, double x, double y) {
  const double l = get_left(), t = get_top(), w = get_width(), h = get_height();
  // Written as a negation so that a NaN size is rejected too.
  if (!(w > 0) || !(h > 0)) return;
  Style& style = get_style();
  if (!style.is_initialized()) return;
  const double f = style.opacity_factor();
  const int p = style.get_padding(), lw = style.get_line_width();
  const int th = style.get_line_height();
  const int hh = th + 2 * p;
  const auto& columns = get_columns();
  const int n = static_cast<int>(columns.size());
  const int row = th + p;

  ModelHelper::set_color(cr, style.get_font_color(), f);
  // Each text has its own kept layout: slot 0 the name, then a name and a type per row.
  const auto& title = style.get_cached_layout(0, get_name(), static_cast<int>((w - 2 * p) * PANGO_SCALE));
  int tw = 0, text_height = 0;
  title->get_pixel_size(tw, text_height);
  show_layout_at(cr, title, l + p + (w - 2 * p - tw) * 0.5, t + p);

  double s = hh + p + lw;
  const int visible = visible_rows(h);
  int under = -1;
  // With header 24 and rows of 20, a pointer 50 below the top gives floor(26 / 20) = 1, the second
  // row. -1 matches no row.
  if (has_mode(NodeMode::FOCUSED) && l <= x && x <= l + w && t + hh < y && y <= t + h && row > 0)
    under = static_cast<int>(std::floor((y - (t + hh)) / row));

  const bool designer = canvas ? canvas->get_designer_mode() : true;
  const Gdk::RGBA grey = [] {
    Gdk::RGBA color;
    color.set_rgba(128 / 255.0, 128 / 255.0, 128 / 255.0, 1);
    return color;
  }();
  for (int i = 0; i < visible; ++i) {
    const auto& column = columns[static_cast<std::size_t>(i)];
    const double yi = t + s;
    if (i == under) {
      ModelHelper::set_color(cr, style.get_fill_color(), f * 0.5);
      cairo_rectangle(cr, l, yi, w, row);
      cairo_fill(cr);
    }
    // A null column leaves its row blank but still takes up its height.
    if (column) {
      Glib::RefPtr<Gdk::Pixbuf> icon;
      // In designer mode only primary keys get an icon; otherwise each column shows whether it is
      // selected.
      if (designer) icon = column->get_is_primary_key() ? box_icon(m_key_icon, BOX_ICONS[0]) : nullptr;
      else
        icon = column->get_is_selected() ? box_icon(m_checked_icon, BOX_ICONS[1])
                                         : box_icon(m_unchecked_icon, BOX_ICONS[2]);
      if (icon) paint_icon(cr, icon, l + p, yi + p / 2);
      ModelHelper::set_color(cr, style.get_font_color(), f);
      // Row 0 uses slots 1 and 2, row 1 uses 3 and 4. The summary takes the name slot of the first
      // row not drawn, so no two texts of one drawing share a slot.
      const auto slot = 1 + 2 * static_cast<std::size_t>(i);
      const auto& name = style.get_cached_layout(slot, column->get_name(), -1);
      int nw = 0, nh = 0;
      name->get_pixel_size(nw, nh);
      show_layout_at(cr, name, l + 2 * p + th, yi);

      std::string type = column->get_raw_type();
      if (shows_length(column->get_data_type()))
        type += "(" + std::to_string(static_cast<unsigned long long>(column->get_length())) + ")";
      ModelHelper::set_color(cr, grey, f);
      // The type gets the width left after the name: with box width 200, padding 4, line height 16
      // and a name 50 wide, 200 - 78 - 4 = 118 pixels, converted to Pango units.
      show_layout_at(
          cr, style.get_cached_layout(slot + 1, type, static_cast<int>((w - (2 * p + th + nw + p) - p) * PANGO_SCALE)),
          l + 2 * p + th + nw + p, yi);
    }
    s += row;
  }
  if (visible < n) {
    // After drawn rows the colour carries over from the last one, grey if it ended with a type
    // text.
    if (visible == 0) ModelHelper::set_color(cr, style.get_font_color(), f);
    gchar* summary = g_strdup_printf(_("%d more columns..."), n - visible);
    show_layout_at(cr,
                   style.get_cached_layout(1 + 2 * static_cast<std::size_t>(visible), summary,
                                           static_cast<int>((w - (th + 2 * p) - p) * PANGO_SCALE)),
                   l + th + 2 * p, t + s);
    g_free(summary);
  }
}

}  // namespace orvandel::interface::model
