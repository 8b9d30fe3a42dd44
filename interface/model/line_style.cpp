/*
 * Draws a line's path and its two end decorations for the normal and hover looks, and square
 * handles for the focus look. The drawing methods first set width, colour and dash on the cairo
 * context, and the helpers stroke with whatever is set there. Decorations are placed by distance
 * and angle from the line's end, so one set of numbers serves every direction.
 */
#include "interface/model/line_style.hpp"

#include <cmath>

#include <cairo.h>

#include "interface/model/line.hpp"
#include "interface/model/model_helper.hpp"

namespace orvandel::interface::model {

namespace {
// The oval's radius and offset as stored: 5.4 to double precision.
constexpr double OVAL = 5.3999999999999995;

// A frame for placing decoration corners: r is the distance from the end, alpha the turn away from
// the line. For a line coming from the left to (100, 50), theta is pi, so at(13.5, 0) is (86.5,
// 50) and at(13.5, -0.5) about (88.2, 56.5).
struct Arrow {
  LinePoint end;
  double theta;  // from the end back toward the start
  LinePoint at(double r, double alpha) const {
    return {end.x + r * std::cos(theta + alpha), end.y + r * std::sin(theta + alpha)};
  }
};

LinePoint midpoint(const LinePoint& a, const LinePoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Stroking clears the path, so each segment stands alone.
void stroke_segment(cairo_t* cr, const LinePoint& a, const LinePoint& b) {
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
  cairo_stroke(cr);
}

// The point 7 pixels from `n` toward `start`.
LinePoint toward(const LinePoint& n, const LinePoint& start) {
  const double psi = std::atan2(n.y - start.y, n.x - start.x) + M_PI;
  return {n.x + 7 * std::cos(psi), n.y + 7 * std::sin(psi)};
}

// Draws two prongs that spread from m, a point on the line about 10.4 pixels before the end, and
// finish level with the end. For a line from the left to (100, 50), m is about (89.6, 50) and the
// prongs reach (100, 42.9) and (100, 57.1).
void crow_foot(cairo_t* cr, const Arrow& arrow) {
  const LinePoint m = midpoint(arrow.at(12.6, -0.6), arrow.at(12.6, 0.6));
  const double phi = std::atan2(m.y - arrow.end.y, m.x - arrow.end.x) + M_PI;
  stroke_segment(cr, m, {m.x + 12.6 * std::cos(phi - 0.6), m.y + 12.6 * std::sin(phi - 0.6)});
  stroke_segment(cr, m, {m.x + 12.6 * std::cos(phi + 0.6), m.y + 12.6 * std::sin(phi + 0.6)});
}
}  // namespace

// Only builds the path; the caller strokes it. A curve takes its points in threes and joins
// leftovers with straight lines: 7 points give two curves and one line.
void LineStyle::add_path(cairo_t* cr, const Line& line) {
  const auto& p = line.get_points();
  const std::size_t n = p.size();
  cairo_move_to(cr, line.get_left(), line.get_top());
  std::size_t straight_from = 0;
  if (line.get_kind() == NodeKind::CURVE) {
    for (std::size_t k = 0; 3 * k + 2 < n; ++k)
      cairo_curve_to(cr, p[3 * k].x, p[3 * k].y, p[3 * k + 1].x, p[3 * k + 1].y, p[3 * k + 2].x, p[3 * k + 2].y);
    straight_from = 3 * (n / 3);
  }
  for (std::size_t i = straight_from; i < n; ++i) cairo_line_to(cr, p[i].x, p[i].y);
}

void LineStyle::draw_ends(cairo_t* cr, const Line& line, bool with_opacity, bool hover) {
  const auto& p = line.get_points();
  if (p.empty()) return;
  const LinePoint start{line.get_left(), line.get_top()};
  // The arguments run backwards, from the first point to the start, so the decoration faces
  // outward.
  draw_arrow(cr, p[0], start, line.get_arrow_begin(), with_opacity);
  // The first decoration may have left the source white, so the colour is set again before the
  // second.
  if (hover) cairo_set_source_rgba(cr, 1, 0, 0, 1);
  else ModelHelper::set_color(cr, get_line_color(), opacity_factor());
  // With a single point the last segment comes from the start. On a complete cubic segment the
  // point before the last is a control point, which gives the curve's direction at its end.
  const LinePoint& from = p.size() == 1 ? start : p[p.size() - 2];
  draw_arrow(cr, from, p.back(), line.get_arrow_end(), with_opacity);
}

void LineStyle::draw_normal(cairo_t* cr, Node& node) {
  auto* line = dynamic_cast<Line*>(&node);
  if (!line || line->get_points().empty()) return;
  cairo_set_line_width(cr, line_width_for_cairo());
  ModelHelper::set_color(cr, get_line_color(), opacity_factor());
  // The dash stays set for the end decorations too.
  get_line_dash().apply(cr);
  add_path(cr, *line);
  cairo_stroke(cr);
  draw_ends(cr, *line, true, false);
}

void LineStyle::draw_hover(cairo_t* cr, Node& node) {
  auto* line = dynamic_cast<Line*>(&node);
  if (!line || line->get_points().empty()) return;
  cairo_set_line_width(cr, 7);
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  LineDash::reset(cr);
  add_path(cr, *line);
  cairo_stroke(cr);
  draw_ends(cr, *line, false, true);
}

void LineStyle::draw_focus(cairo_t* cr, Node& node) {
  cairo_set_line_width(cr, line_width_for_cairo());
  ModelHelper::set_color(cr, get_line_color());
  get_line_dash().apply(cr);
  auto handle = [&](double x, double y) {
    // Needed for each handle, because the fill of the previous one left the source white.
    ModelHelper::set_color(cr, get_line_color());
    // Seven pixels with the point in the middle one: x = 100 covers 97 to 104.
    cairo_rectangle(cr, x - 3, y - 3, 7, 7);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
  };
  handle(node.get_left(), node.get_top());
  if (auto* line = dynamic_cast<Line*>(&node))
    for (const auto& point : line->get_points()) handle(point.x, point.y);
  handle(node.get_left() + node.get_width(), node.get_top() + node.get_height());
}

void LineStyle::draw_editing(cairo_t*, Node&) {}

// The caller sets the line colour first; kinds with a white fill leave the source white. When
// start and end coincide, the decoration is drawn as for a line coming from the left.
void LineStyle::draw_arrow(cairo_t* cr, const LinePoint& start, const LinePoint& end, ArrowKind kind,
                           bool with_opacity) {
  const Arrow arrow{end, std::atan2(end.y - start.y, end.x - start.x) + M_PI};
  const double white_alpha = with_opacity ? opacity_factor() : 1.0;
  // Fills the path kept by the preceding stroke, hiding the line beneath the shape, and clears it.
  auto fill_white = [&] {
    cairo_set_source_rgba(cr, 1, 1, 1, white_alpha);
    cairo_fill(cr);
  };
  auto triangle = [&] {
    const LinePoint a = arrow.at(13.5, -0.5), b = arrow.at(13.5, 0.5);
    cairo_move_to(cr, end.x, end.y);
    cairo_line_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_close_path(cr);
    cairo_stroke_preserve(cr);
  };
  auto diamond = [&] {
    // The side corners sit about 11.8 pixels back, roughly halfway to the far corner.
    const LinePoint a = arrow.at(13.5, -0.5), b = arrow.at(22.95, 0), c = arrow.at(13.5, 0.5);
    cairo_move_to(cr, end.x, end.y);
    cairo_line_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_line_to(cr, c.x, c.y);
    cairo_close_path(cr);
    cairo_stroke_preserve(cr);
  };
  auto oval = [&] {
    // The centre is one radius back, so the circle touches the line's end.
    const LinePoint c = arrow.at(OVAL, 0);
    // Without a new sub-path cairo would join the current point to the arc with a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, OVAL, 0, 2 * M_PI);
    cairo_stroke_preserve(cr);
  };
  auto circle_toward_start = [&](const LinePoint& n) {
    const LinePoint c = toward(n, start);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, OVAL, 0, 2 * M_PI);
    cairo_stroke_preserve(cr);
    fill_white();
  };
  switch (kind) {
    case ArrowKind::OPEN:
      stroke_segment(cr, end, arrow.at(13.5, -0.5));
      stroke_segment(cr, end, arrow.at(13.5, 0.5));
      break;
    case ArrowKind::SOLID:
      triangle();
      fill_white();
      break;
    case ArrowKind::SOLID_FILLED:
      triangle();
      // The source is still the caller's colour here.
      cairo_fill(cr);
      break;
    case ArrowKind::DIAMOND:
      diamond();
      fill_white();
      break;
    case ArrowKind::DIAMOND_FILLED:
      diamond();
      cairo_fill(cr);
      break;
    case ArrowKind::OVAL:
      oval();
      fill_white();
      break;
    case ArrowKind::OVAL_FILLED:
      oval();
      cairo_fill(cr);
      break;
    case ArrowKind::ZERO_ONE:
      stroke_segment(cr, arrow.at(12.6, -0.6), arrow.at(12.6, 0.6));
      // The centre is about 18.8 pixels back, so the circle begins near 13.4, clear of the bar at
      // 10.4.
      circle_toward_start(midpoint(arrow.at(13.5, -0.5), arrow.at(13.5, 0.5)));
      break;
    case ArrowKind::ONE_ONE:
      // The two bars cross the line about 10.4 and 16.1 pixels before the end.
      stroke_segment(cr, arrow.at(12.6, -0.6), arrow.at(12.6, 0.6));
      stroke_segment(cr, arrow.at(17.5, -0.4), arrow.at(17.5, 0.4));
      break;
    case ArrowKind::ZERO_MANY:
      crow_foot(cr, arrow);
      circle_toward_start(midpoint(arrow.at(12.6, -0.5), arrow.at(12.6, 0.5)));
      break;
    case ArrowKind::ONE_MANY:
      crow_foot(cr, arrow);
      // This bar lies about 1.4 pixels behind the point where the prongs meet.
      stroke_segment(cr, arrow.at(13.5, -0.5), arrow.at(13.5, 0.5));
      break;
  }
}

}  // namespace orvandel::interface::model
