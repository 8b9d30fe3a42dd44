#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

namespace orvandel::model::data {
class TableModel;
}

namespace orvandel::vossa::supports::database {

// The connection reads text as utf8mb4, and a character set that holds bytes utf8mb4 has no
// character for (an sjis pair with no Unicode form) reads them as '?': two stored texts may read
// the same. A row found by all its values carries its texts' own bytes, read beside them, and is
// found by those.
class CarriedBytes {
public:
  CarriedBytes() = delete;

  // Whether the texts of character set `charset` may read through utf8mb4 as other texts do. Only
  // the Unicode sets and latin1 (whose every byte has a character) are known not to.
  static bool may_blur(const std::string& charset);
  // The select-list item reading column `name`'s own bytes.
  static std::string item(const std::string& name);
  // `model`, whose last `of.size()` columns were read by item() for its columns `of`, without those
  // columns: each row carries their cells instead (TableModel::set_carried_columns). The rows, their
  // order, the other columns and the statements stay.
  static Glib::RefPtr<model::data::TableModel> carry(const model::data::TableModel& model,
                                                     const std::vector<std::size_t>& of);
};

}  // namespace orvandel::vossa::supports::database
