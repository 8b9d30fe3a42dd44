#pragma once

#include <memory>

#include "interface/model/style.hpp"

namespace orvandel::interface::model {

// No frame, but the grey veil while the node is edited: notes.
class EditStyle : public Style {
public:
  static std::shared_ptr<EditStyle> create() { return std::make_shared<EditStyle>(); }

  void draw_normal(cairo_t*, Node&) override {}
};

}  // namespace orvandel::interface::model
