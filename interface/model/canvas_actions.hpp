#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"
#include "interface/model/model_enums.hpp"

namespace orvandel::interface::model {

class Canvas;
class ModelView;

// The "canvas" action group: arm the creation of a node of each kind, cut, copy, paste and delete
// nodes. Each action works on the model page the group is made with.
class CanvasActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit CanvasActions(ModelView* page = nullptr);

private:
  // Runs `operation` on the group's page, held while it runs.
  void on_page(const std::function<void(ModelView&)>& operation);
  void on_canvas(const std::function<void(Canvas&)>& operation);
  void create_new_node(NodeKind kind);
  void action_node_zindex(NodeZOrder order);

  ModelView* m_page;
};

}  // namespace orvandel::interface::model
