#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <glibmm/refptr.h>

namespace orvandel::model::data {
class TableModel;
}
namespace orvandel::model::meta {
class MetaColumn;
class MetaTable;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::supports::database {

// Reading a table's rows so that every value can be written back as it is stored. The server
// writes a FLOAT with six significant digits, which tell few FLOATs apart (123456.789 reads as
// 123457): such a column is read as the DOUBLE that holds it exactly, and may be turned back into
// the table's FLOAT column with the shortest text of each value, which the server reads as the same
// FLOAT.
class ExactRead {
public:
  ExactRead() = delete;

  // Whether the server's text of the column's values is rounded (a FLOAT).
  static bool is_rounded(const model::meta::MetaColumn& column);
  // The digits M and scale D a FLOAT(M,D) declares, as DatabaseHelper::float_text takes them (a
  // plain FLOAT none): a value read exactly is written in a text its column takes.
  struct Declared {
    std::int64_t digits = 0;
    int scale = 31;
  };
  static Declared declared(const model::meta::MetaColumn& column);
  // The text of a FLOAT read exactly (item()) that a column declared so takes and stores as the same
  // float; nullopt when the text is no number.
  static std::optional<std::string> text(std::string_view exact, const Declared& declared);
  // The select-list item of column `name` under `alias` (none: its own name), names backquoted: a
  // rounded column as the DOUBLE it holds, "`f` + 0e0 AS `f`".
  static std::string item(const std::string& name, bool rounded, const std::string& alias = {});
  // `model` with each column named by a key of `rounded` (read by item()) made the table's FLOAT
  // column again: its type, its origin (`schema`.`table`, the column the value names), the key,
  // NOT NULL and UNSIGNED flags and the declared digits (data size M and scale D of FLOAT(M,D))
  // `columns` gives it (an expression has none of its own), and in each row the
  // shortest text of the FLOAT. The other columns and the rows' order stay.
  static Glib::RefPtr<model::data::TableModel> restore(const model::data::TableModel& model,
                                                       const std::map<std::string, std::string>& rounded,
                                                       const std::string& schema, const std::string& table,
                                                       const model::meta::MetaTable* columns = nullptr);
};

}  // namespace orvandel::vossa::supports::database
