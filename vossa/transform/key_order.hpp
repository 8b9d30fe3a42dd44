#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "marnel/data/data_type.hpp"

namespace orvandel::vossa::transform {

// How rows read in key order from two servers are merged: the server sorts a key column and this
// side compares its values in one and the same order, whatever the columns' collations. Numbers sort
// by value (and an index serves the sort); everything else by the bytes of its text, which a
// case-insensitive or accent-blind collation would order otherwise.
enum class KeyOrder { NUMBER, APPROXIMATE, BYTES, TEXT };

// The order both sides use for a key column of these types: the types' own when they share one,
// otherwise the text's.
KeyOrder key_order(model::data::DataType source, model::data::DataType target);

// The ORDER BY item for `expression` (a column, qualified so that no select-list alias shadows it),
// whose text the session reads in `charset` (character_set_results; empty: the column's own).
std::string order_item(const std::string& expression, KeyOrder order, const std::string& charset);

// <0, 0 or >0 as the server orders `a` before, with or after `b`; NULL first.
int compare_key(std::optional<std::string_view> a, std::optional<std::string_view> b, KeyOrder order);

}  // namespace orvandel::vossa::transform
