#pragma once

#include <memory>
#include <string>

#include "interface/model/node.hpp"

namespace orvandel::interface::model {

// A yellow sticky note whose text may carry Pango markup, wrapped and cut with an ellipsis.
class Note : public Node {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<Note> create() { return std::make_shared<Note>(); }
  Note();

  const std::string& get_text() const { return m_text; }
  void set_text(const std::string& text) { update(m_text, text, "text"); }

  void draw_content(cairo_t* cr, double x, double y) override;

private:
  std::string m_text;
};

}  // namespace orvandel::interface::model
