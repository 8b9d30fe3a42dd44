/*
 * Draws a box in passes that share one geometry: an outline stroked around the node's rectangle, a
 * filled header, a rule below it and a white body. draw_normal() runs them in that order, and
 * header_height() gives them a common dividing line, so that they sit one below the other. A path
 * is used up by the fill or stroke that follows it, so the next pass begins with an empty one. The
 * header height rests on the measured line height, so the style has to be initialised before it
 * draws.
 */
#include "interface/model/round_style.hpp"

#include <algorithm>

#include <cairo.h>

#include "interface/model/model_helper.hpp"
#include "interface/model/node.hpp"

namespace orvandel::interface::model {

namespace {
// A corner curve from the current point about the corner (cx, cy) to (x, y).
void corner(cairo_t* cr, double cx, double cy, double x, double y) { cairo_curve_to(cr, cx, cy, cx, cy, x, y); }

Gdk::RGBA white() {
  Gdk::RGBA color;
  color.set_rgba(1, 1, 1, 1);
  return color;
}
}  // namespace

int RoundStyle::header_height() { return get_line_height() + 2 * get_padding(); }

void RoundStyle::build_outline_rectangle_path(cairo_t* cr, Node& node, int extra) {
  // Halved as an integer: a line width of 2 gives 1 without an extra, and 3 with the extra of 5
  // that draw_hover() passes.
  const int e = (get_line_width() + extra) / 2;
  const double x0 = node.get_left() - e, y0 = node.get_top() - e;
  const double x1 = node.get_left() + node.get_width() + e, y1 = node.get_top() + node.get_height() + e;
  // The radius is a sixteenth of the shorter grown side: 160 by 80 gives 5.
  const double r = 0.0625 * std::min(node.get_width() + 2 * e, node.get_height() + 2 * e);
  cairo_move_to(cr, x0 + r, y0);
  cairo_line_to(cr, x1 - r, y0);
  corner(cr, x1, y0, x1, y0 + r);
  cairo_line_to(cr, x1, y1 - r);
  corner(cr, x1, y1, x1 - r, y1);
  cairo_line_to(cr, x0 + r, y1);
  corner(cr, x0, y1, x0, y1 - r);
  cairo_line_to(cr, x0, y0 + r);
  corner(cr, x0, y0, x0 + r, y0);
  cairo_close_path(cr);
}

void RoundStyle::draw_header_background(cairo_t* cr, Node& node) {
  const double l = node.get_left(), t = node.get_top(), w = node.get_width(), h = node.get_height();
  const double hh = header_height();
  const double r = 0.0625 * std::min(w, h);
  cairo_move_to(cr, l + r, t);
  cairo_line_to(cr, l + w - r, t);
  corner(cr, l + w, t, l + w, t + r);
  cairo_line_to(cr, l + w, t + hh);
  cairo_line_to(cr, l, t + hh);
  cairo_line_to(cr, l, t + r);
  corner(cr, l, t, l + r, t);
  cairo_close_path(cr);
  ModelHelper::set_color(cr, get_fill_color(), opacity_factor());
  cairo_fill(cr);
}

void RoundStyle::draw_header_line(cairo_t* cr, Node& node) {
  const double y = node.get_top() + header_height() + get_line_width() / 2;
  cairo_set_line_width(cr, line_width_for_cairo());
  get_line_dash().apply(cr);
  ModelHelper::set_color(cr, get_line_color(), opacity_factor());
  cairo_move_to(cr, node.get_left(), y);
  cairo_line_to(cr, node.get_left() + node.get_width(), y);
  cairo_stroke(cr);
}

void RoundStyle::draw_body_background(cairo_t* cr, Node& node) {
  const double l = node.get_left(), t = node.get_top(), w = node.get_width(), h = node.get_height();
  // With top 10, header height 24 and line width 2 the header fills 10 to 34, the rule is stroked
  // about 35 and covers 34 to 36, and the body starts at 36.
  const double y0 = t + header_height() + get_line_width(), b = t + h;
  const double r = 0.0625 * std::min(w, h);
  cairo_move_to(cr, l, y0);
  cairo_line_to(cr, l + w, y0);
  cairo_line_to(cr, l + w, b - r);
  corner(cr, l + w, b, l + w - r, b);
  cairo_line_to(cr, l + r, b);
  corner(cr, l, b, l, b - r);
  cairo_line_to(cr, l, y0);
  cairo_close_path(cr);
  ModelHelper::set_color(cr, white(), opacity_factor());
  cairo_fill(cr);
}

void RoundStyle::draw_normal(cairo_t* cr, Node& node) {
  cairo_set_line_width(cr, line_width_for_cairo());
  get_line_dash().apply(cr);
  ModelHelper::set_color(cr, get_line_color(), opacity_factor());
  build_outline_rectangle_path(cr, node, 0);
  cairo_stroke(cr);
  draw_header_background(cr, node);
  draw_header_line(cr, node);
  draw_body_background(cr, node);
}

void RoundStyle::draw_hover(cairo_t* cr, Node& node) {
  // The dash belongs to the cairo context, so one left there by earlier drawing would break up the
  // frame.
  LineDash::reset(cr);
  cairo_set_line_width(cr, 5);
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  build_outline_rectangle_path(cr, node, 5);
  cairo_stroke(cr);
}

}  // namespace orvandel::interface::model
