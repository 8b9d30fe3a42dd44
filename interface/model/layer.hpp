#pragma once

#include <memory>

#include "interface/model/node.hpp"

namespace orvandel::interface::model {

// A translucent coloured area with a name tab, lying below other nodes (z-index 10) to group them.
class Layer : public Node {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<Layer> create() { return std::make_shared<Layer>(); }
  Layer();

  void draw_content(cairo_t* cr, double x, double y) override;
};

}  // namespace orvandel::interface::model
