#pragma once

#include <optional>
#include <string>

#include <glibmm/refptr.h>

namespace orvandel::model::data {
class TableModel;
}

namespace orvandel::vossa::supports::database::mysql {

// Cells of one catalogue result, read by column and row from 0, as texts.
class CatalogueRows {
public:
  explicit CatalogueRows(Glib::RefPtr<model::data::TableModel> model);

  unsigned size() const;
  bool empty() const { return size() == 0; }
  // The cell's text; "" for NULL.
  std::string text(std::size_t column, unsigned row) const;
  std::optional<std::string> value(std::size_t column, unsigned row) const;
  bool is_null(std::size_t column, unsigned row) const;
  // The cell as a number (any integer type of the server), `fallback` when NULL or not a number.
  long long number(std::size_t column, unsigned row, long long fallback = 0) const;

private:
  Glib::RefPtr<model::data::TableModel> m_model;
};

}  // namespace orvandel::vossa::supports::database::mysql
