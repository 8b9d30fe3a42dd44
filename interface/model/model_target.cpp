/*
 * Resolves the page afresh on each call, from the installed source if there is one and otherwise
 * from the action group.
 */
#include "interface/model/model_target.hpp"

#include "interface/actions/core/actions_base.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/model/model_view.hpp"

namespace orvandel::interface::model {

namespace {
ModelTarget::Source& source() {
  static ModelTarget::Source instance;
  return instance;
}
}  // namespace

ModelView* ModelTarget::current(const actions::core::ActionsBase& group) {
  // A source that returns null means no page; the worksheet is not tried as well.
  if (source()) return dynamic_cast<ModelView*>(source()());
  return dynamic_cast<ModelView*>(group.current_worksheet());
}

void ModelTarget::set_source(Source replacement) { source() = std::move(replacement); }

}  // namespace orvandel::interface::model
