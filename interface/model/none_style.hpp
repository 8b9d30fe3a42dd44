#pragma once

#include <memory>

#include "interface/model/style.hpp"

namespace orvandel::interface::model {

// No frame of its own: images, texts and shapes, whose content is their whole appearance. The halo
// and the handles stay.
class NoneStyle : public Style {
public:
  static std::shared_ptr<NoneStyle> create() { return std::make_shared<NoneStyle>(); }

  void draw_normal(cairo_t*, Node&) override {}
  void draw_editing(cairo_t*, Node&) override {}
};

}  // namespace orvandel::interface::model
