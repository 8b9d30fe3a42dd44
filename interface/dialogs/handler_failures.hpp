#pragma once

namespace orvandel::interface::dialogs {

// Makes an exception that leaves a signal handler run by the calling thread (connected through
// glibmm or helpers::SignalGuard) a logged critical and an error box over the active window, where the
// toolkit would end the program.
void report_handler_failures();

}  // namespace orvandel::interface::dialogs
