#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "vossa/contracts/database/sql_action.hpp"

namespace orvandel::model::meta {
class MetaObject;
class MetaRoutine;
}  // namespace orvandel::model::meta

namespace orvandel::model::data {
class DataSetModel;
class RowModel;
class TableModel;
class ValueObject;
}  // namespace orvandel::model::data

namespace orvandel::vossa::contracts::database {

// The one source of SQL text built from meta objects and rows: quoted names and literals, the
// CREATE, DROP and ALTER scripts of database objects, and data-change statements. A builder never
// talks to the server and keeps no state of its own, so any thread may use it.
//
// Scripts come in two forms. The text form (build_create, build_delete, build_patch) is what the
// editors show and run: statements end in ";" and a routine body is written as the server reads it,
// so the whole text runs as one multi-statement call. The list form (*_statements) holds the same
// statements one by one without their ";", for callers that run or write statements separately; it
// is the form to use wherever a script is cut into statements. An empty text or list means that
// nothing is to be run.
class IBuildable {
public:
  using Strings = std::vector<std::string>;

  virtual ~IBuildable() = default;

  // `identifier` cut at every `separator`; each part quoted, except an empty part or one equal to
  // `replacement`, which is written as the bare replacement ("shop.*" -> `shop`.*).
  virtual std::string quote_id_full(const std::string& identifier, const std::string& separator,
                                    const std::string& replacement) const = 0;
  // Every name quoted, joined by `separator`.
  virtual std::string quote_id_names(const Strings& names, const std::string& separator) const = 0;
  // The object's quoted name, after its quoted database with `with_database`.
  virtual std::string quote_id_object(const model::meta::MetaObject& object, bool with_database) const = 0;
  // The SQL literal of a value's text under a data type code (helpers::DatabaseHelper::value_literal):
  // numbers bare (when they are numbers), BIT as a bit literal, other bytes as hexadecimal literals,
  // a geometry as its stored bytes or ST_GeomFromText with its SRID, everything else an escaped
  // string literal.
  virtual std::string quote_value(int data_type, const std::string& raw_value) const = 0;
  // The literal of a value object: "NULL", or quote_value of its own type and its text form, a
  // geometry's being its stored bytes.
  virtual std::string value_literal(const model::data::ValueObject& value) const = 0;
  // The literal that finds a stored value in a comparison: value_literal, but a FLOAT as the exact
  // DOUBLE the server compares it as (helpers::DatabaseHelper::compared_literal).
  virtual std::string compared_literal(const model::data::ValueObject& value) const = 0;
  // A builder like this one whose literals are written for a script that runs later in a session of
  // its own (a dump, a deployment script, a copy as SQL): escaped by IConnection::append_escaped_script,
  // whatever this session's NO_BACKSLASH_ESCAPES.
  virtual std::shared_ptr<IBuildable> for_script() const = 0;
  // Whether this builder writes a script's literals (for_script()).
  virtual bool get_for_script() const = 0;

  // The CREATE script of a database object. With `raw_types` columns keep the type names they were
  // loaded with; without, the back end's names for their data type codes are used. Building a
  // schema's script puts its tables in foreign-key order in place.
  virtual std::string build_create(model::meta::MetaObject& meta_object, bool raw_types) const = 0;
  // The DROP script.
  virtual std::string build_delete(const model::meta::MetaObject& meta_object) const = 0;
  // The script that turns the object as loaded into the object as edited, from its difference and
  // slice maps (the patcher's diff_model with the loaded copy as origin); `flag` is not read. The
  // maps are read, never changed, so the same patch may be built again.
  virtual std::string build_patch(model::meta::MetaObject& meta_object, bool flag) const = 0;
  // The text that calls a routine; empty when the back end makes none.
  virtual std::string build_caller(const model::meta::MetaRoutine& function) const = 0;
  // A procedure's body (or a part of it) run as one block of its own, with the parameters declared
  // from their test values and the OUT and INOUT ones selected after it; empty when the server
  // runs no such block.
  virtual std::string build_body_runner(const model::meta::MetaRoutine& procedure, const std::string& body) const = 0;

  virtual Strings create_statements(model::meta::MetaObject& meta_object, bool raw_types) const = 0;
  virtual Strings delete_statements(const model::meta::MetaObject& meta_object) const = 0;
  virtual Strings patch_statements(model::meta::MetaObject& meta_object, bool flag) const = 0;
  // The statements of `statements` (a list this builder made) after the one at `failed` that put
  // back a session setting which a statement before it changed (the SQL mode or time zone an object
  // is made in): a caller that stops at a failure runs them still, so that the session keeps its
  // settings whether the object's statement succeeds or not.
  virtual Strings restoring_statements(const Strings& statements, std::size_t failed) const = 0;
  // What patch_statements of `edited` (edited from `loaded`) loses for good once it has run, one text
  // per change ("column `c` dropped, with its values"): no statement gives it back, neither a later
  // save nor the way back after a later statement fails. Empty when every value is kept.
  virtual Strings lossy_changes(const model::meta::MetaObject& loaded, const model::meta::MetaObject& edited) const {
    Strings changes;
    for (const auto& probe : lossy_probes(loaded, edited)) changes.push_back(probe.change);
    return changes;
  }
  // The changes of lossy_changes, each with a condition on a row of the loaded table that is true
  // when the change loses that row's value ("`c` IS NOT NULL"), so that the rows at stake can be
  // counted before the save.
  struct LossyProbe {
    std::string change;
    std::string at_stake;
  };
  virtual std::vector<LossyProbe> lossy_probes(const model::meta::MetaObject& loaded,
                                               const model::meta::MetaObject& edited) const {
    (void)loaded;
    (void)edited;
    return {};
  }

  // One data-change statement. `columns` and `where_columns` are plain column names (the builder
  // quotes them); `values` and `where_values` are literals already (quote_value, or "NULL"). A WHERE
  // value "NULL" compares with IS NULL. An UPDATE or DELETE without where columns is never built:
  // the result is empty. SCHEMA and FEATURE give the empty text.
  virtual std::string build_with_array(const std::string& schema, const std::string& table, const Strings& columns,
                                       const Strings& values, SqlAction action, const Strings& where_columns,
                                       const Strings& where_values) const = 0;
  // One statement for one row of the model, whose values it takes in column order. An UPDATE or
  // DELETE finds the row by the model's key columns: the primary-key columns, else the unique-key
  // columns when none of their values is NULL, else every column with LIMIT 1, each literal equal
  // to the value stored (compared_literal). A generated column (COLUMN_GENERATED) is never written.
  // Columns are written by the names they have in their table (a result's aliases are not). A
  // model whose columns are not all columns of its one table (an expression, a join, a column read
  // twice) throws exceptions::SqlError (code SCHEMA) for each row statement.
  virtual std::string build_with_row(const model::data::TableModel& model, const model::data::RowModel& row,
                                     SqlAction action) const = 0;
  // The UPDATE that turns `original` (the row as read) into `edited`: every column set to the edited
  // value, the row found by the original values of the key columns as build_with_row finds it.
  virtual std::string build_with_rows(const model::data::TableModel& model, const model::data::RowModel& original,
                                      const model::data::RowModel& edited) const = 0;
  // The SELECT that finds a row this connection reads as `row` (each text read as utf8mb4) but which
  // build_with_row would not find: a text holding bytes its character set has and utf8mb4 cannot show
  // reads as '?', so such a row and one holding '?' cannot be told apart. Empty when a key finds the row
  // or each of its texts is found by the own bytes it carries (RowModel::get_carried_at).
  virtual std::string build_lookalike_probe(const model::data::TableModel& model,
                                            const model::data::RowModel& row) const = 0;
  // The INSERT of a row that writes only the columns flagged in `written` (a column past its end
  // counts as written): the others are left to the server, its defaults, AUTO_INCREMENT numbers and
  // triggers. With none written, the row of the table's defaults.
  virtual std::string build_insert(const model::data::TableModel& model, const model::data::RowModel& row,
                                   const std::vector<bool>& written) const = 0;
  // The SELECT that reads back, in the model's columns, a row just stored with `row`'s values (an
  // INSERT writing `written`, or an UPDATE): found by its key as build_with_row finds it, an
  // AUTO_INCREMENT key left NULL by the number the server just gave it (LAST_INSERT_ID()). Empty
  // when no key tells the row apart (a table without one), or a key column was left to an
  // expression default. A FLOAT column is read as the DOUBLE that holds it (ExactRead::item).
  virtual std::string build_read_back(const model::data::TableModel& model, const model::data::RowModel& row,
                                      const std::vector<bool>& written) const = 0;
  // One statement per row, each followed by "\n".
  virtual std::string build_with_model(const model::data::TableModel& model, SqlAction action) const = 0;
  // The statements of every table model, each table's followed by "\n".
  virtual std::string build_with_dataset(const model::data::DataSetModel& dataset, SqlAction action) const = 0;
  // The statements that apply a model's edited rows by their versions: a deleted row (2) gives a
  // DELETE, an updated one (8) an UPDATE, an inserted one (4) an INSERT; unchanged rows give none.
  virtual std::string patch_with_model(const model::data::TableModel& model) const = 0;
  virtual std::string patch_with_dataset(const model::data::DataSetModel& dataset) const = 0;
};

}  // namespace orvandel::vossa::contracts::database
