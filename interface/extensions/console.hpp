#pragma once

#include <sigc++/signal.h>

namespace Gio {
class Application;
}

namespace orvandel::interface::extensions {

// An application-level hook for add-ons; nothing in the program emits it.
class Console {
public:
  sigc::signal<void(Gio::Application*)>& signal_hook_applicain() { return m_hook_applicain; }

private:
  sigc::signal<void(Gio::Application*)> m_hook_applicain;
};

}  // namespace orvandel::interface::extensions
