#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "interface/model/node.hpp"

namespace orvandel::interface::model {

// A polyline (kinds horizontal and vertical) or a curve of cubic Bézier segments (kind curve). The
// first point is the node's (left, top); the further points are the point list. Width and height
// keep what initialize gave them and do not describe the shape. Pointer tests use 4 pixels of
// tolerance on either side.
class Line : public Node {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<Line> create() { return std::make_shared<Line>(); }
  Line();

  // The points after the start, in order.
  const std::vector<LinePoint>& get_points() const { return m_points; }
  void append_point(double x, double y);
  void set_points(std::vector<LinePoint> points) { m_points = std::move(points); }
  // Inserts a point into the first segment the pointer hits: its midpoint (on a curve, 30 pixels
  // left of the segment's end); nothing when no segment is hit.
  void insert_point(double x, double y);

  ArrowKind get_arrow_begin() const { return m_arrow_begin; }
  void set_arrow_begin(ArrowKind kind) { update(m_arrow_begin, kind, "arrow-begin"); }
  ArrowKind get_arrow_end() const { return m_arrow_end; }
  void set_arrow_end(ArrowKind kind) { update(m_arrow_end, kind, "arrow-end"); }

  void initialize(Canvas* canvas, double x, double y) override;
  // The line style draws the whole line.
  void draw_content(cairo_t* cr, double x, double y) override;
  bool is_contain_pointer(double x, double y) const override;
  bool is_landed_bounds(double x1, double y1, double x2, double y2) const override;
  // MOVE near the start or a point: the canvas then drags that point.
  SizeDirection get_size_direction(double x, double y) const override;
  void move(double x, double y, double dx, double dy, bool whole) override;
  // Lines change shape only by moving points.
  void resize(SizeDirection direction, double dx, double dy) override;
  void load(ContentValue object) override;
  void save(JsonBuilder* builder) override;

  // "x,y x,y ...": the point list as the model file stores it.
  std::string points_to_string() const;
  // Replaces the point list from that text; a blank text leaves it as it is.
  void points_from_string(const std::string& text);

private:
  // Whether the pointer hits the segment p -> q.
  bool segment_hit(const LinePoint& p, const LinePoint& q, double x, double y) const;

  std::vector<LinePoint> m_points;
  ArrowKind m_arrow_begin = ArrowKind::OPEN;
  ArrowKind m_arrow_end = ArrowKind::OPEN;
};

}  // namespace orvandel::interface::model
