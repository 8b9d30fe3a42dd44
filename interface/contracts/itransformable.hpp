#pragma once

#include <map>
#include <memory>
#include <string>

#include <glibmm/refptr.h>

namespace Gtk {
class TextBuffer;
class Widget;
}  // namespace Gtk

namespace orvandel::model::data {
class TableModel;
}
namespace orvandel::model::meta {
class MetaTable;
}
namespace orvandel::vossa::contracts::data {
class IExporter;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::contracts {

// Renders a grid's rows as text in an export format ("dsv", "json", "yaml", "xml", "markdown",
// "html", "pretty", the SQL forms "insert", "delete", "update", "values", "where" and the code
// forms "javascript", "lua", "php", "python", "ruby"). The implementer keeps one exporter per
// format family for the view's life (get_exporters); each call overwrites only the options it sets.
// Exporter failures are Glib::Errors; a format outside the list renders as the empty text.
class ITransformable {
public:
  using Exporters = std::map<std::string, std::shared_ptr<vossa::contracts::data::IExporter>>;
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  using Table = std::shared_ptr<orvandel::model::meta::MetaTable>;

  virtual ~ITransformable() = default;

  // `dsv_separator` is C-escaped ("\\t" for a tab).
  virtual std::string to_text(const Connection& connection, const Table& meta_table,
                              const orvandel::model::data::TableModel& model, const std::string& format, bool transpose,
                              const std::string& dsv_separator, bool header);
  // Replaces the buffer's text with the rendering; on failure the buffer stays as it was.
  virtual void to_buffer(Gtk::TextBuffer& buffer, const Connection& connection, const Table& meta_table,
                         const orvandel::model::data::TableModel& model, const std::string& format, bool transpose,
                         const std::string& dsv_separator, bool header);
  virtual void to_clipboard(Gtk::Widget& widget, const Connection& connection, const Table& meta_table,
                            const orvandel::model::data::TableModel& model, const std::string& format, bool transpose,
                            const std::string& dsv_separator, bool header);
  virtual Exporters& get_exporters() = 0;
};

}  // namespace orvandel::interface::contracts
