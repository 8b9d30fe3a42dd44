/*
 * A null whose only content is its data type, which clone() carries over.
 */
#include "marnel/data/value_null.hpp"

namespace orvandel::model::data {

std::shared_ptr<ValueNull> ValueNull::create(DataType type) { return std::make_shared<ValueNull>(type); }

ValuePtr ValueNull::clone() const { return create(get_data_type()); }

}  // namespace orvandel::model::data
