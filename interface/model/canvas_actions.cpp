/*
 * Registers the commands of the model canvas and forwards each one to the page the group was made
 * with. A command runs through on_canvas, which goes through on_page to the page's diagram and its
 * canvas; delete stops at the diagram, which removes the focused nodes itself. The creation
 * commands place nothing: they arm the canvas, and its next primary press asks for the node. While
 * a menu opens, the diagram's signal decides whether the point and paste commands are enabled.
 */
#include "interface/model/canvas_actions.hpp"

#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>

#include "interface/model/canvas.hpp"
#include "interface/model/diagram.hpp"
#include "interface/model/line.hpp"
#include "interface/model/model_view.hpp"

namespace orvandel::interface::model {

// Without a page the same names are registered, so the group can be listed, but running one does
// nothing because on_page returns at once.
CanvasActions::CanvasActions(ModelView* page) : m_page(page) {
  m_per_page = true;
  m_name = "canvas";
  m_title = _("Model canvas");
  m_description = _("Model canvas actions");
  const std::pair<const char*, NodeKind> creations[] = {
      {"table", NodeKind::TABLE},
      {"view", NodeKind::VIEW},
      {"text", NodeKind::TEXT},
      {"note", NodeKind::NOTE},
      {"image", NodeKind::IMAGE},
      {"layer", NodeKind::LAYER},
      {"horizontal", NodeKind::HORIZONTAL},
      {"vertical", NodeKind::VERTICAL},
      {"curve", NodeKind::CURVE},
      {"rectangle", NodeKind::RECTANGLE},
      {"ellipse", NodeKind::ELLIPSE},
      {"user", NodeKind::USER},
      {"database", NodeKind::DATABASE},
      {"server", NodeKind::SERVER},
      {"cloud", NodeKind::CLOUD},
      {"desktop", NodeKind::DESKTOP},
      {"mobile", NodeKind::MOBILE},
      {"trigger", NodeKind::TRIGGER},
      {"bubble", NodeKind::BUBBLE},
  };
  // The kind is copied into each handler, since the array and its bindings end with the
  // constructor while the handlers live on.
  for (const auto& [name, kind] : creations) add(name, [this, kind = kind] { create_new_node(kind); });
  add("cut", [this] { on_canvas([](Canvas& canvas) { canvas.do_node_cut(); }); });
  add("copy", [this] { on_canvas([](Canvas& canvas) { canvas.do_node_copy(); }); });
  add("paste", [this] { on_canvas([](Canvas& canvas) { canvas.do_node_paste(0); }); });
  add("delete", [this] { on_page([](ModelView& page) { page.get_diagram().delete_node_focused(); }); });
  // Registered so that its menu item is there, which says where renaming is done: the inspector.
  add_unavailable("rename");
  add("all", [this] { on_canvas([](Canvas& canvas) { canvas.select_nodes_all(); }); });
  add("same", [this] { on_canvas([](Canvas& canvas) { canvas.select_nodes_with_same_type(); }); });
  add("inverse", [this] { on_canvas([](Canvas& canvas) { canvas.select_nodes_inverse(); }); });
  add("size", [this] { on_canvas([](Canvas& canvas) { canvas.make_entity_size_fit(); }); });
  add("point", [this] { on_canvas([](Canvas& canvas) { canvas.add_point(); }); });
  // The numbers are the canvas's own codes and do not follow the order of the actions: 1 is left
  // or top, 2 right or bottom, 3 the centre or middle line.
  add("left", [this] { on_canvas([](Canvas& canvas) { canvas.node_align_horizontal(1); }); });
  add("center", [this] { on_canvas([](Canvas& canvas) { canvas.node_align_horizontal(3); }); });
  add("right", [this] { on_canvas([](Canvas& canvas) { canvas.node_align_horizontal(2); }); });
  add("top", [this] { on_canvas([](Canvas& canvas) { canvas.node_align_vertical(1); }); });
  add("middle", [this] { on_canvas([](Canvas& canvas) { canvas.node_align_vertical(3); }); });
  add("bottom", [this] { on_canvas([](Canvas& canvas) { canvas.node_align_vertical(2); }); });
  add("first", [this] { action_node_zindex(NodeZOrder::TOP); });
  add("front", [this] { action_node_zindex(NodeZOrder::UP); });
  add("ground", [this] { action_node_zindex(NodeZOrder::GROUND); });
  add("back", [this] { action_node_zindex(NodeZOrder::DOWN); });
  add("last", [this] { action_node_zindex(NodeZOrder::BOTTOM); });
  if (!page) return;
  // The menu offers a point on a line alone, and paste while there is something to paste.
  follow(page->get_diagram().signal_menu_opening().connect([this](const NodePtr& node, bool pasteable) {
    // Without a node the point action keeps the state it had, while paste is set at each opening.
    if (node) set_enabled("point", dynamic_cast<Line*>(node.get()) != nullptr);
    set_enabled("paste", pasteable);
  }));
}

void CanvasActions::on_page(const std::function<void(ModelView&)>& operation) {
  if (!m_page) return;
  // Held while the command runs.
  m_page->reference();
  // The smart pointer takes over the reference made above without adding one, and gives it back
  // when it goes out of scope, also if the operation throws. Without the explicit reference it
  // would release one it never took.
  auto hold = Glib::make_refptr_for_instance<Gtk::Widget>(m_page);
  operation(*m_page);
}

void CanvasActions::on_canvas(const std::function<void(Canvas&)>& operation) {
  // Capturing by reference is enough here because on_page runs the function before it returns.
  on_page([&](ModelView& page) { operation(page.get_diagram().get_canvas()); });
}

void CanvasActions::create_new_node(NodeKind kind) {
  on_canvas([kind](Canvas& canvas) { canvas.create_pending(kind); });
}

void CanvasActions::action_node_zindex(NodeZOrder order) {
  on_canvas([order](Canvas& canvas) { canvas.update_node_zindex_focused(order); });
}

}  // namespace orvandel::interface::model
