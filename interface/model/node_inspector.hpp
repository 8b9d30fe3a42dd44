#pragma once

#include <string>

#include "interface/model/inspector_base.hpp"

namespace orvandel::interface::model {

// The page of one node family ("entity", "relation", "shape", "image", "note", "line", "layer",
// "text") from its template "/app/gtk/Objects/Model/<family>.ui".
class NodeInspector : public InspectorBase {
public:
  explicit NodeInspector(const std::string& family);

  const std::string& get_family() const { return m_family; }

protected:
  bool accepts(const Node& node) const override;

private:
  std::string m_family;
};

}  // namespace orvandel::interface::model
