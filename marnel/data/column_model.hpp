#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "marnel/data/data_type.hpp"

namespace orvandel::model::data {

// Facts about a result column that the server reports.
enum ColumnFlags : unsigned {
  COLUMN_NOT_NULL = 1u << 0,
  COLUMN_PRIMARY_KEY = 1u << 1,
  COLUMN_UNIQUE_KEY = 1u << 2,
  COLUMN_MULTIPLE_KEY = 1u << 3,
  COLUMN_UNSIGNED = 1u << 4,
  COLUMN_ZEROFILL = 1u << 5,
  COLUMN_AUTO_INCREMENT = 1u << 6,
  COLUMN_BINARY = 1u << 7,
  // A generated column: the server computes its values, so they are read but never written. The
  // server does not say so in a result; the reader of the table's columns does.
  COLUMN_GENERATED = 1u << 8,
  // A MEDIUMINT: its values are the INT kind's, three bytes wide.
  COLUMN_MEDIUM_INT = 1u << 9,
};

// One column of a table model.
class ColumnModel {
public:
  ColumnModel() = default;
  static std::shared_ptr<ColumnModel> create();
  static std::shared_ptr<ColumnModel> create_full(std::string name, DataType type, std::int64_t data_size = 0);

  const std::string& get_name() const { return m_name; }
  void set_name(std::string name) { m_name = std::move(name); }
  // A title to show instead of the name; none by default.
  const std::optional<std::string>& get_title() const { return m_title; }
  void set_title(std::optional<std::string> title) { m_title = std::move(title); }
  DataType get_data_type() const { return m_data_type; }
  void set_data_type(DataType type) { m_data_type = type; }
  // The declared size: characters of a text column, digits of a number, bytes of a binary column.
  std::int64_t get_data_size() const { return m_data_size; }
  void set_data_size(std::int64_t size) { m_data_size = size; }
  // Digits after the point of a decimal, fraction digits of a time.
  int get_scale() const { return m_scale; }
  void set_scale(int scale) { m_scale = scale; }
  unsigned get_flags() const { return m_flags; }
  void set_flags(unsigned flags) { m_flags = flags; }
  bool has_flag(ColumnFlags flag) const { return (m_flags & flag) != 0; }

  // Where the column's values come from, when the server says: database, table and column name in
  // that table (empty for expressions).
  const std::string& get_database() const { return m_database; }
  void set_database(std::string database) { m_database = std::move(database); }
  const std::string& get_table() const { return m_table; }
  void set_table(std::string table) { m_table = std::move(table); }
  const std::string& get_original_name() const { return m_original_name; }
  void set_original_name(std::string name) { m_original_name = std::move(name); }
  // The table's name in the query (its alias, or the table name): one table read twice in a join
  // has one name but two aliases.
  const std::string& get_table_alias() const { return m_table_alias; }
  void set_table_alias(std::string alias) { m_table_alias = std::move(alias); }

  // The column's default as its table declares it, for rows added to a model: `value` is the
  // default's text, none for NULL (or no default at all); `expression` is set instead when the server
  // works the value out itself (CURRENT_TIMESTAMP, uuid()). A result read without its table's
  // definition tells none.
  struct Default {
    std::optional<std::string> value;
    std::string expression;
  };
  const std::optional<Default>& get_default() const { return m_default; }
  void set_default(std::optional<Default> value) { m_default = std::move(value); }
  // The members of an ENUM or SET column in declared order; empty when not told.
  const std::vector<std::string>& get_members() const { return m_members; }
  void set_members(std::vector<std::string> members) { m_members = std::move(members); }

  std::shared_ptr<ColumnModel> clone() const { return std::make_shared<ColumnModel>(*this); }

private:
  std::string m_name;
  std::optional<std::string> m_title;
  DataType m_data_type = DataType::STRING;
  std::int64_t m_data_size = 0;
  int m_scale = 0;
  unsigned m_flags = 0;
  std::string m_database;
  std::string m_table;
  std::string m_original_name;
  std::string m_table_alias;
  std::optional<Default> m_default;
  std::vector<std::string> m_members;
};

using ColumnPtr = std::shared_ptr<ColumnModel>;

}  // namespace orvandel::model::data
