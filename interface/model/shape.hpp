#pragma once

#include <memory>

#include "interface/model/node.hpp"

namespace orvandel::interface::model {

// The decorative symbols (rectangle, ellipse, user, database, server, cloud, desktop, mobile,
// trigger, bubble): one class, the kind selects the drawing, which is scaled to the node's
// rectangle. A shape of no extent draws nothing.
class Shape : public Node {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<Shape> create() { return std::make_shared<Shape>(); }
  Shape();

  // The node's initialize, then the kind's own size.
  void initialize(Canvas* canvas, double x, double y) override;
  void draw_content(cairo_t* cr, double x, double y) override;

private:
  void draw_rectangle(cairo_t* cr);
  void draw_ellipse(cairo_t* cr);
  void draw_user(cairo_t* cr);
  void draw_database(cairo_t* cr);
  void draw_server(cairo_t* cr);
  void draw_cloud(cairo_t* cr);
  void draw_desktop(cairo_t* cr);
  void draw_mobile(cairo_t* cr);
  void draw_trigger(cairo_t* cr);
  void draw_bubble(cairo_t* cr);

  void source_fill(cairo_t* cr);
  void source_line(cairo_t* cr);
  // Line width, line colour and dash of the outline.
  void outline(cairo_t* cr);
};

}  // namespace orvandel::interface::model
