#include "interface/model/model_target.hpp"

#include "interface/actions/core/worksheet_target.hpp"
#include "interface/model/model_view.hpp"

namespace orvandel::interface::model {

namespace {
ModelTarget::Source& source() {
  static ModelTarget::Source instance;
  return instance;
}
}  // namespace

ModelView* ModelTarget::current(app::OApplication* application) {
  Gtk::Widget* page = source() ? source()() : actions::core::current_worksheet(application);
  return dynamic_cast<ModelView*>(page);
}

void ModelTarget::set_source(Source replacement) { source() = std::move(replacement); }

}  // namespace orvandel::interface::model
