#pragma once

namespace orvandel::model::data {

class TableModel;

// Copies the rows of `from` (with the same columns) into the compact store of `to`. Emits nothing,
// like TableModel::append_text_row.
void append_rows(TableModel& to, const TableModel& from);

// Names the model's schema and table when the server names one table for every column, so that its
// rows can be written back.
void name_by_columns(TableModel& model);

}  // namespace orvandel::model::data
