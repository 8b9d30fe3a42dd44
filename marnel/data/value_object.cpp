/*
 * Gives the base class of the values its out-of-line virtual destructor.
 */
#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

ValueObject::~ValueObject() = default;

}  // namespace orvandel::model::data
