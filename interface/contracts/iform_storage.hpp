#pragma once

#include <sigc++/signal.h>

namespace Gtk {
class Widget;
}

namespace orvandel::interface::contracts {

// A form that loads and saves itself, published for extensions.
class IFormStorage {
public:
  virtual ~IFormStorage() = default;

  virtual void load() = 0;
  virtual void save() = 0;
  virtual bool get_dirty() const = 0;

  // Emitted with the widget whose value changed.
  virtual sigc::signal<void(Gtk::Widget&)>& signal_changed() = 0;
};

}  // namespace orvandel::interface::contracts
