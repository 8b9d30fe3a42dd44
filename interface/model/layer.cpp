/*
 * Paints a node as a filled area, then a tab over its top left corner, then the name on the tab;
 * each step covers the one before, so their order matters. The constructor only sets defaults, and
 * drawing reads geometry and style afresh each time. Without a text layout only the area appears.
 */
#include "interface/model/layer.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include "interface/model/model_helper.hpp"
#include "interface/model/style.hpp"

namespace orvandel::interface::model {

using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;

const ClassInfo& Layer::class_info() {
  static const ClassInfo info = ClassBuilder<Layer, Node>("OrvandelInterfaceModelLayer").build();
  return info;
}

Layer::Layer() {
  set_kind(NodeKind::LAYER);
  set_zindex(10);
  Gdk::RGBA green;
  green.set_rgba(100 / 255.0, 234 / 255.0, 136 / 255.0, 0.2);
  get_style().set_fill_color(green);
}

void Layer::draw_content(cairo_t* cr, double, double) {
  const double l = get_left(), t = get_top(), w = get_width(), h = get_height();
  // Written as negations so that a NaN size is turned away too.
  if (!(w > 0) || !(h > 0)) return;
  Style& style = get_style();
  const double f = style.opacity_factor();
  const Gdk::RGBA& fill = style.get_fill_color();
  cairo_rectangle(cr, l, t, w, h);
  ModelHelper::set_color(cr, fill, f);
  cairo_fill(cr);
  const auto& layout = style.get_text_layout();
  if (!layout) return;
  const int p = style.get_padding();
  // A width of -1 switches wrapping off, so the tab grows with the name: text of 40 x 16 pixels
  // with padding 5 gives 50 x 26.
  layout->set_width(-1);
  layout->set_text(get_name());
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  // The tab takes the fill colour at the node's opacity alone, so it stands out from the area.
  cairo_rectangle(cr, l, t, tw + 2 * p, th + 2 * p);
  cairo_set_source_rgba(cr, fill.get_red(), fill.get_green(), fill.get_blue(), f);
  cairo_fill(cr);
  ModelHelper::set_color(cr, style.get_font_color(), f);
  cairo_move_to(cr, l + p, t + p);
  pango_cairo_show_layout(cr, layout->gobj());
}

}  // namespace orvandel::interface::model
