/*
 * Fills one model from another through the text interface, and names a model after the table its
 * columns share.
 */
#include "marnel/data/table_rows.hpp"

#include <vector>

#include "marnel/data/table_model.hpp"

namespace orvandel::model::data {

void append_rows(TableModel& to, const TableModel& from) {
  const std::size_t columns = to.get_n_columns();
  // One cell per column of the target, so it must have no carried columns; both arrays are reused
  // because append_text_row() copies the bytes.
  std::vector<const char*> cells(columns);
  std::vector<std::size_t> lengths(columns);
  // The count is read on each turn, so the two models must differ.
  for (guint row = 0; row < from.get_n_rows(); ++row) {
    for (std::size_t c = 0; c < columns; ++c) {
      auto text = from.get_text_at(c, row);
      // A NULL is a null pointer; an empty text needs a pointer of its own.
      cells[c] = text ? (text->data() ? text->data() : "") : nullptr;
      lengths[c] = text ? text->size() : 0;
    }
    to.append_text_row(cells.data(), lengths.data());
  }
}

void name_by_columns(TableModel& model) {
  const auto& columns = model.get_columns();
  if (columns.empty() || columns.front()->get_table().empty()) return;
  const auto& first = *columns.front();
  // The alias is compared too: a table joined to itself has one name but two aliases, and its rows
  // are not single table rows.
  for (const auto& column : columns)
    if (column->get_table() != first.get_table() || column->get_table_alias() != first.get_table_alias() ||
        column->get_database() != first.get_database())
      return;
  model.set_schema(first.get_database());
  model.set_entity(first.get_table());
}

}  // namespace orvandel::model::data
