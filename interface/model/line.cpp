/*
 * Keeps the shape of a line as the node's left and top plus a list of further points, and answers
 * pointer tests, drags, point insertion and storage from these. Hit tests and insertion walk the
 * same chain of segments from the start, while dragging looks for a single point near the pointer.
 * The point list is no class property, so saving and loading carry it as text between the
 * properties and the style.
 */
#include "interface/model/line.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <json-glib/json-glib.h>

#include "interface/model/json_member.hpp"
#include "interface/model/line_style.hpp"

namespace orvandel::interface::model {

using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;

namespace {
constexpr double TOLERANCE = 4;
// Both limits count: for b = 100, values from 96 to 104 are near.
bool near(double a, double b) { return b - TOLERANCE <= a && a <= b + TOLERANCE; }
}  // namespace

const ClassInfo& Line::class_info() {
  static const ClassInfo info = ClassBuilder<Line, Node>("OrvandelInterfaceModelLine")
                                    .property("arrow-begin", &Line::get_arrow_begin, &Line::set_arrow_begin)
                                    .property("arrow-end", &Line::get_arrow_end, &Line::set_arrow_end)
                                    .build();
  return info;
}

Line::Line() : Node(LineStyle::create()) {}

void Line::append_point(double x, double y) { m_points.push_back({x, y}); }

// The kind must be set before this runs, since it picks the points; other kinds get none and so
// draw nothing. Points are appended, so a second call would lengthen the list. From (10, 20) a
// horizontal line gets (210, 20).
void Line::initialize(Canvas* on_canvas, double x, double y) {
  Node::initialize(on_canvas, x, y);
  switch (get_kind()) {
    case NodeKind::HORIZONTAL: append_point(x + 200, y); break;
    case NodeKind::VERTICAL: append_point(x, y + 200); break;
    // Three points make one cubic segment: two control points and its end.
    case NodeKind::CURVE:
      append_point(x + 60, y + 60);
      append_point(x + 120, y + 120);
      append_point(x + 200, y + 200);
      break;
    default: break;
  }
}

void Line::draw_content(cairo_t*, double, double) {}

bool Line::segment_hit(const LinePoint& p, const LinePoint& q, double x, double y) const {
  // Equal points also land here, giving a square of 4 pixels around the point.
  if (q.x == p.x) return near(x, p.x) && std::min(p.y, q.y) - TOLERANCE <= y && y <= std::max(p.y, q.y) + TOLERANCE;
  if (q.y == p.y) return near(y, p.y) && std::min(p.x, q.x) - TOLERANCE <= x && x <= std::max(p.x, q.x) + TOLERANCE;
  // A curve is hit only at the ends of its segments.
  if (get_kind() == NodeKind::CURVE) return (near(x, p.x) && near(y, p.y)) || (near(x, q.x) && near(y, q.y));
  if (x < std::min(p.x, q.x) - TOLERANCE || x > std::max(p.x, q.x) + TOLERANCE) return false;
  const double a = std::atan2(q.y - p.y, q.x - p.x);
  const double dx = x - p.x, dy = y - p.y;
  // Distance from the pointer to the line through p and q, signed by side. For (0, 0) to (100,
  // 100), the pointer (50, 54) gives about 2.8 and hits, while (50, 56) gives about 4.2 and
  // misses.
  const double across = dy * std::cos(a) - dx * std::sin(a);
  return -TOLERANCE <= across && across <= TOLERANCE;
}

bool Line::is_contain_pointer(double x, double y) const {
  LinePoint previous{get_left(), get_top()};
  for (const auto& point : m_points) {
    if (segment_hit(previous, point, x, y)) return true;
    previous = point;
  }
  return false;
}

// Expects x1 <= x2 and y1 <= y2; swapped corners contain nothing. On a curve the control points
// must lie inside as well.
bool Line::is_landed_bounds(double x1, double y1, double x2, double y2) const {
  auto inside = [&](double x, double y) { return x1 <= x && x <= x2 && y1 <= y && y <= y2; };
  if (!inside(get_left(), get_top())) return false;
  return std::all_of(m_points.begin(), m_points.end(), [&](const LinePoint& p) { return inside(p.x, p.y); });
}

SizeDirection Line::get_size_direction(double x, double y) const {
  if (near(x, get_left()) && near(y, get_top())) return SizeDirection::MOVE;
  for (const auto& point : m_points)
    if (near(x, point.x) && near(y, point.y)) return SizeDirection::MOVE;
  return SizeDirection::UNKNOWN;
}

// Here x and y are the current pointer position, dx and dy the step since the last one. With a
// point at (100, 100) and the pointer going from (102, 99) to (110, 105), the point lands on (110,
// 105) itself, so the next step finds it again.
void Line::move(double x, double y, double dx, double dy, bool whole) {
  if (whole) {
    set_left(get_left() + dx);
    set_top(get_top() + dy);
    for (auto& point : m_points) {
      point.x += dx;
      point.y += dy;
    }
    return;
  }
  // A point is dragged: the one under the previous pointer position follows the pointer.
  const double px = x - dx, py = y - dy;
  // The start wins over a point in the same place, and returning after the first match keeps
  // stacked points from moving together.
  if (near(px, get_left()) && near(py, get_top())) {
    set_left(x);
    set_top(y);
    return;
  }
  for (auto& point : m_points) {
    if (near(px, point.x) && near(py, point.y)) {
      point.x = x;
      point.y = y;
      return;
    }
  }
}

void Line::resize(SizeDirection, double, double) {}

void Line::insert_point(double x, double y) {
  LinePoint previous{get_left(), get_top()};
  for (std::size_t i = 0; i < m_points.size(); ++i) {
    const LinePoint& point = m_points[i];
    if (segment_hit(previous, point, x, y)) {
      LinePoint inserted = get_kind() == NodeKind::CURVE
                               ? LinePoint{point.x - 30, point.y}
                               : LinePoint{(previous.x + point.x) / 2, (previous.y + point.y) / 2};
      // Index i is the segment's end, so the new point goes in before it. The insertion may move
      // the list's storage, which leaves `point` unusable, hence the return.
      m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(i), inserted);
      return;
    }
    previous = point;
  }
}

std::string Line::points_to_string() const {
  std::string text;
  for (const auto& point : m_points) {
    if (!text.empty()) text += ' ';
    text += point.to_string();
  }
  return text;
}

// Builds a new list and swaps it in only if some piece was found. Numbers a piece lacks stay 0, so
// "12" becomes (12, 0).
void Line::points_from_string(const std::string& text) {
  gchar** pieces = g_strsplit(text.c_str(), " ", -1);
  std::vector<LinePoint> points;
  bool any = false;
  for (gchar** piece = pieces; *piece; ++piece) {
    // Strips in place, so the array can still be freed as a whole.
    g_strstrip(*piece);
    if (**piece == '\0') continue;
    any = true;
    int x = 0, y = 0;
    std::sscanf(*piece, "%d,%d", &x, &y);
    points.push_back({static_cast<double>(x), static_cast<double>(y)});
  }
  g_strfreev(pieces);
  if (any) m_points = std::move(points);
}

void Line::save(JsonBuilder* builder) {
  g_return_if_fail(builder != nullptr);
  json_builder_begin_object(builder);
  save_properties(builder);
  json_builder_set_member_name(builder, "points");
  json_builder_add_string_value(builder, points_to_string().c_str());
  save_style(builder);
  json_builder_end_object(builder);
}

void Line::load(ContentValue object) {
  g_return_if_fail(object.is_object());
  load_properties(object);
  // When the member is absent or not a string, the current points stay.
  if (auto points = json_member::get_string(object, "points")) points_from_string(*points);
  load_style(object);
}

}  // namespace orvandel::interface::model
