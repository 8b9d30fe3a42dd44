#pragma once

// Models and files for the data exchange tests: a model stored as a server's rows are (nullopt is
// NULL), its cells and names read back, golden files and a scratch folder per test.

#include <optional>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/refptr.h>
#include <gtest/gtest.h>

#include "marnel/data/table_model.hpp"

namespace orvandel::tests::data {

struct Column {
  std::string name;
  model::data::DataType type = model::data::DataType::STRING;
  std::int64_t size = 0;
};
using Cell = std::optional<std::string>;

inline Glib::RefPtr<model::data::TableModel> make_model(const std::vector<Column>& columns,
                                                        const std::vector<std::vector<Cell>>& rows) {
  std::vector<model::data::ColumnPtr> models;
  for (const auto& column : columns)
    models.push_back(model::data::ColumnModel::create_full(column.name, column.type, column.size));
  auto model = model::data::TableModel::create_with_columns(models);
  for (const auto& row : rows) {
    std::vector<const char*> cells;
    std::vector<std::size_t> lengths;
    for (const auto& cell : row) {
      cells.push_back(cell ? cell->c_str() : nullptr);
      lengths.push_back(cell ? cell->size() : 0);
    }
    model->append_text_row(cells.data(), lengths.data());
  }
  return model;
}

inline std::vector<std::vector<Cell>> cells_of(const model::data::TableModel& model) {
  std::vector<std::vector<Cell>> rows;
  for (guint row = 0; row < model.get_n_rows(); ++row) {
    rows.emplace_back();
    for (std::size_t column = 0; column < model.get_n_columns(); ++column) {
      auto value = model.get_value_at(column, row);
      rows.back().push_back(value && !value->get_is_null() ? Cell(value->to_string()) : std::nullopt);
    }
  }
  return rows;
}

inline std::vector<std::string> names_of(const model::data::TableModel& model) {
  std::vector<std::string> names;
  for (const auto& column : model.get_columns()) names.push_back(column->get_name());
  return names;
}

inline std::string golden(const std::string& name) {
  return Glib::file_get_contents(Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "vossa", "data", "golden", name));
}

// Emptied on each call. ctest runs every test in a process of its own and several at once, so the
// folder is the running test's own: two tests sharing a name must never clear each other's files.
inline std::string scratch_folder(const std::string& name) {
  std::string owner = "any";
  if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
    owner = std::string(test->test_suite_name()) + "." + test->name();
  std::string folder = Glib::build_filename(ORVANDEL_BINARY_DIR, "test-artifacts", "data", owner, name);
  g_mkdir_with_parents(folder.c_str(), 0700);
  for (const auto& entry : Glib::Dir(folder)) g_remove(Glib::build_filename(folder, entry).c_str());
  return folder;
}

}  // namespace orvandel::tests::data
