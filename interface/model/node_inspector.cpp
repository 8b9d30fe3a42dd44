/*
 * Lets one inspector class serve several node families. The family name given at construction
 * picks both the template to build from and the node class that accepts tests for, so the two stay
 * matched.
 */
#include "interface/model/node_inspector.hpp"

#include "interface/model/entity.hpp"
#include "interface/model/image.hpp"
#include "interface/model/layer.hpp"
#include "interface/model/line.hpp"
#include "interface/model/note.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/shape.hpp"
#include "interface/model/text.hpp"

namespace orvandel::interface::model {

NodeInspector::NodeInspector(const std::string& family)
    : InspectorBase("OrvandelNodeInspector", "/app/gtk/Objects/Model/" + family + ".ui"), m_family(family) {}

// The casts also match derived classes, so the "line" page accepts a Relation, which builds on
// Line. A family name not listed here accepts no node.
bool NodeInspector::accepts(const Node& node) const {
  if (m_family == "entity") return dynamic_cast<const Entity*>(&node);
  if (m_family == "relation") return dynamic_cast<const model::Relation*>(&node);
  if (m_family == "line") return dynamic_cast<const Line*>(&node);
  if (m_family == "shape") return dynamic_cast<const Shape*>(&node);
  if (m_family == "image") return dynamic_cast<const Image*>(&node);
  if (m_family == "note") return dynamic_cast<const Note*>(&node);
  if (m_family == "layer") return dynamic_cast<const Layer*>(&node);
  if (m_family == "text") return dynamic_cast<const Text*>(&node);
  return false;
}

}  // namespace orvandel::interface::model
