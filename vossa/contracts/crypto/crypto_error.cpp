/*
 * Interns the domain name, so repeated calls give the same quark.
 */
#include "vossa/contracts/crypto/crypto_error.hpp"

namespace orvandel::vossa::contracts::crypto {

GQuark crypto_error_quark() { return g_quark_from_static_string("Crypto"); }

}  // namespace orvandel::vossa::contracts::crypto
