#pragma once

#include <optional>
#include <string>
#include <vector>

#include "marnel/data/data_type.hpp"
#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::model::meta {
class MetaTable;
}

namespace orvandel::vossa::supports::data::extractors {

// The one statement that an import sends for a source row, for MySQL and MariaDB. A table column
// takes part when its "SOURCE" object data names a source column and the server does not compute
// it (a generated column takes no value); identifiers are backquoted and values go in as literals
// of the column's type (BaseExtractor::format_column_text).
//
//   append   INSERT INTO t(...) VALUES(...);
//   replace  REPLACE INTO t(...) VALUES(...);          (a row with the same key is replaced)
//   merge    INSERT ... ON DUPLICATE KEY UPDATE ...;    (inserted, or updated when the key exists)
//   update   UPDATE t SET ... WHERE <key>;
//   delete   DELETE FROM t WHERE <key>;
//
// The key is the primary key, else a unique key, every column of it mapped. A table without either
// is updated or merged by no key (refused) and deleted from by every mapped column with LIMIT 1.
// NULL compares with IS NULL.
class ImportStatements {
public:
  enum class Action { APPEND, UPDATE, MERGE, DELETE, REPLACE };

  // `source_names`: the source columns when they are the same for every row (delimited text; a
  // "SOURCE" that names none of them leaves its column out); none when each row names its own
  // (JSON members, XML elements: a mapped source missing from a row is NULL). Throws Glib::Error
  // (domain "default", code -1) for an unknown action, a table without mapped columns, and an
  // update, merge or delete whose key is not mapped.
  ImportStatements(const model::meta::MetaTable& table, const std::string& action,
                   std::optional<std::vector<std::string>> source_names, BaseExtractor::Escape escape = {});

  Action get_action() const { return m_action; }
  const std::string& get_schema() const { return m_schema; }
  const std::string& get_table_name() const { return m_table_name; }
  // The statement of one row; `values` are indexed like `names` (missing ones are NULL). Where the
  // source names were given to the constructor, empty `names` means those, found once for all rows.
  std::string build(const std::vector<std::string>& names, const std::vector<std::optional<std::string>>& values) const;
  // The same split for combining rows (RowGroup): append, replace and merge give the head up to
  // VALUES, the tail after the tuple, and the row's values tuple; update and delete give empty head
  // and tail and the whole statement.
  std::string build_row(const std::vector<std::string>& names,
                        const std::vector<std::optional<std::string>>& values) const;
  const std::string& get_head() const { return m_head; }
  const std::string& get_tail() const { return m_tail; }

  // Rows that add to the table may go in LOAD DATA LOCAL INFILE statements instead: each row is a
  // line of its values converted as the INSERT's literals would be (tab between fields, backslash
  // escapes, \N for NULL), and a failed load is sent again as INSERTs (load_line_tuple).
  bool can_load() const { return m_action == Action::APPEND; }
  // The name of the field beside a geometry column's well-known text that holds its SRID: exports
  // write plain well-known text, which every reader's ST_GeomFromText takes, and the SRID there.
  static std::string srid_field(const std::string& column);

  // The statement that loads such lines, in UTF-8, into the mapped columns.
  std::string load_statement() const;
  // Appends the line of one row; throws Glib::Error as build_row does.
  void append_load_line(std::string& lines, const std::vector<std::string>& names,
                        const std::vector<std::optional<std::string>>& values) const;
  // The INSERT's values tuple of a line append_load_line wrote (without its line break).
  std::string load_line_tuple(std::string_view line) const;

private:
  struct Column {
    std::string quoted;  // backquoted name
    std::string source;  // the source column it takes its value from
    model::data::DataType type;
    bool key = false;
    long long length = 0;  // a BIT's width
  };

  void set_group_form();
  // The source text of the column in a row (nullopt: NULL or missing).
  std::optional<std::string_view> source_text(std::size_t column, const std::vector<std::string>& names,
                                              const std::vector<std::optional<std::string>>& values) const;
  std::string literal(std::size_t column, const std::vector<std::string>& names,
                      const std::vector<std::optional<std::string>>& values) const;
  // The stored bytes, in hexadecimal, of a BIT's or a geometry's text (a geometry's SRID from its
  // "SRID=n;" start or its SRID field); throws Glib::Error for a text the column cannot take.
  std::uint64_t bit_number(std::size_t column, std::string_view text) const;
  std::string stored_hex(std::size_t column, std::string_view text, const std::vector<std::string>& names,
                         const std::vector<std::optional<std::string>>& values) const;

  Action m_action;
  std::string m_schema;
  std::string m_table_name;
  std::string m_table;  // backquoted schema and name
  std::string m_head;
  std::string m_tail;
  std::vector<Column> m_columns;
  // Each column's position among the source names given to the constructor (or none).
  std::vector<std::optional<std::size_t>> m_source_index;
  // Each column's SRID field (srid_field) among those names.
  std::vector<std::optional<std::size_t>> m_srid_index;
  bool m_has_key = false;
  BaseExtractor::Escape m_escape;
};

}  // namespace orvandel::vossa::supports::data::extractors
