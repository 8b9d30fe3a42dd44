#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gdkmm/rgba.h>
#include <glibmm/refptr.h>
#include <pangomm/fontdescription.h>
#include <pangomm/layout.h>
#include <sigc++/signal.h>

#include "interface/model/content_tree.hpp"
#include "interface/model/line_dash.hpp"

typedef struct _cairo cairo_t;
typedef struct _JsonBuilder JsonBuilder;

namespace orvandel::interface::model {

class Canvas;
class Node;

// How a node looks: the frame it gets in each interaction state (normal, hovered, focused, being
// edited), the colours, outline, padding, opacity and font its content uses, and the text layout
// with which the node measures and draws text. It writes itself as the "style" object of a node in
// a model file. This base draws a plain rectangle frame.
class Style {
public:
  static std::shared_ptr<Style> create() { return std::make_shared<Style>(); }
  Style();
  virtual ~Style();
  Style(const Style&) = delete;
  Style& operator=(const Style&) = delete;

  // The drawing area the node lives on; not owned, null before initialize.
  Canvas* canvas = nullptr;
  Pango::FontDescription font_description;

  // Keeps the canvas and makes the font description. Without a canvas (a node drawn off screen) the
  // text is laid out with the default font map.
  virtual void initialize(Canvas* canvas);
  // Editing veil, hover halo, normal frame, the node's content and focus handles, by the node's mode.
  virtual void draw(cairo_t* cr, Node& node, double x, double y);
  virtual void draw_normal(cairo_t* cr, Node& node);
  virtual void draw_focus(cairo_t* cr, Node& node);
  virtual void draw_hover(cairo_t* cr, Node& node);
  virtual void draw_editing(cairo_t* cr, Node& node);
  // Puts the font name and size into the font description and the layout.
  virtual void apply_font();
  // Reads the members of a style object; missing members keep their values.
  virtual void load(ContentValue object);
  // Writes the style object (the node has set the member name).
  virtual void save(JsonBuilder* builder);

  // Pixel extents of a text in the style's font, on one line.
  int get_text_height(const std::string& text);
  // The height of a line of text, measured once for each font.
  int get_line_height();
  // A layout of its own for the text in place `slot` of the node, ellipsized at `width` (Pango
  // units, -1 for none). It is kept while the text, width and font stay, so a redraw (a scroll
  // above all) shapes no text again.
  const Glib::RefPtr<Pango::Layout>& get_cached_layout(std::size_t slot, const std::string& text, int width);
  int get_text_width(const std::string& text);
  int get_char_width();
  // The eight square handles of a selected rectangle.
  void draw_focus_outline(cairo_t* cr, Node& node);
  // Measures and draws every text of the node; null before initialize. Made when first asked for:
  // most nodes of a large model are never measured nor drawn while it opens.
  const Glib::RefPtr<Pango::Layout>& get_text_layout();
  bool is_initialized() const { return m_initialized; }

  int get_padding() const { return m_padding; }
  void set_padding(int padding);
  int get_opacity() const { return m_opacity; }
  void set_opacity(int opacity);
  // opacity / 100: the factor of every fill and stroke alpha of the node.
  double opacity_factor() const { return m_opacity / 100.0; }
  const Gdk::RGBA& get_fill_color() const { return m_fill_color; }
  void set_fill_color(const Gdk::RGBA& color);
  LineDash& get_line_dash() { return *m_line_dash; }
  const std::shared_ptr<LineDash>& get_line_dash_ptr() const { return m_line_dash; }
  void set_line_dash(std::shared_ptr<LineDash> dash);
  int get_line_width() const { return m_line_width; }
  void set_line_width(int width);
  const Gdk::RGBA& get_line_color() const { return m_line_color; }
  void set_line_color(const Gdk::RGBA& color);
  const std::string& get_font_name() const { return m_font_name; }
  void set_font_name(const std::string& name);
  int get_font_size() const { return m_font_size; }
  void set_font_size(int size);
  const Gdk::RGBA& get_font_color() const { return m_font_color; }
  void set_font_color(const Gdk::RGBA& color);

  // Emitted with the property's name ("font-size", "fill-color", ...) after a value changed.
  sigc::signal<void(const std::string&)>& signal_notify() { return m_signal_notify; }

protected:
  // The line width as cairo takes it (never negative).
  double line_width_for_cairo() const { return m_line_width < 0 ? 0.0 : m_line_width; }

private:
  void notify(const char* name) { m_signal_notify.emit(name); }
  // The context every layout of the node is made in.
  Glib::RefPtr<Pango::Context> get_context();
  // Drops the kept layouts and line height when the font or the screen's font setup changed.
  void check_cache();

  bool m_initialized = false;
  Glib::RefPtr<Pango::Context> m_off_screen;
  Glib::RefPtr<Pango::Layout> m_text_layout;

  struct CachedText {
    std::string text;
    int width = -1;
    Glib::RefPtr<Pango::Layout> layout;
  };
  std::vector<CachedText> m_cached_texts;
  int m_line_height = -1;
  guint m_cached_serial = 0;
  Pango::FontDescription m_cached_font;

  int m_padding = 5;
  int m_opacity = 100;
  Gdk::RGBA m_fill_color;
  std::shared_ptr<LineDash> m_line_dash;
  int m_line_width = 2;
  Gdk::RGBA m_line_color;
  std::string m_font_name = "Sans";
  int m_font_size = 11;
  Gdk::RGBA m_font_color;
  sigc::signal<void(const std::string&)> m_signal_notify;
};

}  // namespace orvandel::interface::model
