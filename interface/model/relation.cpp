/*
 * Adds the schema, fields and entities of a relation to a line, and works out where that line runs
 * between two boxes. The start is kept as left and top, the end as the last point and as a signed
 * width and height, so these must be updated together, as route does.
 */
#include "interface/model/relation.hpp"

#include <vector>

namespace orvandel::interface::model {

using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;

const ClassInfo& Relation::class_info() {
  static const ClassInfo info =
      ClassBuilder<Relation, Line>("OrvandelInterfaceModelRelation")
          .property("schema", &Relation::get_schema, &Relation::set_schema)
          .property("field-source", &Relation::get_field_source, &Relation::set_field_source)
          .property("field-target", &Relation::get_field_target, &Relation::set_field_target)
          .property("entity-source", &Relation::get_entity_source, &Relation::set_entity_source)
          .property("entity-target", &Relation::get_entity_target, &Relation::set_entity_target)
          .build();
  return info;
}

Relation::Relation() {
  set_kind(NodeKind::RELATION);
  set_arrow_begin(ArrowKind::ZERO_MANY);
  set_arrow_end(ArrowKind::ZERO_MANY);
}

void Relation::route(const Node& from, const Node& to) {
  const double fy = from.get_top() + 15, ty = to.get_top() + 15;
  // Works on a copy of the present points, so that bends before the last one survive when a box
  // moves.
  std::vector<LinePoint> points = get_points();
  LinePoint start, end;
  // A relation of a box to itself loops out of the right edge. With left 100, width 200 and top 50
  // it starts at (300, 65), passes (330, 65) and (330, 95), and ends at (300, 95).
  if (&from == &to) {
    start = {from.get_left() + from.get_width(), fy};
    end = {start.x, fy + 30};
    points = {{start.x + 30, fy}, {start.x + 30, fy + 30}, end};
  } else {
    // Boxes whose edges just touch still count as side by side.
    if (to.get_left() >= from.get_left() + from.get_width()) {
      start = {from.get_left() + from.get_width(), fy};
      end = {to.get_left(), ty};
    } else if (to.get_left() + to.get_width() <= from.get_left()) {
      start = {from.get_left(), fy};
      end = {to.get_left() + to.get_width(), ty};
    } else {
      // One above the other: from the middle of one box's edge to the other's.
      const bool below = to.get_top() > from.get_top();
      start = {from.get_left() + from.get_width() / 2, below ? from.get_top() + from.get_height() : from.get_top()};
      end = {to.get_left() + to.get_width() / 2, below ? to.get_top() : to.get_top() + to.get_height()};
    }
    // The last point is the end itself, so only it moves; an empty list gains it.
    if (points.empty()) points.push_back(end);
    else points.back() = end;
  }
  set_left(start.x);
  set_top(start.y);
  set_points(std::move(points));
  // May be negative: a line from x = 100 to x = 50 has width -50.
  set_width(end.x - start.x);
  set_height(end.y - start.y);
}

}  // namespace orvandel::interface::model
