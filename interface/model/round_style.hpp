#pragma once

#include <memory>

#include "interface/model/style.hpp"

namespace orvandel::interface::model {

// The box of tables and views: a rounded outline, a header band in the fill colour with a rule
// under it, and a white body.
class RoundStyle : public Style {
public:
  static std::shared_ptr<RoundStyle> create() { return std::make_shared<RoundStyle>(); }

  void draw_normal(cairo_t* cr, Node& node) override;
  void draw_hover(cairo_t* cr, Node& node) override;

  // The rounded outline of the node grown by (line width + extra) / 2 on every side.
  void build_outline_rectangle_path(cairo_t* cr, Node& node, int extra);
  void draw_header_background(cairo_t* cr, Node& node);
  void draw_header_line(cairo_t* cr, Node& node);
  void draw_body_background(cairo_t* cr, Node& node);

  // Height of the header band: one text line and the padding above and below.
  int header_height();
};

}  // namespace orvandel::interface::model
