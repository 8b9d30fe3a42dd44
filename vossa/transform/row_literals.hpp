#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qandro/contracts/idata_reader.hpp"

namespace orvandel::model::data {
enum class DataType : int;
}
namespace orvandel::vossa::contracts::database {
class IBuildable;
class IConnection;
}  // namespace orvandel::vossa::contracts::database

namespace orvandel::vossa::transform {

// The SQL literals of the values of one result, written straight into a statement being built: each
// value as RowCopy::literal() gives it (NULL; hexadecimal for bytes; a number bare; else a quoted
// string escaped by `target`'s rules, or by a script's when `builder` writes one; BIT and FLOAT
// through RowCopy::literal() itself). What each column
// needs is decided once, so that a dump or a copy of millions of values makes no string per value.
class RowLiterals {
public:
  // `builder` and `target` must outlive this.
  RowLiterals(const std::vector<model::data::DataType>& types, const contracts::database::IBuildable& builder,
              contracts::database::IConnection& target);

  // The literal of a value of column `column`, appended to `out`.
  void append(std::string& out, std::size_t column, std::optional<std::string_view> text) const;
  // "(" the literals of a whole row, `separator` between them, ")" appended to `out`.
  void append_row(std::string& out, const providers::contracts::IDataReader::Row& row,
                  std::string_view separator) const;

private:
  enum class Kind { TEXT, NUMBER, BYTES, OTHER };

  void append_text(std::string& out, std::string_view text) const;
  // The literal of a text at `out`, which has room for twice it and its quotes; returns the end.
  char* write_text(char* out, std::string_view text) const;
  // append_row() of a row whose every column is written here, not by RowCopy::literal().
  void write_row(std::string& out, const providers::contracts::IDataReader::Row& row, std::string_view separator) const;

  std::vector<model::data::DataType> m_types;
  std::vector<Kind> m_kinds;
  bool m_whole_rows = false;
  const contracts::database::IBuildable& m_builder;
  contracts::database::IConnection& m_target;
};

}  // namespace orvandel::vossa::transform
