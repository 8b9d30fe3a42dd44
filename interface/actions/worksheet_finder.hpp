#pragma once

#include <functional>

namespace Gtk {
class Widget;
}

namespace orvandel::interface::contracts::ide {
class IApplication;
}

namespace orvandel::interface::actions {

// Where an editor's action group finds its worksheet: by default the main window's current
// worksheet; tests and embedders may name another.
class WorksheetFinder {
public:
  void set_target(std::function<Gtk::Widget*()> target) { m_target = std::move(target); }
  Gtk::Widget* find(contracts::ide::IApplication* application) const;
  template <class T> T* find_as(contracts::ide::IApplication* application) const {
    return dynamic_cast<T*>(find(application));
  }

private:
  std::function<Gtk::Widget*()> m_target;
};

}  // namespace orvandel::interface::actions
