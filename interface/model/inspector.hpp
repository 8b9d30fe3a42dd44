#pragma once

#include <map>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stack.h>
#include <sigc++/connection.h>

#include "interface/model/node.hpp"

namespace orvandel::interface::model {

class Diagram;
class DiagramInspector;
class NodeInspector;

// The side panel that shows and edits the node last pressed on the canvas: an "Object" tab with
// one page per node family and a "Diagram" tab. It follows the diagram of the model page shown.
class Inspector : public Gtk::Box {
public:
  Inspector();
  ~Inspector() override;

  // Follows `diagram` (and no other).
  void initialize(Diagram& diagram);
  // Stops following the diagram it follows, and lets go of its nodes.
  void unbind();

  // The node's page to the front and bound to it; with none, the "Diagram" tab.
  void node_change_handler(const NodePtr& node);

  Gtk::Notebook& get_notebook() { return m_notebook; }
  Gtk::Stack& get_stack() { return m_stack; }
  NodeInspector* get_page(const std::string& family) const;
  DiagramInspector& get_diagram_page() { return *m_diagram_page; }

private:
  Diagram* m_diagram = nullptr;
  sigc::connection m_node_changed;
  Gtk::Notebook m_notebook;
  Gtk::Stack m_stack;
  std::map<std::string, NodeInspector*> m_pages;
  DiagramInspector* m_diagram_page = nullptr;
};

}  // namespace orvandel::interface::model
