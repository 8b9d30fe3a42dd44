#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

namespace orvandel::model::data {
class TableModel;
}

namespace orvandel::vossa::supports::data::extractors {

// Collects records of named values (JSON objects, XML records) into a preview table model: one text
// column per name, in the order the names first appear; each record fills its row by name, a name
// it lacks being NULL.
class PreviewBuilder {
public:
  void add(const std::vector<std::string>& names, std::vector<std::optional<std::string>>& values);
  // Logs a record that cannot be shown, with its number (from 1) and why.
  void skip(std::uint64_t number, const std::string& reason);
  std::size_t get_n_rows() const { return m_rows.size(); }
  // The model; none when no record was added.
  Glib::RefPtr<model::data::TableModel> build() const;

private:
  std::vector<std::string> m_names;
  std::map<std::string, std::size_t> m_index;
  std::vector<std::vector<std::optional<std::string>>> m_rows;
};

}  // namespace orvandel::vossa::supports::data::extractors
