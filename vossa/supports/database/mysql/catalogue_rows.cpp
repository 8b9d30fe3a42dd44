/*
 * Reads the cells of a shared table model as text, optional text or integers. Without a model
 * there are no rows and every cell reads as NULL. text turns NULL into an empty string, while
 * value and is_null keep the two apart.
 */
#include "vossa/supports/database/mysql/catalogue_rows.hpp"

#include <cerrno>
#include <cstdlib>

#include "marnel/data/table_model.hpp"

namespace orvandel::vossa::supports::database::mysql {

CatalogueRows::CatalogueRows(Glib::RefPtr<model::data::TableModel> model) : m_model(std::move(model)) {}

unsigned CatalogueRows::size() const { return m_model ? m_model->get_n_rows() : 0; }

std::string CatalogueRows::text(std::size_t column, unsigned row) const {
  auto cell = m_model ? m_model->get_text_at(column, row) : std::nullopt;
  return cell ? std::string(*cell) : std::string();
}

std::optional<std::string> CatalogueRows::value(std::size_t column, unsigned row) const {
  auto cell = m_model ? m_model->get_text_at(column, row) : std::nullopt;
  if (!cell) return std::nullopt;
  return std::string(*cell);
}

bool CatalogueRows::is_null(std::size_t column, unsigned row) const {
  return !m_model || !m_model->get_text_at(column, row);
}

long long CatalogueRows::number(std::size_t column, unsigned row, long long fallback) const {
  auto cell = value(column, row);
  if (!cell || cell->empty()) return fallback;
  // strtoll sets errno on overflow but does not clear it, so an older error would otherwise force
  // the fallback.
  errno = 0;
  char* end = nullptr;
  long long result = std::strtoll(cell->c_str(), &end, 10);
  // The whole cell must be a number: "12" gives 12, "12a" the fallback.
  if (errno != 0 || *end != '\0') return fallback;
  return result;
}

}  // namespace orvandel::vossa::supports::database::mysql
