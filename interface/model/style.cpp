/*
 * Holds how a node looks, draws it in layers and measures its text with Pango. initialize() ties
 * the style to a canvas, or to an off-screen context without one, and has to run before text is
 * measured. Measured heights and prepared layouts are cached, and check_cache() drops them once
 * the font or the Pango context has changed. Setters report real changes through notify(), and
 * load() uses them, so that reading a document sends the same signals as editing.
 */
#include "interface/model/style.hpp"

#include <cstdint>
#include <map>

#include <cairo.h>
#include <gtkmm/init.h>
#include <json-glib/json-glib.h>
#include <pango/pangocairo.h>

#include "interface/helpers/color_helper.hpp"
#include "interface/model/canvas.hpp"
#include "interface/model/json_member.hpp"
#include "interface/model/model_helper.hpp"
#include "interface/model/node.hpp"

namespace orvandel::interface::model {

namespace {
Gdk::RGBA rgba(double red, double green, double blue, double alpha) {
  Gdk::RGBA color;
  color.set_rgba(red, green, blue, alpha);
  return color;
}

// The comparison is exact, so a colour that differs by a rounding error counts as a change and the
// setters notify.
bool same_color(const Gdk::RGBA& a, const Gdk::RGBA& b) {
  const GdkRGBA* x = a.gobj();
  const GdkRGBA* y = b.gobj();
  return x->red == y->red && x->green == y->green && x->blue == y->blue && x->alpha == y->alpha;
}

// A value that is not readable as a number becomes 0, and load() then stores that 0 rather than
// keeping the previous setting. Texts fall back to an empty string in the same way.
gint64 member_int(ContentValue node) { return json_member::integer_of(node).value_or(0); }
std::string member_string(ContentValue node) { return json_member::string_of(node).value_or(""); }
}  // namespace

// Each style gets its own LineDash, because load() parses into that object in place; with a shared
// default, loading one style would change others.
Style::Style()
    : m_fill_color(rgba(55 / 255.0, 131 / 255.0, 192 / 255.0, 1.0)),
      m_line_dash(std::make_shared<LineDash>()),
      m_line_color(rgba(0, 0, 1, 1)),
      m_font_color(rgba(0, 0, 0, 1)) {}

Style::~Style() = default;

// May be called again for another canvas: whatever was measured or laid out with the previous
// context is dropped. Pango counts sizes in 1/1024 point, so a font size of 10 is set as 10240.
void Style::initialize(Canvas* on_canvas) {
  canvas = on_canvas;
  font_description = Pango::FontDescription();
  font_description.set_family(m_font_name);
  font_description.set_size(m_font_size * PANGO_SCALE);
  m_initialized = true;
  m_off_screen.reset();
  m_text_layout.reset();
  m_cached_texts.clear();
  m_line_height = -1;
}

Glib::RefPtr<Pango::Context> Style::get_context() {
  // The canvas's own context is the one its layouts would get.
  if (canvas) return canvas->get_pango_context();
  if (!m_off_screen) {
    // Off screen (tests, exports without a window) the default font map measures the text.
    static const bool wrappers_ready = [] {
      // The gtkmm wrapper tables must be registered before Glib::wrap() can make a C++ object. The
      // static flag makes this happen once.
      Gtk::init_gtkmm_internals();
      return true;
    }();
    (void)wrappers_ready;
    // The created context comes with a reference of its own, which the wrapper takes over.
    m_off_screen = Glib::wrap(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  }
  return m_off_screen;
}

// The layout is made on first use and stays null until initialize() has run; the measuring methods
// then return 0.
const Glib::RefPtr<Pango::Layout>& Style::get_text_layout() {
  if (!m_text_layout && m_initialized) {
    m_text_layout = Pango::Layout::create(get_context());
    m_text_layout->set_font_description(font_description);
  }
  return m_text_layout;
}

// The font setters change only their own values, and this carries them over. The caches need no
// reset here, since check_cache() compares font descriptions.
void Style::apply_font() {
  font_description.set_family(m_font_name);
  font_description.set_size(m_font_size * PANGO_SCALE);
  if (m_text_layout) m_text_layout->set_font_description(font_description);
}

// The order is the stacking order. The editing veil covers what was drawn before but not this
// node, the hover frame lies under the normal drawing, and the focus handles come on top of the
// content.
void Style::draw(cairo_t* cr, Node& node, double x, double y) {
  g_return_if_fail(cr != nullptr);
  if (node.has_mode(NodeMode::EDITABLE)) draw_editing(cr, node);
  if (node.has_mode(NodeMode::HOVERED)) draw_hover(cr, node);
  draw_normal(cr, node);
  node.draw_content(cr, x, y);
  if (node.has_mode(NodeMode::FOCUSED)) draw_focus(cr, node);
}

void Style::draw_normal(cairo_t* cr, Node& node) {
  cairo_set_line_width(cr, line_width_for_cairo());
  ModelHelper::set_color(cr, m_line_color, opacity_factor());
  m_line_dash->apply(cr);
  cairo_rectangle(cr, node.get_left(), node.get_top(), node.get_width(), node.get_height());
  cairo_stroke(cr);
}

void Style::draw_hover(cairo_t* cr, Node& node) {
  cairo_set_line_width(cr, 5);
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  LineDash::reset(cr);
  // The division drops the fraction: a line width of 2 gives 3, so the frame moves out by 3 and
  // grows by 6 in width and height.
  const int e = (m_line_width + 5) / 2;
  cairo_rectangle(cr, node.get_left() - e, node.get_top() - e, node.get_width() + 2 * e, node.get_height() + 2 * e);
  cairo_stroke(cr);
}

void Style::draw_editing(cairo_t* cr, Node&) {
  cairo_set_source_rgba(cr, 111 / 255.0, 111 / 255.0, 111 / 255.0, 0.5);
  // Everything that can be seen.
  double x1, y1, x2, y2;
  // The clip is reported in user coordinates, so the veil fills the visible area under any zoom or
  // scroll transform.
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
  cairo_fill(cr);
}

void Style::draw_focus(cairo_t* cr, Node& node) { draw_focus_outline(cr, node); }

void Style::draw_focus_outline(cairo_t* cr, Node& node) {
  g_return_if_fail(cr != nullptr);
  const double l = node.get_left(), t = node.get_top(), w = node.get_width(), h = node.get_height();
  // Eight squares of 7, clockwise from the top left. The offset of 3 sets them nearly centred on
  // the edges; at left 0 and width 100 they start at -3, 46.5 and 97.
  const double handles[8][2] = {
      {l - 3, t - 3},         {l + (w - 7) * 0.5, t - 3},     {l + w - 3, t - 3}, {l + w - 3, t + (h - 7) * 0.5},
      {l + w - 3, t + h - 3}, {l + (w - 7) * 0.5, t + h - 3}, {l - 3, t + h - 3}, {l - 3, t + (h - 7) * 0.5},
  };
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  m_line_dash->apply(cr);
  for (int i = 0; i < 8; ++i) {
    // The first handle keeps the black border; the others take the line colour.
    if (i > 0) ModelHelper::set_color(cr, m_line_color);
    cairo_rectangle(cr, handles[i][0], handles[i][1], 7, 7);
    // The white fill covers the inner half of the border and leaves white as the source, which is
    // why the line colour is set anew in each later round.
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
  }
}

int Style::get_text_height(const std::string& text) {
  const auto& text_layout = get_text_layout();
  g_return_val_if_fail(text_layout, 0);
  text_layout->set_height(-1);
  // The layout is shared and handed out by get_text_layout(), so attributes left by another user
  // would distort the measure.
  pango_layout_set_attributes(text_layout->gobj(), nullptr);
  text_layout->set_text(text);
  int width = 0, height = 0;
  text_layout->get_pixel_size(width, height);
  return height;
}

void Style::check_cache() {
  // Asked on every text of every frame: the canvas's context without a wrapper.
  PangoContext* context = canvas ? gtk_widget_get_pango_context(GTK_WIDGET(canvas->gobj())) : get_context()->gobj();
  // Pango changes this serial whenever the context changes, for example its resolution or font
  // map. Together with the font it covers what the cached layouts depend on besides text and
  // width.
  const guint serial = pango_context_get_serial(context);
  if (serial == m_cached_serial && m_cached_font == font_description) return;
  m_cached_texts.clear();
  m_line_height = -1;
  m_cached_serial = serial;
  m_cached_font = font_description;
}

// There are two levels: m_line_height serves repeated calls on this style, with -1 for not
// measured, and the static map serves other styles with the same font and context settings. The
// map has no lock, so calls must stay on one thread.
int Style::get_line_height() {
  g_return_val_if_fail(m_initialized, 0);
  check_cache();
  if (m_line_height >= 0) return m_line_height;
  // The nodes of a model mostly share one font: it is measured once for all of them, under
  // everything that changes the measure.
  const auto kept_context = get_context();
  // The raw pointers below borrow from kept_context, which has to stay in scope while they are
  // used.
  PangoContext* context = kept_context->gobj();
  PangoFontMap* font_map = pango_context_get_font_map(context);
  const cairo_font_options_t* options = pango_cairo_context_get_font_options(context);
  const char* language = pango_language_to_string(pango_context_get_language(context));
  const std::string key = font_description.to_string() + '|' + (language ? language : "") + '|' +
                          std::to_string(pango_cairo_context_get_resolution(context)) + '|' +
                          std::to_string(reinterpret_cast<std::uintptr_t>(font_map)) + '|' +
                          std::to_string(font_map ? pango_font_map_get_serial(font_map) : 0) + '|' +
                          std::to_string(options ? cairo_font_options_hash(options) : 0);
  static std::map<std::string, int> heights;
  auto found = heights.find(key);
  // The text is measured only when the key is new; later styles with an equal key take the stored
  // height.
  if (found == heights.end()) found = heights.emplace(key, get_text_height("Hello world!")).first;
  m_line_height = found->second;
  return m_line_height;
}

// `width` goes to Pango unchanged, so it is in Pango units: 100 pixels are 102400. The returned
// reference points into m_cached_texts and holds only until a later call enlarges or clears that
// vector; copy the RefPtr to keep the layout longer.
const Glib::RefPtr<Pango::Layout>& Style::get_cached_layout(std::size_t slot, const std::string& text, int width) {
  static const Glib::RefPtr<Pango::Layout> none;
  g_return_val_if_fail(m_initialized, none);
  check_cache();
  // Slots up to the requested one are created empty: asking for slot 5 first makes six entries,
  // five of them without a layout.
  if (slot >= m_cached_texts.size()) m_cached_texts.resize(slot + 1);
  CachedText& cached = m_cached_texts[slot];
  // The font is not compared, because check_cache() has already emptied the slots if it changed.
  if (cached.layout && cached.width == width && cached.text == text) return cached.layout;
  if (!cached.layout) {
    cached.layout = Pango::Layout::create(get_context());
    cached.layout->set_font_description(font_description);
    cached.layout->set_ellipsize(Pango::EllipsizeMode::END);
  }
  cached.layout->set_width(width);
  cached.layout->set_text(text);
  cached.text = text;
  cached.width = width;
  return cached.layout;
}

int Style::get_text_width(const std::string& text) {
  const auto& text_layout = get_text_layout();
  g_return_val_if_fail(text_layout, 0);
  // Without a width limit nothing wraps, so the result is the natural width, or that of the widest
  // line if the text has line breaks.
  text_layout->set_width(-1);
  pango_layout_set_attributes(text_layout->gobj(), nullptr);
  text_layout->set_text(text);
  int width = 0, height = 0;
  text_layout->get_pixel_size(width, height);
  return width;
}

int Style::get_char_width() {
  const auto& text_layout = get_text_layout();
  g_return_val_if_fail(text_layout, 0);
  text_layout->set_width(-1);
  pango_layout_set_attributes(text_layout->gobj(), nullptr);
  text_layout->set_text("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789\u4e2d\u56fd\u667a\u9020");
  int width = 0, height = 0;
  text_layout->get_pixel_size(width, height);
  // The sample has 26 letters, 10 digits and 4 Chinese characters, 40 in all. The average is
  // rounded down: 330 pixels give 8.
  return width / 40;
}

// Setting the current value again does nothing, so listeners are not told of changes that are
// none. The other setters follow the same rule.
void Style::set_padding(int padding) {
  if (padding == m_padding) return;
  m_padding = padding;
  notify("padding");
}

void Style::set_opacity(int opacity) {
  if (opacity == m_opacity) return;
  m_opacity = opacity;
  notify("opacity");
}

void Style::set_fill_color(const Gdk::RGBA& color) {
  if (same_color(color, m_fill_color)) return;
  m_fill_color = color;
  notify("fill-color");
}

void Style::set_line_dash(std::shared_ptr<LineDash> dash) {
  g_return_if_fail(dash != nullptr);
  // The pointers are compared, not the patterns, so an equal dash in another object still
  // notifies. The object is shared with the caller, and a later change inside it sends no signal
  // by itself.
  if (dash == m_line_dash) return;
  m_line_dash = std::move(dash);
  notify("line-dash");
}

void Style::set_line_width(int width) {
  if (width == m_line_width) return;
  m_line_width = width;
  notify("line-width");
}

void Style::set_line_color(const Gdk::RGBA& color) {
  if (same_color(color, m_line_color)) return;
  m_line_color = color;
  notify("line-color");
}

void Style::set_font_name(const std::string& name) {
  if (name == m_font_name) return;
  m_font_name = name;
  notify("font-name");
}

void Style::set_font_size(int size) {
  if (size == m_font_size) return;
  m_font_size = size;
  notify("font-size");
}

void Style::set_font_color(const Gdk::RGBA& color) {
  if (same_color(color, m_font_color)) return;
  m_font_color = color;
  notify("font-color");
}

// Writes a complete object, so the caller must have set the member name, or be inside an array,
// beforehand. The names have to match those that load() compares.
void Style::save(JsonBuilder* builder) {
  g_return_if_fail(builder != nullptr);
  using helpers::ColorHelper;
  json_builder_begin_object(builder);
  json_builder_set_member_name(builder, "padding");
  json_builder_add_int_value(builder, m_padding);
  json_builder_set_member_name(builder, "opacity");
  json_builder_add_int_value(builder, m_opacity);
  json_builder_set_member_name(builder, "fill_color");
  json_builder_add_string_value(builder, ColorHelper::color_text_from_rgba(m_fill_color, true).c_str());
  json_builder_set_member_name(builder, "line_dash");
  json_builder_add_string_value(builder, m_line_dash->to_string().c_str());
  json_builder_set_member_name(builder, "line_width");
  json_builder_add_int_value(builder, m_line_width);
  json_builder_set_member_name(builder, "line_color");
  json_builder_add_string_value(builder, ColorHelper::color_text_from_rgba(m_line_color, true).c_str());
  json_builder_set_member_name(builder, "font_name");
  json_builder_add_string_value(builder, m_font_name.c_str());
  json_builder_set_member_name(builder, "font_size");
  json_builder_add_int_value(builder, m_font_size);
  json_builder_set_member_name(builder, "font_color");
  json_builder_add_string_value(builder, ColorHelper::color_text_from_rgba(m_font_color, true).c_str());
  json_builder_end_object(builder);
}

// Members may come in any order. Unknown ones are ignored, missing ones leave the setting as it
// is, and of duplicates the last one wins.
void Style::load(ContentValue object) {
  g_return_if_fail(object.is_object());
  using helpers::ColorHelper;
  for (ContentValue node = object.first(); node; node = node.next()) {
    const std::string_view member = node.key();
    if (member == "padding") set_padding(static_cast<int>(member_int(node)));
    else if (member == "opacity") set_opacity(static_cast<int>(member_int(node)));
    else if (member == "line_width") set_line_width(static_cast<int>(member_int(node)));
    else if (member == "font_size") set_font_size(static_cast<int>(member_int(node)));
    else if (member == "fill_color") set_fill_color(ColorHelper::rgba_from_color_text(member_string(node)));
    else if (member == "line_color") set_line_color(ColorHelper::rgba_from_color_text(member_string(node)));
    else if (member == "font_color") set_font_color(ColorHelper::rgba_from_color_text(member_string(node)));
    else if (member == "font_name") set_font_name(member_string(node));
    else if (member == "line_dash") {
      // The dash is changed in place, which set_line_dash() would not notice, so the signal is
      // sent here whether or not the pattern differs.
      m_line_dash->parse(member_string(node));
      notify("line-dash");
    }
  }
  // Done once after the loop, so that name and size reach the font together whichever came first.
  apply_font();
}

}  // namespace orvandel::interface::model
