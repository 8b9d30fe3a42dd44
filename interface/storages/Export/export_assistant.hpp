#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interface/storages/assistant.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}
namespace orvandel::vossa::supports::data::extractors {
class BaseExtractor;
}

namespace orvandel::interface::storages {
class DsvOptionsPage;
class SummaryPage;
}  // namespace orvandel::interface::storages

namespace orvandel::interface::storages::export_ {

class ColumnsPage;
class FormatPage;
class ProcessPage;
class TablesPage;
class XmlOptionsPage;

// An object chosen for export and the file it goes to.
struct ExportObject {
  std::string name;
  std::string file;
};
// A column written to the file, under its title there.
struct ExportColumn {
  std::string source;
  std::string target;
};
// The columns chosen per object, in the order the objects were first edited.
using ExportColumns = std::vector<std::pair<std::string, std::vector<ExportColumn>>>;

// Writes the rows of chosen tables and views of one schema into files, one file per object, in one
// of eight formats: format and folder, tables, columns, format options (for delimited text and
// XML), the run and its summary. The chosen objects and columns travel between the pages as lists,
// so that any name reaches its own file and column; the run hands the option map to the exporter.
class ExportAssistant : public Assistant {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  using Exporter = std::shared_ptr<vossa::supports::data::extractors::BaseExtractor>;

  // One entry of the format list.
  struct Format {
    const char* label;
    const char* key;  // FORMAT, and the extension of the default file names
    enum class Options { NONE, DSV, XML } options;
  };
  static const std::vector<Format>& formats();

  // None without a connection. The texts may be empty; `table` is preselected on the tables page.
  static std::unique_ptr<ExportAssistant> create(Connection connection, const std::string& database,
                                                 const std::string& schema, const std::string& table);
  ExportAssistant(Connection connection, const std::string& database, const std::string& schema,
                  const std::string& table);

  // A new exporter for the format key; any other key leaves the exporter as it is.
  void build_extractor(const std::string& format);
  const Exporter& get_extractor() const { return m_extractor; }
  const Connection& get_connection() const { return m_connection; }
  // Puts the options page the format needs in place (at position 3), or takes it out.
  void handle_format_changed(const std::string& format);

  // The file an object goes to unless the user types another: in the chosen folder, named after
  // the object with the format's extension.
  std::string default_file(const std::string& name) const;

  std::vector<ExportObject>& get_objects() { return m_objects; }
  ExportColumns& get_columns() { return m_columns; }

  FormatPage* format_page = nullptr;
  BasePage* options_page = nullptr;  // a DsvOptionsPage, an XmlOptionsPage or none
  TablesPage* tables_page = nullptr;
  ColumnsPage* columns_page = nullptr;
  ProcessPage* process_page = nullptr;
  SummaryPage* summary_page = nullptr;

private:
  Connection m_connection;
  Exporter m_extractor;
  std::vector<ExportObject> m_objects;
  ExportColumns m_columns;
};

}  // namespace orvandel::interface::storages::export_
