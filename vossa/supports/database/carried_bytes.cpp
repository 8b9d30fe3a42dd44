#include "vossa/supports/database/carried_bytes.hpp"

#include <array>
#include <optional>
#include <string_view>

#include <glib.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/table_rows.hpp"
#include "vossa/helpers/database_helper.hpp"

namespace orvandel::vossa::supports::database {

bool CarriedBytes::may_blur(const std::string& charset) {
  static constexpr std::array<const char*, 8> CLEAR{"utf8mb4", "utf8mb3", "utf8",  "ucs2",
                                                    "utf16",   "utf16le", "utf32", "latin1"};
  for (const char* clear : CLEAR)
    if (g_ascii_strcasecmp(charset.c_str(), clear) == 0) return false;
  // A column without one holds bytes, which are read and found as bytes already.
  return !charset.empty() && g_ascii_strcasecmp(charset.c_str(), "binary") != 0;
}

std::string CarriedBytes::item(const std::string& name) {
  return "CAST(" + helpers::DatabaseHelper::quote_identifier(name) + " AS BINARY)";
}

Glib::RefPtr<model::data::TableModel> CarriedBytes::carry(const model::data::TableModel& model,
                                                          const std::vector<std::size_t>& of) {
  const std::size_t all = model.get_n_columns();
  g_return_val_if_fail(of.size() <= all, nullptr);
  const std::size_t shown = all - of.size();
  std::vector<model::data::ColumnPtr> columns;
  for (std::size_t c = 0; c < shown; ++c) columns.push_back(model.get_columns()[c]->clone());
  auto carried = model::data::TableModel::create_with_columns(std::move(columns));
  carried->set_statements(model.get_statements());
  carried->set_carried_columns(of);
  std::vector<const char*> cells(all);
  std::vector<std::size_t> lengths(all);
  for (guint row = 0; row < model.get_n_rows(); ++row) {
    for (std::size_t c = 0; c < all; ++c) {
      auto text = model.get_text_at(c, row);
      // A NULL is a null pointer; an empty text needs a pointer of its own.
      cells[c] = text ? (text->data() ? text->data() : "") : nullptr;
      lengths[c] = text ? text->size() : 0;
    }
    carried->append_text_row(cells.data(), lengths.data());
  }
  // The bytes' items name no table: without them the columns may name the rows' one table.
  model::data::name_by_columns(*carried);
  if (carried->get_entity().empty()) {
    carried->set_schema(model.get_schema());
    carried->set_entity(model.get_entity());
  }
  return carried;
}

}  // namespace orvandel::vossa::supports::database
