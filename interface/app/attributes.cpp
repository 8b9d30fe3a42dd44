/*
 * Defines the credit lists as constant one-entry arrays; a further name also needs a larger array
 * size in the header.
 */
#include "interface/app/attributes.hpp"

namespace orvandel::interface::app {

const std::array<const char*, 1> Attributes::ARTISTS = {"The Orvandel artists <artists@orvandel.org>"};
const std::array<const char*, 1> Attributes::AUTHORS = {"The Orvandel authors <authors@orvandel.org>"};
const std::array<const char*, 1> Attributes::DOCUMENTERS = {"The Orvandel writers <docs@orvandel.org>"};

}  // namespace orvandel::interface::app
