#pragma once

namespace orvandel::interface::dialogs {

// Makes an exception that leaves a signal handler run by the calling thread (connected through
// glibmm or helpers::SignalGuard), or a callback of the core (vossa::foundation::set_failure_reporter),
// a logged critical and an error box over the active window, where the toolkit would end the
// program or the core would only log it.
void report_handler_failures();

}  // namespace orvandel::interface::dialogs
