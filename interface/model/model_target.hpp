#pragma once

#include <functional>

namespace Gtk {
class Widget;
}
namespace orvandel::interface::actions::core {
class ActionsBase;
}

namespace orvandel::interface::model {

class ModelView;

// The model page the canvas and diagram commands act on: the group's current worksheet when it is
// a model page, else none.
class ModelTarget {
public:
  using Source = std::function<Gtk::Widget*()>;

  ModelTarget() = delete;

  static ModelView* current(const actions::core::ActionsBase& group);
  // Stands in for the current worksheet (tests); an empty source restores it.
  static void set_source(Source source);
};

}  // namespace orvandel::interface::model
