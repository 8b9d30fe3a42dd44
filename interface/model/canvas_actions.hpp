#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"
#include "interface/model/model_enums.hpp"

namespace orvandel::interface::model {

class Canvas;
class ModelView;

// The "canvas" action group: arm the creation of a node of each kind, cut, copy, paste and delete
// nodes, change the selection, fit entities, add a line point, align and restack the selected
// nodes. Each action works on the current model page; with none it does nothing.
class CanvasActions : public actions::core::ActionsBase {
public:
  CanvasActions();

private:
  // Runs `operation` on the current model page, held while it runs.
  void on_page(const std::function<void(ModelView&)>& operation);
  void on_canvas(const std::function<void(Canvas&)>& operation);
  void create_new_node(NodeKind kind);
  void action_node_zindex(NodeZOrder order);
};

}  // namespace orvandel::interface::model
