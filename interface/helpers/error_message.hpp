#pragma once

#include <exception>
#include <string>

namespace orvandel::interface::helpers {

// The message of a failure that an asynchronous result carries, for an error box.
std::string error_message(const std::exception_ptr& error);

}  // namespace orvandel::interface::helpers
