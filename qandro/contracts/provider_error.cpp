/*
 * Builds provider errors in one shared domain, so that a catch of Glib::Error covers them.
 */
#include "qandro/contracts/provider_error.hpp"

namespace orvandel::providers::contracts {

GQuark provider_error_domain() { return g_quark_from_static_string("default"); }

// Code 0 becomes 2000, and an empty message gets a fixed text.
Glib::Error make_provider_error(int code, const std::string& message) {
  return Glib::Error(provider_error_domain(), code ? code : PROVIDER_ERROR_UNKNOWN,
                     message.empty() ? "Unknown database error" : message);
}

}  // namespace orvandel::providers::contracts
