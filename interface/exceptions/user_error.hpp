#pragma once

#include <glib.h>

namespace orvandel::interface::exceptions {

// Codes of the GUI library's own error domain, "orvandel-interface-exceptions-user-error-quark".
enum class UserError {
  CURL = 10,
  JSON = 11,
};

GQuark user_error_quark();

}  // namespace orvandel::interface::exceptions
