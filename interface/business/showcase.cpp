/*
 * Starts a feed message with both dates at one UTC instant.
 */
#include "interface/business/showcase.hpp"

namespace orvandel::interface::business {

Showcase::Showcase() : start(Glib::DateTime::create_now_utc()), arrive(start) {}

}  // namespace orvandel::interface::business
