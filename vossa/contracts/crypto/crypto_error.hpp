#pragma once

#include <glib.h>

namespace orvandel::vossa::contracts::crypto {

// The error domain "Crypto" of cipher failures (thrown as Glib::Error).
GQuark crypto_error_quark();

}  // namespace orvandel::vossa::contracts::crypto
