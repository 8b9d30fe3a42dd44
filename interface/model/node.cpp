/*
 * Holds the behaviour shared by the things on a diagram: identity, geometry, hit testing, dragging
 * and JSON. Painting is handed to the style, which receives the node, and changes to that style
 * are passed on as changes of the node. Geometry is altered through the property setters, so moves
 * and resizes take the same path as other edits. A canvas is optional, and requests to redraw do
 * nothing without one.
 */
#include "interface/model/node.hpp"

#include <json-glib/json-glib.h>

#include "interface/model/canvas.hpp"
#include "interface/model/json_member.hpp"
#include "interface/model/meta_json.hpp"
#include "interface/model/style.hpp"

namespace orvandel::interface::model {

using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;

// The counter is not atomic, so nodes must not be constructed on several threads at once. The
// first node takes 1 and leaves 2; set_id changes a node's id without moving the counter.
std::int32_t Node::s_node_id = 1;

// Built once, on first use. The style has a getter only, as load_style fills the existing style
// object and does not swap it.
const ClassInfo& Node::class_info() {
  static const ClassInfo info = ClassBuilder<Node>("OrvandelInterfaceModelNode")
                                    .property("id", &Node::get_id, &Node::set_id)
                                    .property("style", &Node::get_style_ptr)
                                    .property("kind", &Node::get_kind, &Node::set_kind)
                                    .property("mode", &Node::get_mode, &Node::set_mode)
                                    .property("name", &Node::get_name, &Node::set_name)
                                    .property("comment", &Node::get_comment, &Node::set_comment)
                                    .property("zindex", &Node::get_zindex, &Node::set_zindex)
                                    .property("left", &Node::get_left, &Node::set_left)
                                    .property("top", &Node::get_top, &Node::set_top)
                                    .property("width", &Node::get_width, &Node::set_width)
                                    .property("height", &Node::get_height, &Node::set_height)
                                    .property("folded", &Node::get_folded, &Node::set_folded)
                                    .property("loaded", &Node::get_loaded, &Node::set_loaded)
                                    .build();
  return info;
}

Node::Node() : Node(Style::create()) {}

// The style must not be null: set_style would refuse it and leave the node without one, while
// get_style dereferences it unchecked.
Node::Node(std::shared_ptr<Style> style) : m_id(s_node_id++) { set_style(std::move(style)); }

// The style is shared and may outlive the node, and its handler captures this node.
Node::~Node() { m_style_notify.disconnect(); }

void Node::set_style(std::shared_ptr<Style> style) {
  g_return_if_fail(style != nullptr);
  if (style == m_style) return;
  // The old style may still be used elsewhere; left connected, its changes would go on being
  // reported as this node's.
  m_style_notify.disconnect();
  m_style = std::move(style);
  // A restyle is an edit of the node.
  m_style_notify = m_style->signal_notify().connect([this](const std::string&) { signal_notify().emit("style"); });
  signal_notify().emit("style");
}

std::string Node::factory_cursor(NodeKind kind) {
  // Values outside 1 to 20 have no cursor of their own and get the general diagram one.
  const int value = static_cast<int>(kind);
  if (value < 1 || value > 20) return "orvandel-model-diagram";
  return "orvandel-model-" + node_kind_to_string(kind);
}

void Node::initialize(Canvas* on_canvas, double x, double y) {
  canvas = on_canvas;
  m_style->initialize(on_canvas);
  set_left(x);
  set_top(y);
  set_width(200);
  set_height(230);
}

void Node::draw(cairo_t* cr, double x, double y) {
  g_return_if_fail(cr != nullptr);
  m_style->draw(cr, *this, x, y);
}

// The plain node has no content; kinds such as Note override this.
void Node::draw_content(cairo_t*, double, double) {}

bool Node::is_contain_pointer(double x, double y) const {
  // Edges count as inside: with left 10 and width 200, both x = 10 and x = 210 hit. A negative
  // width or height makes the test fail for every point.
  return m_left <= x && x <= m_left + m_width && m_top <= y && y <= m_top + m_height;
}

bool Node::is_landed_bounds(double x1, double y1, double x2, double y2) const {
  return x1 <= m_left && m_left + m_width <= x2 && y1 <= m_top && m_top + m_height <= y2;
}

// Sorts x into a band first, then y within it. With left 100 and width 200, x from 96 to 104 is
// the left band, 296 to 304 the right one, and strictly between 104 and 296 the middle. The top
// left corner is tested first, so it wins when the bands of a tiny node overlap.
SizeDirection Node::get_size_direction(double x, double y) const {
  const double right = m_left + m_width, bottom = m_top + m_height;
  auto near = [](double a, double b) { return b - 4 <= a && a <= b + 4; };
  auto between = [](double a, double low, double high) { return low < a && a < high; };
  if (near(x, m_left) && near(y, m_top)) return SizeDirection::TOP_LEFT;
  if (between(x, m_left + 4, right - 4)) {
    if (near(y, m_top)) return SizeDirection::TOP;
    if (near(y, bottom)) return SizeDirection::BOTTOM;
    return SizeDirection::UNKNOWN;
  }
  if (near(x, right)) {
    if (near(y, m_top)) return SizeDirection::TOP_RIGHT;
    if (between(y, m_top + 4, bottom - 4)) return SizeDirection::RIGHT;
    if (near(y, bottom)) return SizeDirection::BOTTOM_RIGHT;
    return SizeDirection::UNKNOWN;
  }
  if (near(x, m_left)) {
    if (near(y, bottom)) return SizeDirection::BOTTOM_LEFT;
    if (between(y, m_top + 4, bottom - 4)) return SizeDirection::LEFT;
    return SizeDirection::UNKNOWN;
  }
  return SizeDirection::UNKNOWN;
}

void Node::move(double, double, double dx, double dy, bool) {
  set_left(m_left + dx);
  set_top(m_top + dy);
}

// The side opposite the handle stays put, so left or top moves by the delta and the extent shrinks
// by it. Dragging TOP_LEFT by dx = 10 turns left 100, width 200 into left 110, width 190, with the
// right edge still at 300; dx = 250 gives width -50.
void Node::resize(SizeDirection direction, double dx, double dy) {
  switch (direction) {
    // Edge handles act as their neighbouring corner.
    case SizeDirection::TOP_LEFT:
    case SizeDirection::TOP:
    case SizeDirection::LEFT:
      set_left(m_left + dx);
      set_top(m_top + dy);
      set_width(m_width - dx);
      set_height(m_height - dy);
      break;
    case SizeDirection::TOP_RIGHT:
      set_top(m_top + dy);
      set_width(m_width + dx);
      set_height(m_height - dy);
      break;
    case SizeDirection::BOTTOM_RIGHT:
    case SizeDirection::RIGHT:
    case SizeDirection::BOTTOM:
      set_width(m_width + dx);
      set_height(m_height + dy);
      break;
    case SizeDirection::BOTTOM_LEFT:
      set_left(m_left + dx);
      set_width(m_width - dx);
      set_height(m_height + dy);
      break;
    case SizeDirection::UNKNOWN:
    case SizeDirection::MOVE: break;
  }
}

void Node::save_properties(JsonBuilder* builder) { serialize(builder, *this); }

void Node::load_properties(ContentValue object) { MetaJson::read_properties(object, *this); }

void Node::save_style(JsonBuilder* builder) {
  json_builder_set_member_name(builder, "style");
  m_style->save(builder);
}

void Node::load_style(ContentValue object) {
  // An object without a "style" member leaves the present style as it is.
  if (ContentValue style = json_member::get_object(object, "style")) m_style->load(style);
}

void Node::save(JsonBuilder* builder) {
  g_return_if_fail(builder != nullptr);
  json_builder_begin_object(builder);
  save_properties(builder);
  save_style(builder);
  json_builder_end_object(builder);
}

void Node::load(ContentValue object) {
  // Anything but a JSON object is refused with a logged critical, and the node stays unchanged.
  g_return_if_fail(object.is_object());
  load_properties(object);
  load_style(object);
}

void Node::redraw() {
  if (canvas) canvas->queue_draw();
}

void Node::touch() {
  if (canvas) canvas->notify_edited();
}

}  // namespace orvandel::interface::model
