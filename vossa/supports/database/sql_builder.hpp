#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "marnel/core/object.hpp"
#include "marnel/data/data_type.hpp"
#include "vossa/contracts/database/ibuildable.hpp"

namespace orvandel::model::meta {
class MetaSchema;
}

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::database {

// The builder every back end derives from: ANSI quoting (double quotation marks, doubled inside),
// value literals, the data-change statements and the foreign-key order of a schema's tables. Its
// object scripts are empty; a back end's builder writes its own.
class SqlBuilder : public model::core::Object, public contracts::database::IBuildable {
  ORVANDEL_OBJECT_CLASS
public:
  SqlBuilder() = default;
  // A builder for the connection that owns it (no reference is held); null, with a critical
  // message, for a null connection.
  static std::shared_ptr<SqlBuilder> create(const std::shared_ptr<contracts::database::IConnection>& conn);

  std::string quote_id_full(const std::string& identifier, const std::string& separator,
                            const std::string& replacement) const override;
  std::string quote_id_names(const Strings& names, const std::string& separator) const override;
  std::string quote_id_object(const model::meta::MetaObject& object, bool with_database) const override;
  std::string quote_value(int data_type, const std::string& raw_value) const override;
  std::string value_literal(const model::data::ValueObject& value) const override;
  std::string compared_literal(const model::data::ValueObject& value) const override;
  std::shared_ptr<contracts::database::IBuildable> for_script() const override;
  bool get_for_script() const override { return m_for_script; }

  // The text forms join the statements of the list forms, each ended by ";".
  std::string build_create(model::meta::MetaObject& meta_object, bool raw_types) const override;
  std::string build_delete(const model::meta::MetaObject& meta_object) const override;
  std::string build_patch(model::meta::MetaObject& meta_object, bool flag) const override;
  std::string build_caller(const model::meta::MetaRoutine& function) const override;
  std::string build_body_runner(const model::meta::MetaRoutine& procedure, const std::string& body) const override;
  Strings create_statements(model::meta::MetaObject& meta_object, bool raw_types) const override;
  Strings delete_statements(const model::meta::MetaObject& meta_object) const override;
  Strings patch_statements(model::meta::MetaObject& meta_object, bool flag) const override;
  // None: these scripts change no session setting.
  Strings restoring_statements(const Strings& statements, std::size_t failed) const override;

  std::string build_with_array(const std::string& schema, const std::string& table, const Strings& columns,
                               const Strings& values, contracts::database::SqlAction action,
                               const Strings& where_columns, const Strings& where_values) const override;
  std::string build_with_row(const model::data::TableModel& model, const model::data::RowModel& row,
                             contracts::database::SqlAction action) const override;
  std::string build_with_rows(const model::data::TableModel& model, const model::data::RowModel& original,
                              const model::data::RowModel& edited) const override;
  std::string build_insert(const model::data::TableModel& model, const model::data::RowModel& row,
                           const std::vector<bool>& written) const override;
  std::string build_lookalike_probe(const model::data::TableModel& model,
                                    const model::data::RowModel& row) const override;
  std::string build_read_back(const model::data::TableModel& model, const model::data::RowModel& row,
                              const std::vector<bool>& written) const override;
  std::string build_with_model(const model::data::TableModel& model,
                               contracts::database::SqlAction action) const override;
  std::string build_with_dataset(const model::data::DataSetModel& dataset,
                                 contracts::database::SqlAction action) const override;
  std::string patch_with_model(const model::data::TableModel& model) const override;
  std::string patch_with_dataset(const model::data::DataSetModel& dataset) const override;

  // Puts the schema's tables from index `start` on in an order where every table comes after the
  // tables its foreign keys refer to, keeping the list order wherever the references allow it.
  // Tables before `start` stay. Tables on a cycle of references keep their order among themselves.
  virtual void order_with_dependence(model::meta::MetaSchema& schema, int start) const;

  // One statement each, ending in ";". Names are quoted here; values must be literals. The where
  // arrays compare a "NULL" literal with IS NULL; `limit_one` adds LIMIT 1. Where the kinds of the
  // where values are given, each finds its stored value byte for byte (RowMatch), as a row without
  // a key must be found. Arrays of different lengths, or an UPDATE or DELETE without a condition,
  // give the empty text.
  virtual std::string build_sql_update(const std::string& schema, const std::string& table, const Strings& columns,
                                       const Strings& values, const Strings& where_columns, const Strings& where_values,
                                       bool limit_one,
                                       const std::vector<model::data::DataType>& where_types = {}) const;
  virtual std::string build_sql_insert(const std::string& schema, const std::string& table, const Strings& columns,
                                       const Strings& values) const;
  virtual std::string build_sql_delete(const std::string& schema, const std::string& table,
                                       const Strings& where_columns, const Strings& where_values, bool limit_one,
                                       const std::vector<model::data::DataType>& where_types = {}) const;

  // The statements of a script joined into its text form: each followed by ";", one per line.
  static std::string join_statements(const Strings& statements);

protected:
  // The character quote_id_names puts around a name (doubled inside it).
  virtual char identifier_quote() const { return '"'; }
  // The body of a string literal holding `text`. The base doubles single quotation marks.
  virtual std::string escape_text(std::string_view text) const;
  // A quoted string literal of `text`.
  std::string literal(std::string_view text) const { return "'" + escape_text(text) + "'"; }

  std::shared_ptr<contracts::database::IConnection> connection() const { return m_conn.lock(); }
  void set_connection(const std::shared_ptr<contracts::database::IConnection>& conn) { m_conn = conn; }
  // The script form of a builder made as a copy of this one.
  void take_script_form(const SqlBuilder& from) {
    m_conn = from.m_conn;
    m_for_script = true;
  }

private:
  // The UPDATE (to the values of `values`) or DELETE of the row that `found` finds by its key.
  std::string row_statement(const model::data::TableModel& model, const model::data::RowModel& found,
                            const model::data::RowModel& values, contracts::database::SqlAction action) const;

  std::weak_ptr<contracts::database::IConnection> m_conn;
  bool m_for_script = false;
};

}  // namespace orvandel::vossa::supports::database
