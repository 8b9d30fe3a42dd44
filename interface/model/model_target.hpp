#pragma once

#include <functional>

namespace Gtk {
class Widget;
}
namespace orvandel::interface::app {
class OApplication;
}

namespace orvandel::interface::model {

class ModelView;

// The model page the canvas and diagram commands act on: the current worksheet of the main window's
// current workspace when it is a model page, else none.
class ModelTarget {
public:
  using Source = std::function<Gtk::Widget*()>;

  ModelTarget() = delete;

  static ModelView* current(app::OApplication* application);
  // Stands in for the main window's current worksheet (tests); an empty source restores it.
  static void set_source(Source source);
};

}  // namespace orvandel::interface::model
