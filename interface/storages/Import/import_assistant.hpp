#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/storages/assistant.hpp"

namespace orvandel::model::data {
class TableModel;
}
namespace orvandel::model::meta {
class MetaTable;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}
namespace orvandel::vossa::supports::data::extractors {
class StreamExtractor;
}

namespace orvandel::interface::storages {
class DsvOptionsPage;
class SummaryPage;
}  // namespace orvandel::interface::storages

namespace orvandel::interface::storages::import {

class ColumnsPage;
class FormatPage;
class PreviewPage;
class ProcessPage;

// Reads the rows of one CSV, TSV, JSON or XML file into one table: source file, delimited-text
// options (CSV and TSV only), preview, column mapping, the run and its summary. The mapping travels
// as marks on the target table's columns, so any column name reaches its own column.
class ImportAssistant : public Assistant {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  using Importer = std::shared_ptr<vossa::supports::data::extractors::StreamExtractor>;

  // One entry of the format list.
  struct Format {
    const char* label;
    const char* key;  // FORMAT, and the suffix of the file dialog's first filter
    bool dsv;         // whether the delimited-text options page is shown
  };
  static const std::vector<Format>& formats();

  // None without a connection; the texts may be empty (the columns page then starts with the first
  // database, schema and table).
  static std::unique_ptr<ImportAssistant> create(Connection connection, const std::string& database,
                                                 const std::string& schema, const std::string& table);
  ImportAssistant(Connection connection, const std::string& database, const std::string& schema,
                  const std::string& table);

  // A new importer for the format key; any other key leaves it as it is.
  void build_extractor(const std::string& format);
  const Importer& get_extractor() const { return m_extractor; }
  const Connection& get_connection() const { return m_connection; }
  const Glib::RefPtr<orvandel::model::data::TableModel>& get_model() const { return m_model; }
  void set_model(const Glib::RefPtr<orvandel::model::data::TableModel>& model) { m_model = model; }
  const std::shared_ptr<orvandel::model::meta::MetaTable>& get_table() const { return m_table; }
  void set_table(const std::shared_ptr<orvandel::model::meta::MetaTable>& table) { m_table = table; }
  // Puts the delimited-text options page at position 1 for csv and tsv, or takes it out.
  void handle_format_changed(const std::string& format);

  FormatPage* format_page = nullptr;
  DsvOptionsPage* options_page = nullptr;
  PreviewPage* preview_page = nullptr;
  ColumnsPage* columns_page = nullptr;
  ProcessPage* process_page = nullptr;
  SummaryPage* summary_page = nullptr;

private:
  Connection m_connection;
  Importer m_extractor;
  Glib::RefPtr<orvandel::model::data::TableModel> m_model;
  std::shared_ptr<orvandel::model::meta::MetaTable> m_table;
};

}  // namespace orvandel::interface::storages::import
