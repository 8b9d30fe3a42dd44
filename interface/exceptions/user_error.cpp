/*
 * Interns the error domain's string and returns the same quark on every call.
 */
#include "interface/exceptions/user_error.hpp"

namespace orvandel::interface::exceptions {

GQuark user_error_quark() { return g_quark_from_static_string("orvandel-interface-exceptions-user-error-quark"); }

}  // namespace orvandel::interface::exceptions
