#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::model {

class ModelView;

// The "diagram" action group: import tables and views from a database, open, save, save as and
// export the model of the model page the group is made with. "generate" and "database" are there
// for their controls and do nothing yet.
class DiagramActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit DiagramActions(ModelView* page = nullptr);

private:
  void on_page(const std::function<void(ModelView&)>& operation);
  void action_import();

  ModelView* m_page;
};

}  // namespace orvandel::interface::model
