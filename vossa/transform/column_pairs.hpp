#pragma once

#include <string>

#include "vossa/transform/table_read.hpp"
#include "vossa/transform/table_trim.hpp"

namespace orvandel::model::meta {
class MetaTable;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::transform {

// The source and target columns a data synchronisation compares for one table pair: the field
// mapping's pairs `fields` (source, target), or the columns both tables store under one name; the
// key mapping's columns `keys` are compared too. A generated column is neither compared nor written.
// Throws Glib::Error when a mapping names a column the tables do not store, or fills one twice.
TableTrim::FieldPairs compared_columns(const model::meta::MetaTable& source, const model::meta::MetaTable& target,
                                       const TableTrim::FieldPairs& fields, const TableTrim::FieldPairs& keys);

// How a side's session reads and sorts texts, in `schema`.
TableRead::Side read_side(contracts::database::IConnection& connection, const std::string& schema);

}  // namespace orvandel::vossa::transform
