/*
 * Looks up the process's default Gio application and casts it to the contract; null when either
 * step fails.
 */
#include "interface/contracts/ide/iapplication.hpp"

#include <giomm/application.h>

namespace orvandel::interface::contracts::ide {

IApplication* IApplication::get_default() {
  auto application = Gio::Application::get_default();
  return dynamic_cast<IApplication*>(application.get());
}

}  // namespace orvandel::interface::contracts::ide
