/*
 * Turns records whose sets of names may differ into one rectangular text table. For each new name,
 * add assigns the next column number and files values under it; build then makes the columns and
 * rows from what was stored. A stored row is only as long as the name list was at that moment, and
 * build fills the rest.
 */
#include "vossa/supports/data/extractors/preview_builder.hpp"

#include "marnel/data/table_model.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::vossa::supports::data::extractors {

// Takes pairs up to the shorter of the two vectors. The texts kept are moved out of `values`, so
// the caller should not read them afterwards.
void PreviewBuilder::add(const std::vector<std::string>& names, std::vector<std::optional<std::string>>& values) {
  std::vector<std::optional<std::string>> row(m_names.size());
  std::vector<bool> filled(m_names.size());
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    auto [found, added] = m_index.emplace(names[i], m_names.size());
    if (added) {
      m_names.push_back(names[i]);
      row.emplace_back();
      filled.push_back(false);
    }
    // The first of two equal names wins, as an import maps the first.
    if (filled[found->second]) continue;
    // Tracked apart from the row because a first value may itself be NULL and must still win over
    // a later one.
    filled[found->second] = true;
    row[found->second] = std::move(values[i]);
  }
  m_rows.push_back(std::move(row));
}

void PreviewBuilder::skip(std::uint64_t number, const std::string& reason) {
  foundation::LoggingService::warning(nullptr, "skipped row %llu: %s", static_cast<unsigned long long>(number),
                                      reason.c_str());
}

Glib::RefPtr<model::data::TableModel> PreviewBuilder::build() const {
  if (m_rows.empty()) return {};
  std::vector<model::data::ColumnPtr> columns;
  for (const auto& name : m_names)
    columns.push_back(model::data::ColumnModel::create_full(name, model::data::DataType::STRING));
  auto model = model::data::TableModel::create_with_columns(columns);
  std::vector<const char*> cells(columns.size());
  std::vector<std::size_t> lengths(columns.size());
  for (const auto& row : m_rows) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // After records {a} and {a, b} the first row holds one cell, so its column b is read as NULL
      // here.
      bool present = i < row.size() && row[i];
      cells[i] = present ? row[i]->c_str() : nullptr;
      lengths[i] = present ? row[i]->size() : 0;
    }
    model->append_text_row(cells.data(), lengths.data());
  }
  return model;
}

}  // namespace orvandel::vossa::supports::data::extractors
