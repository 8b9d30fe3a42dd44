#pragma once

#include <memory>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::data {
class DataSetModel;
}

namespace orvandel::model::transform {

// Compares two versions of a meta object and records how the edited one differs.
//
// diff_model(origin, editing): `origin` is the object as it stands (loaded from the server, or the
// side a change is applied to), `editing` the object as it should become. In the words of a
// synchronisation, `origin` is the target and `editing` the source: 2 is "only in the target" (to
// drop), 4 "only in the source" (to create). The result is IDENTICAL (1) when nothing differs, else
// CHANGED (8). The difference is written onto `editing` and its children, never onto `origin`: each
// object's `diff()` map is cleared and refilled, and its `slice()` map receives the origin's values as
// texts. Children of `editing` that have no counterpart get empty maps.
//
// Keys of an object's difference map, with the values 2 (REMOVED: only in origin), 4 (ADDED: only in
// editing) and 8 (CHANGED: in both, different):
//   "<property>"             a scalar or text-list property, by its property name ("name",
//                            "comment", "password", "body", "parameters", "is-primary-key",
//                            "primary-ordinal", "primary-order", ...); always 8. Not compared:
//                            "database", "schema", "ordinal", "after", "is-selected".
//   "after"                  in a column's map: the column moved, i.e. the column before it among
//                            the columns present in both tables differs; 8.
//   "attributes.<KEY>"       an attribute of any object but a table; 2, 4 or 8.
//   "options.<KEY>"          an attribute (table option) of a table; 2, 4 or 8.
//   "privileges.<KEY>"       an entry of a user's or role's privilege map; 2, 4 or 8.
//   "<list>.<name>"          a child, matched by name within the list of that property name; 2, 4,
//                            or 8 when the child's own comparison found a difference (recorded in
//                            the child's map). Lists: a table's "columns", "indexes", "constraints"
//                            (foreign keys, checks, unique and exclusion constraints), "triggers",
//                            "rules"; a view's "columns"; a schema's "tables", "views", "miews",
//                            "routines", "events"; a database's "schemas"; a classifier's "children".
//   "class"                  the two objects are of different classes; 8.
// So for a table: "columns.<column>", "indexes.<index>", "constraints.<foreign key or check>",
// "triggers.<trigger>", "options.<KEY>", "comment", "name". A renamed column shows as its old name
// REMOVED and its new name ADDED.
//
// Slice keys: every scalar and text-list property of the origin under its property name (flags
// "true"/"false", numbers in decimal, text lists joined by ","), "attributes."/"options."/
// "privileges." plus each key the origin holds, and "<list>.<name>" of each child only the origin
// has: its kind as to_string names it ("FOREIGN", "CHECK", ...).
//
// diff_data_set(source, target, differences): compares the rows of each table of `target` with the
// rows of the table of the same entity in `source`; tables present on one side only are not compared.
// Rows pair by the target's primary-key columns (COLUMN_PRIMARY_KEY), or by all columns when it has
// none; cells compare by their stored text, NULL apart from every text, columns by name. For every
// table that differs, `differences` receives a table model with the target's columns, schema and
// entity, holding: the target rows without a source row (version 2, deleted), in target order; then
// the paired rows whose other columns differ, with the source's values (version 8, updated); then the
// source rows without a target row (version 4, inserted), both in source order. Values are copies. The
// result is IDENTICAL when no table differs, else CHANGED; `differences` is then a new data set named
// like the target, empty when identical.
class Patcher {
public:
  static std::shared_ptr<Patcher> create();

  meta::DiffState diff_model(const meta::MetaObject& origin, meta::MetaObject& editing) const;
  meta::DiffState diff_data_set(const data::DataSetModel& source, const data::DataSetModel& target,
                                std::shared_ptr<data::DataSetModel>& differences) const;
};

}  // namespace orvandel::model::transform
