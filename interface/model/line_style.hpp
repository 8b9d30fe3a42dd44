#pragma once

#include <memory>

#include "interface/model/model_enums.hpp"
#include "interface/model/style.hpp"

namespace orvandel::interface::model {

class Line;

// The style of lines and relations: the polyline or Bézier curve through the line's points, the
// end decorations of its arrow kinds, a red halo under the pointer and square handles on its points
// when selected. A line without points draws nothing.
class LineStyle : public Style {
public:
  static std::shared_ptr<LineStyle> create() { return std::make_shared<LineStyle>(); }

  void draw_normal(cairo_t* cr, Node& node) override;
  void draw_hover(cairo_t* cr, Node& node) override;
  void draw_focus(cairo_t* cr, Node& node) override;
  void draw_editing(cairo_t* cr, Node& node) override;

  // One end decoration at `end` for a segment coming from `start`. `with_opacity` scales the white
  // fills by the style's opacity.
  void draw_arrow(cairo_t* cr, const LinePoint& start, const LinePoint& end, ArrowKind kind, bool with_opacity);

private:
  static void add_path(cairo_t* cr, const Line& line);
  void draw_ends(cairo_t* cr, const Line& line, bool with_opacity, bool hover);
};

}  // namespace orvandel::interface::model
