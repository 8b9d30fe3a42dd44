#pragma once

#include <string>

#include <glibmm/error.h>

namespace orvandel::providers::contracts {

// Every provider failure is a Glib::Error in the domain "default" whose code is the server's error
// number (or the client library's, 2000 and up) and whose message is never empty.
GQuark provider_error_domain();
Glib::Error make_provider_error(int code, const std::string& message);

// Codes of failures the provider finds itself.
enum ProviderErrorCode : int {
  PROVIDER_ERROR_UNKNOWN = 2000,
  PROVIDER_ERROR_NOT_OPEN = 2006,
  PROVIDER_ERROR_OUT_OF_SYNC = 2014,
  PROVIDER_ERROR_BAD_INDEX = 2034,
  PROVIDER_ERROR_NO_ROW = 2051,
};

}  // namespace orvandel::providers::contracts
