#pragma once

#include <memory>
#include <string>

#include "interface/model/node.hpp"

namespace orvandel::interface::model {

// A large outlined caption: letters filled with the fill colour and outlined in the line colour,
// centred in the node.
class Text : public Node {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<Text> create() { return std::make_shared<Text>(); }
  Text();

  const std::string& get_text() const { return m_text; }
  void set_text(const std::string& text) { update(m_text, text, "text"); }

  void initialize(Canvas* canvas, double x, double y) override;
  void draw_content(cairo_t* cr, double x, double y) override;

private:
  std::string m_text;
};

}  // namespace orvandel::interface::model
