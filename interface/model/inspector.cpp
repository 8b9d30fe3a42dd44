/*
 * Builds the side panel and switches it to suit the node the followed diagram reports. A change
 * signal from the diagram reaches node_change_handler, which picks the tab, then the family page,
 * and binds the node to that page. One diagram is followed at a time: initialize drops the old one
 * through unbind before it connects to the next.
 */
#include "interface/model/inspector.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/label.h>

#include "interface/helpers/tab_ui_helper.hpp"
#include "interface/model/diagram.hpp"
#include "interface/model/diagram_inspector.hpp"
#include "interface/model/entity.hpp"
#include "interface/model/image.hpp"
#include "interface/model/layer.hpp"
#include "interface/model/line.hpp"
#include "interface/model/node_inspector.hpp"
#include "interface/model/note.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/shape.hpp"
#include "interface/model/text.hpp"

namespace orvandel::interface::model {

namespace {
// The page of a node's family; a relation before a line, and anything else on the shape page.
const char* family_of(const Node& node) {
  if (dynamic_cast<const Entity*>(&node)) return "entity";
  if (dynamic_cast<const model::Relation*>(&node)) return "relation";
  if (dynamic_cast<const Shape*>(&node)) return "shape";
  if (dynamic_cast<const Note*>(&node)) return "note";
  if (dynamic_cast<const Image*>(&node)) return "image";
  if (dynamic_cast<const Layer*>(&node)) return "layer";
  if (dynamic_cast<const Line*>(&node)) return "line";
  if (dynamic_cast<const Text*>(&node)) return "text";
  return "shape";
}
}  // namespace

Inspector::Inspector() {
  m_diagram_page = Gtk::make_managed<DiagramInspector>();
  m_stack.set_hexpand(true);
  m_stack.set_size_request(200, -1);
  m_stack.set_transition_type(Gtk::StackTransitionType::SLIDE_LEFT_RIGHT);
  m_stack.set_transition_duration(500);
  // These names are both the keys of m_pages and the child names of the stack, and family_of must
  // return one of them. The pages are managed, so the stack owns them and m_pages only borrows.
  for (const char* family : {"entity", "relation", "shape", "image", "note", "line", "layer", "text"}) {
    auto* page = Gtk::make_managed<NodeInspector>(family);
    m_pages[family] = page;
    m_stack.add(*page, family);
  }
  m_stack.set_visible_child("entity");
  m_notebook.add_css_class("slimbar");
  m_notebook.remove_css_class("frame");
  // node_change_handler selects tabs by number: 0 is this one, 1 the diagram's.
  helpers::TabUIHelper::insert_page(m_notebook, m_stack, *Gtk::make_managed<Gtk::Label>(_("Object")));
  helpers::TabUIHelper::insert_page(m_notebook, *m_diagram_page, *Gtk::make_managed<Gtk::Label>(_("Diagram")));
  m_notebook.set_hexpand(true);
  m_notebook.set_vexpand(true);
  append(m_notebook);
}

// The connected lambda captures this, so it must not outlive the panel.
Inspector::~Inspector() { m_node_changed.disconnect(); }

void Inspector::initialize(Diagram& diagram) {
  // A repeated call keeps the bound node and does not connect twice.
  if (m_diagram == &diagram) return;
  unbind();
  m_diagram = &diagram;
  m_node_changed = diagram.signal_node_changed().connect([this](const NodePtr& node) { node_change_handler(node); });
}

void Inspector::unbind() {
  m_node_changed.disconnect();
  m_diagram = nullptr;
  // An edit must never reach a node of a diagram that is not shown.
  for (const auto& [family, page] : m_pages) page->release();
}

NodeInspector* Inspector::get_page(const std::string& family) const {
  auto found = m_pages.find(family);
  return found == m_pages.end() ? nullptr : found->second;
}

void Inspector::node_change_handler(const NodePtr& node) {
  if (!node) {
    m_notebook.set_current_page(1);
    return;
  }
  m_notebook.set_current_page(0);
  // The page must come to the front first: the next line binds whichever child is visible.
  m_stack.set_visible_child(family_of(*node));
  if (auto* page = dynamic_cast<IInspect*>(m_stack.get_visible_child())) page->bind(node);
}

}  // namespace orvandel::interface::model
