/*
 * Draws the symbol that the node's kind selects, as cairo paths laid out on a grid of fractions of
 * the node's width and height. draw_content() picks one drawing method, and these share
 * source_fill(), source_line() and outline() to take colours, width and dash from the style. A
 * cairo context holds a single source, so the order of fill, colour change and stroke matters in
 * each of them. The kind must be known before initialize(), which derives the starting size from
 * it.
 */
#include "interface/model/shape.hpp"

#include <algorithm>
#include <cmath>

#include <cairo.h>
#include <gdk/gdk.h>

#include "interface/model/model_helper.hpp"
#include "interface/model/none_style.hpp"

namespace orvandel::interface::model {

using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;

namespace {
// The move starts a new subpath, so several segments can be gathered and stroked in one go without
// being joined.
void segment(cairo_t* cr, double x1, double y1, double x2, double y2) {
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
}

// The integer rectangle of the truncated values, as a region takes it.
cairo_rectangle_int_t int_rect(double x, double y, double w, double h) {
  // Origin and size are cut separately, so the far edge can lose more than a fraction: x 10.9 with
  // width 8.2 becomes 10 and 8, ending at 18 rather than 19.1.
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}
}  // namespace

const ClassInfo& Shape::class_info() {
  static const ClassInfo info = ClassBuilder<Shape, Node>("OrvandelInterfaceModelShape").build();
  return info;
}

Shape::Shape() {
  // The style has to be replaced first, because the width and fill below go to whatever
  // get_style() returns at that moment.
  set_style(NoneStyle::create());
  get_style().set_line_width(2);
  Gdk::RGBA transparent;
  transparent.set_rgba(0, 0, 0, 0);
  get_style().set_fill_color(transparent);
}

void Shape::initialize(Canvas* on_canvas, double x, double y) {
  Node::initialize(on_canvas, x, y);
  // This runs after the base class so that its size is overridden here. Loading a document sets
  // the stored size later still, so these values matter for new shapes and for documents that lack
  // a size.
  switch (get_kind()) {
    case NodeKind::RECTANGLE:
    case NodeKind::ELLIPSE:
    case NodeKind::DATABASE:
    case NodeKind::BUBBLE:
      set_width(100);
      set_height(100);
      break;
    case NodeKind::CLOUD:
      set_width(100);
      set_height(60);
      break;
    case NodeKind::DESKTOP:
      set_width(100);
      set_height(90);
      break;
    case NodeKind::USER:
    case NodeKind::SERVER:
    case NodeKind::MOBILE:
    case NodeKind::TRIGGER:
      set_width(60);
      set_height(100);
      break;
    default: break;
  }
}

void Shape::source_fill(cairo_t* cr) {
  ModelHelper::set_color(cr, get_style().get_fill_color(), get_style().opacity_factor());
}

void Shape::source_line(cairo_t* cr) {
  ModelHelper::set_color(cr, get_style().get_line_color(), get_style().opacity_factor());
}

// Sets the line colour as the current source too, so a fill that comes after it needs
// source_fill(), and the next stroke source_line() again. A negative width counts as 0.
void Shape::outline(cairo_t* cr) {
  const int lw = get_style().get_line_width();
  cairo_set_line_width(cr, lw < 0 ? 0 : lw);
  source_line(cr);
  get_style().get_line_dash().apply(cr);
}

// The negated comparisons turn away NaN as well as zero and negative sizes. The drawings rely on
// this: several divide by the width or height, and scaling by zero would put the cairo context
// into an error state.
void Shape::draw_content(cairo_t* cr, double, double) {
  // Every drawing is scaled to the rectangle: without an extent there is nothing to scale to.
  if (!(get_width() > 0) || !(get_height() > 0)) return;
  switch (get_kind()) {
    case NodeKind::RECTANGLE: draw_rectangle(cr); break;
    case NodeKind::ELLIPSE: draw_ellipse(cr); break;
    case NodeKind::USER: draw_user(cr); break;
    case NodeKind::DATABASE: draw_database(cr); break;
    case NodeKind::SERVER: draw_server(cr); break;
    case NodeKind::CLOUD: draw_cloud(cr); break;
    case NodeKind::DESKTOP: draw_desktop(cr); break;
    case NodeKind::MOBILE: draw_mobile(cr); break;
    case NodeKind::TRIGGER: draw_trigger(cr); break;
    case NodeKind::BUBBLE: draw_bubble(cr); break;
    default: break;
  }
}

void Shape::draw_rectangle(cairo_t* cr) {
  cairo_rectangle(cr, get_left(), get_top(), get_width(), get_height());
  source_fill(cr);
  // The path is kept for the stroke, which comes second so that the inner half of the line lies
  // over the fill.
  cairo_fill_preserve(cr);
  outline(cr);
  cairo_stroke(cr);
}

void Shape::draw_ellipse(cairo_t* cr) {
  const double w = get_width(), h = get_height(), s = h / w;
  cairo_save(cr);
  cairo_translate(cr, get_left(), get_top());
  cairo_scale(cr, 1, s);
  cairo_arc(cr, w / 2, (h / s) / 2, w / 2, 0, 2 * M_PI);
  source_fill(cr);
  cairo_fill_preserve(cr);
  outline(cr);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Works on a grid of 7 by 12. Both fills keep the path, so head, trunk, arms and legs collect in
// it and the one stroke at the end draws them all.
void Shape::draw_user(cairo_t* cr) {
  const double l = get_left(), t = get_top(), w = get_width();
  const double u = w / 7, v = get_height() / 12;
  // The smaller grid unit sets the radius, so the head stays round in any proportion: 60 by 100
  // gives the lesser of 11.57 and 11.25.
  cairo_arc(cr, l + w / 2, t + 1.6 * v, std::min(1.35 * u, 1.35 * v), 0, 2 * M_PI);
  source_fill(cr);
  cairo_fill_preserve(cr);
  cairo_rectangle(cr, l + 2.2 * u, t + 3.2 * v, 2.5 * u, 5 * v);
  source_fill(cr);
  cairo_fill_preserve(cr);
  // The arms end a fixed 2 units inside the left and right edges, whatever the scale.
  segment(cr, l + 2.2 * u, t + 3.2 * v, l + 2, t + 7.2 * v);
  segment(cr, l + 4.7 * u, t + 3.2 * v, l + w - 2, t + 7.2 * v);
  segment(cr, l + 2.2 * u, t + 8.2 * v, l + 2.2 * u, t + 12 * v);
  segment(cr, l + 4.7 * u, t + 8.2 * v, l + 4.7 * u, t + 12 * v);
  outline(cr);
  cairo_stroke(cr);
}

void Shape::draw_database(cairo_t* cr) {
  const double l = get_left(), t = get_top(), w = get_width();
  const double u = w / 10, v = get_height() / 10, s = 3 * v / w;
  outline(cr);
  // The line colour was set before this save, so the restore brings it back for the side lines,
  // and they are stroked at unscaled width.
  cairo_save(cr);
  cairo_translate(cr, l, t);
  cairo_scale(cr, 1, s);
  // Dividing the centre by s cancels the scale. At 100 by 100, s is 0.3: the centre comes to y =
  // 15, and the radius of 45 becomes 13.5 vertically.
  cairo_arc(cr, w / 2, 1.5 * v / s, 4.5 * u, 0, 2 * M_PI);
  source_fill(cr);
  cairo_fill_preserve(cr);
  source_line(cr);
  cairo_stroke(cr);
  cairo_restore(cr);
  segment(cr, l + 0.5 * u, t + 1.5 * v, l + 0.5 * u, t + 8.5 * v);
  segment(cr, l + 9.5 * u, t + 1.5 * v, l + 9.5 * u, t + 8.5 * v);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, l, t);
  cairo_scale(cr, 1, s);
  for (double c : {3.83 * v, 6.16 * v, 8.49 * v}) {
    cairo_new_sub_path(cr);
    // Going backwards from pi, cairo lowers the end angle to 0, so the arc passes through pi / 2.
    // With y pointing down that is the lower half of the ellipse, the front edge of each disc.
    cairo_arc_negative(cr, w / 2, c / s, 4.5 * u, M_PI, 2 * M_PI);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// Only strokes are used here, so the style's fill colour has no effect on this symbol.
void Shape::draw_server(cairo_t* cr) {
  const double l = get_left(), t = get_top();
  const double u = get_width() / 6, v = get_height() / 10;
  const int lw = std::max(0, get_style().get_line_width());
  outline(cr);
  cairo_rectangle(cr, l + 0.3 * u, t + v, 4.8 * u, 8.5 * v);
  cairo_move_to(cr, l + 0.3 * u, t + v);
  cairo_line_to(cr, l + 1.7 * u, t + 0.5 * v);
  cairo_line_to(cr, l + 5.7 * u, t + 0.5 * v);
  cairo_line_to(cr, l + 5.1 * u, t + v);
  cairo_move_to(cr, l + 5.7 * u, t + 0.5 * v);
  cairo_line_to(cr, l + 5.7 * u, t + 8.5 * v);
  cairo_line_to(cr, l + 5.1 * u, t + 9.5 * v);
  cairo_stroke(cr);
  // The two bars are drawn at double width, 4 for the default 2; the width is put back before the
  // circle.
  cairo_set_line_width(cr, 2.0 * lw);
  segment(cr, l + u, t + 2.2 * v, l + 4.4 * u, t + 2.2 * v);
  segment(cr, l + u, t + 3 * v, l + 3.1 * u, t + 3 * v);
  cairo_stroke(cr);
  cairo_set_line_width(cr, lw);
  cairo_new_sub_path(cr);
  cairo_arc(cr, l + 2.9 * u, t + 7.4 * v, std::min(v, u), 0, 2 * M_PI);
  cairo_stroke(cr);
}

void Shape::draw_cloud(cairo_t* cr) {
  const double l = get_left(), t = get_top();
  const double u = get_width() / 10, v = get_height() / 6;
  auto at = [&](double a, double b) { return std::pair{l + a, t + b}; };
  outline(cr);
  segment(cr, l + 1.5 * u, t + 5.7 * v, l + 8.5 * u, t + 5.7 * v);
  // Back to the left end of the base, so that the curves run over the top to its right end as one
  // subpath. The fill closes that subpath along the base by itself.
  cairo_move_to(cr, l + 1.5 * u, t + 5.7 * v);
  auto curve = [&](std::pair<double, double> c1, std::pair<double, double> c2, std::pair<double, double> e) {
    cairo_curve_to(cr, c1.first, c1.second, c2.first, c2.second, e.first, e.second);
  };
  curve(at(0, 5.2 * v), at(0.5 * u, 3.8 * v), at(1.5 * u, 3.6 * v));
  curve(at(1.5 * u, 2 * v), at(2 * u, 1.5 * v), at(3.9 * u, 1.8 * v));
  curve(at(4.5 * u, v), at(8.8 * u, 0.5 * v), at(8.1 * u, 3.9 * v));
  curve(at(9.8 * u, 3.3 * v), at(9.8 * u, 5.7 * v), at(8.5 * u, 5.7 * v));
  source_fill(cr);
  cairo_fill_preserve(cr);
  source_line(cr);
  cairo_stroke(cr);
}

void Shape::draw_desktop(cairo_t* cr) {
  const double l = get_left(), t = get_top(), w = get_width();
  const double u = w / 10, v = get_height() / 9;
  outline(cr);
  // Taking the screen from the frame leaves just the rim to fill. At 100 by 90 and origin 0 the
  // frame is 5, 5, 90, 60 and the screen 9, 9, 82, 52, a rim 4 wide. If the region fails, the rim
  // and its borders are left out but the stand is still drawn.
  const cairo_rectangle_int_t frame = int_rect(l + 0.5 * u, t + 0.5 * v, 9 * u, 6 * v);
  const cairo_rectangle_int_t screen = int_rect(l + 0.9 * u, t + 0.9 * v, 8.2 * u, 5.2 * v);
  cairo_region_t* region = cairo_region_create_rectangle(&frame);
  if (cairo_region_subtract_rectangle(region, &screen) == CAIRO_STATUS_SUCCESS) {
    gdk_cairo_region(cr, region);
    source_fill(cr);
    cairo_fill(cr);
    source_line(cr);
    cairo_rectangle(cr, l + 0.5 * u, t + 0.5 * v, 9 * u, 6 * v);
    cairo_stroke(cr);
    cairo_rectangle(cr, l + 0.9 * u, t + 0.9 * v, 8.2 * u, 5.2 * v);
    cairo_stroke(cr);
  }
  // The stand begins at the lower edge of the frame, and its height is measured in width units: at
  // 100 by 90 it runs from 65 to 83.
  const double yb = t + 6.5 * v, yf = yb + 1.8 * u, mid = l + w / 2;
  segment(cr, mid - 2.5 * u, yf, mid + 2.5 * u, yf);
  segment(cr, mid - 0.9 * u, yb, mid - 1.8 * u, yf);
  segment(cr, mid + 0.9 * u, yb, mid + 1.8 * u, yf);
  source_line(cr);
  cairo_stroke(cr);
  cairo_region_destroy(region);
}

void Shape::draw_mobile(cairo_t* cr) {
  const double l = get_left(), t = get_top(), w = get_width(), h = get_height();
  const double u = w / 5, v = h / 10;
  const int lw = get_style().get_line_width();
  cairo_set_line_width(cr, lw < 0 ? 0 : lw);
  get_style().get_line_dash().apply(cr);
  const cairo_rectangle_int_t body = int_rect(l + 0.5 * u, t + 0.5 * v, 4 * u, 9 * v);
  // The screen is as wide as the body, so the subtraction leaves two bands: at 60 by 100, y 5 to
  // 20 and y 80 to 95.
  const cairo_rectangle_int_t screen = int_rect(l + 0.5 * u, t + 2 * v, 4 * u, 6 * v);
  cairo_region_t* region = cairo_region_create_rectangle(&body);
  if (cairo_region_subtract_rectangle(region, &screen) == CAIRO_STATUS_SUCCESS) {
    gdk_cairo_region(cr, region);
    source_fill(cr);
    cairo_fill_preserve(cr);
    source_line(cr);
    cairo_stroke(cr);
    cairo_rectangle(cr, l + 0.5 * u, t + 0.5 * v, 4 * u, 9 * v);
    cairo_stroke(cr);
    segment(cr, l + 2 * u, t + v, l + 3 * u, t + v);
    segment(cr, l + 2 * u, t + 1.3 * v, l + 3 * u, t + 1.3 * v);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    // This half circle goes backwards and so bulges to the left, the one below bulges to the
    // right; with the two lines they close the rounded slot.
    cairo_arc_negative(cr, l + 2 * u, t + 1.15 * v, 0.15 * v, -M_PI / 2, M_PI / 2);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, l + 3 * u, t + 1.15 * v, 0.15 * v, -M_PI / 2, M_PI / 2);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, l, t);
    const double q = w / h;
    cairo_new_sub_path(cr);
    // The longer direction keeps its scale and the shorter one is squeezed, so the button has the
    // proportions of the shape. At 60 by 100, q is 0.6 and the button is 4.8 high and 2.88 wide.
    // The centre is divided by the scale to stay in place.
    if (q < 1) {
      cairo_scale(cr, q, 1);
      cairo_arc(cr, 0.5 * w / q, h - 1.25 * v, 0.2 * u, 0, 2 * M_PI);
    } else {
      cairo_scale(cr, 1, h / w);
      cairo_arc(cr, 0.5 * w, (h - 1.25 * v) / (h / w), 0.2 * u, 0, 2 * M_PI);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  cairo_region_destroy(region);
}

void Shape::draw_trigger(cairo_t* cr) {
  const double l = get_left(), t = get_top();
  const double u = get_width() / 6, v = get_height() / 10;
  outline(cr);
  cairo_move_to(cr, l + 1.4 * u, t + 0.4 * v);
  cairo_line_to(cr, l + 5.2 * u, t + 0.4 * v);
  cairo_line_to(cr, l + 3.8 * u, t + 3.8 * v);
  cairo_line_to(cr, l + 5.5 * u, t + 3.8 * v);
  cairo_line_to(cr, l + 1.1 * u, t + 9.2 * v);
  cairo_line_to(cr, l + 2.1 * u, t + 5.9 * v);
  cairo_line_to(cr, l + 0.6 * u, t + 5.9 * v);
  cairo_line_to(cr, l + 1.4 * u, t + 0.3 * v);
  source_fill(cr);
  cairo_fill_preserve(cr);
  // source_fill() has replaced the colour that outline() set, so it is set again for the stroke.
  source_line(cr);
  cairo_stroke(cr);
}

void Shape::draw_bubble(cairo_t* cr) {
  const double u = get_width() / 10, v = get_height() / 10;
  cairo_save(cr);
  cairo_translate(cr, get_left(), get_top());
  cairo_move_to(cr, 5 * u, 1.67 * v);
  // Both control points are the same, which pulls each curve towards one corner. The curves run
  // from the top middle down the left side, out to the tail's tip at (2 u, 8.33 v) and back up the
  // right side.
  auto curve = [&](double cx, double cy, double x, double y) { cairo_curve_to(cr, cx, cy, cx, cy, x, y); };
  curve(1.67 * u, 1.67 * v, 1.67 * u, 4.17 * v);
  curve(1.67 * u, 6.67 * v, 3.33 * u, 6.67 * v);
  curve(3.33 * u, 8 * v, 2 * u, 8.33 * v);
  curve(4 * u, 8 * v, 4.33 * u, 6.67 * v);
  curve(8.33 * u, 6.67 * v, 8.33 * u, 4.17 * v);
  curve(8.33 * u, 1.67 * v, 5 * u, 1.67 * v);
  cairo_close_path(cr);
  source_fill(cr);
  cairo_fill_preserve(cr);
  outline(cr);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace orvandel::interface::model
