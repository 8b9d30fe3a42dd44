#include "interface/dialogs/handler_failures.hpp"

#include <string>

#include <glibmm/exceptionhandler.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/error_message.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::interface::dialogs {

void report_handler_failures() {
  // The core's callbacks on the main loop (an asynchronous call's completion, a source of its own)
  // report to the same handlers.
  vossa::foundation::set_failure_reporter(&Glib::exception_handlers_invoke);
  Glib::add_exception_handler([] {
    const std::string message = helpers::error_message(std::current_exception());
    g_critical("a signal handler failed: %s", message.c_str());
    // A failing list factory fails for every item it binds: one box for them.
    static bool pending = false;
    if (pending) return;
    pending = true;
    Glib::signal_idle().connect_once([message] {
      pending = false;
      MessageBox::error(helpers::ActionHelper::main_window(), _("The last action could not be completed"), message);
    });
  });
}

}  // namespace orvandel::interface::dialogs
