/*
 * Reads the message of a stored exception by rethrowing and catching it; the pointer must
 * therefore not be null.
 */
#include "interface/helpers/error_message.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::helpers {

std::string error_message(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {  // Glib::Error too
    return e.what();
  } catch (...) {
    return _("Unknown error");
  }
}

}  // namespace orvandel::interface::helpers
