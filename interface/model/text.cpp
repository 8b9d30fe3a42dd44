/*
 * Draws a caption as a glyph outline that is filled and then stroked, using cairo's own text calls
 * rather than the Pango layout of Style.
 */
#include "interface/model/text.hpp"

#include <cairo.h>
#include <glibmm/i18n.h>

#include "interface/model/model_helper.hpp"
#include "interface/model/none_style.hpp"

namespace orvandel::interface::model {

using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;

const ClassInfo& Text::class_info() {
  static const ClassInfo info =
      ClassBuilder<Text, Node>("OrvandelInterfaceModelText").property("text", &Text::get_text, &Text::set_text).build();
  return info;
}

Text::Text() : m_text(_("Text")) {
  set_kind(NodeKind::TEXT);
  set_style(NoneStyle::create());
  // Follows set_style, so that the size goes to the new style and not to the one it replaces.
  get_style().set_font_size(50);
}

void Text::initialize(Canvas* on_canvas, double x, double y) {
  Node::initialize(on_canvas, x, y);
  set_width(120);
  set_height(60);
}

void Text::draw_content(cairo_t* cr, double, double) {
  // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones.
  if (!(get_width() > 0) || !(get_height() > 0)) return;
  Style& style = get_style();
  const double f = style.opacity_factor();
  cairo_save(cr);
  cairo_select_font_face(cr, style.get_font_name().c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, style.get_font_size());
  cairo_text_extents_t extents;
  cairo_text_extents(cr, m_text.c_str(), &extents);
  cairo_translate(cr, get_left(), get_top());
  // Centres the inked box, not the text origin: with width 120, extents.width 80 and x_bearing 4,
  // the pen starts at 20 - 4 = 16.
  cairo_move_to(cr, (get_width() - extents.width) / 2 - extents.x_bearing,
                (get_height() - extents.height) / 2 - extents.y_bearing);
  cairo_text_path(cr, m_text.c_str());
  ModelHelper::set_color(cr, style.get_fill_color(), f);
  // Keeps the path, which the stroke below needs.
  cairo_fill_preserve(cr);
  ModelHelper::set_color(cr, style.get_line_color(), f);
  const int lw = style.get_line_width();
  cairo_set_line_width(cr, lw < 0 ? 0 : lw);
  style.get_line_dash().apply(cr);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace orvandel::interface::model
