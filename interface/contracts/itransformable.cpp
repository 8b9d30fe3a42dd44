/*
 * Renders a data table as text in a named format, for a caller, a text buffer or the clipboard.
 * The format picks a family, and the family an exporter, which is made on first use and kept in
 * the map from get_exporters(). Options are set on that exporter before the rows are exported;
 * since it outlives the call, so do they, and each call sets its own again. Output other than SQL
 * or transposed text first gains SRID fields for geometry columns.
 */
#include "interface/contracts/itransformable.hpp"

#include <functional>
#include <set>

#include <gdkmm/clipboard.h>
#include <glib.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/widget.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/value_spatial.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/supports/data/extractors/code_extractor.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/html_extractor.hpp"
#include "vossa/supports/data/extractors/import_statements.hpp"
#include "vossa/supports/data/extractors/json_extractor.hpp"
#include "vossa/supports/data/extractors/markdown_extractor.hpp"
#include "vossa/supports/data/extractors/pretty_extractor.hpp"
#include "vossa/supports/data/extractors/sql_extractor.hpp"
#include "vossa/supports/data/extractors/xml_extractor.hpp"
#include "vossa/supports/data/extractors/yaml_extractor.hpp"

namespace orvandel::interface::contracts {

namespace {

namespace ex = vossa::supports::data::extractors;
using Exporter = std::shared_ptr<vossa::contracts::data::IExporter>;

// `key` can differ from the format's name: "dsv" is kept under "csv".
struct Family {
  std::string key;
  std::function<Exporter()> create;
};

// The family of a format: the map key its exporter lives under and how it is made.
const Family* family_of(const std::string& format) {
  static const std::map<std::string, Family> families = {
      {"dsv", {"csv", [] { return ex::DsvExtractor::create("csv"); }}},
      {"json", {"json", [] { return ex::JsonExtractor::create("json"); }}},
      {"yaml", {"yaml", [] { return ex::YamlExtractor::create("yaml"); }}},
      {"xml", {"xml", [] { return ex::XmlExtractor::create("xml"); }}},
      {"markdown", {"markdown", [] { return ex::MarkdownExtractor::create("md"); }}},
      {"html", {"html", [] { return ex::HtmlExtractor::create("html"); }}},
      {"pretty", {"pretty", [] { return ex::PrettyExtractor::create("txt"); }}},
      {"sql", {"sql", [] { return ex::SqlExtractor::create(); }}},
      {"code", {"code", [] { return ex::CodeExtractor::create(); }}},
  };
  static const std::set<std::string> sql = {"insert", "delete", "update", "values", "where"};
  static const std::set<std::string> code = {"javascript", "lua", "php", "python", "ruby"};
  // "sql" and "code" name families, not formats.
  if (format == "sql" || format == "code") return nullptr;
  // "update" becomes "sql" and "lua" becomes "code"; other names are looked up as they are, so
  // "json" is found, while "csv", which is only a key, gives null.
  const std::string name = sql.count(format) ? "sql" : code.count(format) ? "code" : format;
  auto found = families.find(name);
  // Points into the static map, so it stays valid after the return.
  return found == families.end() ? nullptr : &found->second;
}

std::string flag(bool value) { return value ? "true" : "false"; }

// The rows with a field "<column>.srid" after them for each geometry column, whose text leaves its
// SRID out, so that a reader (the program's own import too) keeps it; null without such columns.
Glib::RefPtr<model::data::TableModel> with_srids(const model::data::TableModel& model) {
  std::vector<std::size_t> spatial;
  std::vector<model::data::ColumnPtr> columns;
  for (std::size_t c = 0; c < model.get_n_columns(); ++c) {
    columns.push_back(model.get_columns()[c]->clone());
    if (model::data::is_spatial_type(model.get_columns()[c]->get_data_type())) spatial.push_back(c);
  }
  if (spatial.empty()) return {};
  for (std::size_t c : spatial)
    columns.push_back(model::data::ColumnModel::create_full(
        ex::ImportStatements::srid_field(model.get_columns()[c]->get_name()), model::data::DataType::UINT));
  auto copy = model::data::TableModel::create_with_columns(columns);
  // The SRID fields start at index `own`: for columns id, geom, name with geom spatial, `own` is 3
  // and geom's SRID goes to column 3.
  const std::size_t own = model.get_n_columns();
  std::vector<const char*> cells(columns.size());
  std::vector<std::size_t> lengths(columns.size());
  // Keeps the SRID texts alive while `cells` points at them, until the row is appended.
  std::vector<std::string> srids(spatial.size());
  for (guint row = 0; row < model.get_n_rows(); ++row) {
    for (std::size_t c = 0; c < own; ++c) {
      const auto text = model.get_text_at(c, row);
      // A null pointer stands for a cell without a text; an empty text whose data pointer is null
      // becomes "" so that the two stay apart.
      cells[c] = text ? (text->data() ? text->data() : "") : nullptr;
      lengths[c] = text ? text->size() : 0;
    }
    for (std::size_t i = 0; i < spatial.size(); ++i) {
      // The cast gives null when the value is not spatial; such a cell, a null shape and a shape
      // without an SRID all leave the field null.
      auto* shape = dynamic_cast<const model::data::ValueSpatial*>(model.get_value_at(spatial[i], row).get());
      const auto srid = shape && !shape->get_is_null() ? shape->get_srid() : std::nullopt;
      srids[i] = srid ? std::to_string(*srid) : std::string();
      cells[own + i] = srid ? srids[i].c_str() : nullptr;
      lengths[own + i] = srids[i].size();
    }
    copy->append_text_row(cells.data(), lengths.data());
  }
  return copy;
}

}  // namespace

std::string ITransformable::to_text(const Connection& connection, const Table& meta_table,
                                    const model::data::TableModel& model, const std::string& format, bool transpose,
                                    const std::string& dsv_separator, bool header) {
  const Family* family = family_of(format);
  if (!family) return {};
  auto& exporter = get_exporters()[family->key];
  // `exporter` refers to the map's own entry, so this assignment stores it: "insert" followed by
  // "update" uses one exporter.
  if (!exporter) exporter = family->create();
  auto& options = exporter->get_options();
  if (family->key == "csv") {
    // Turns escapes into the characters they name, so a separator given as a backslash and "t"
    // becomes a tab.
    gchar* separator = g_strcompress(dsv_separator.c_str());
    options["TRANSPOSE"] = flag(transpose);
    options["DELIMITER_COLUMN"] = separator;
    options["HAS_HEADER"] = flag(header);
    // As the export wizard writes it: a NULL the client loads as NULL, backslashes as data.
    options["NULL_VALUE"] = "NULL";
    g_free(separator);
  } else if (family->key == "sql") {
    // One exporter serves all the SQL formats; ACTION tells it which, such as "insert" or "where".
    options["ACTION"] = format;
    // Without a table the names are set to empty, or those of the previous call would remain.
    options["DATABASE"] = meta_table ? meta_table->get_database() : "";
    options["SCHEMA"] = meta_table ? meta_table->get_schema() : "";
    options["TABLENAME"] = meta_table ? meta_table->get_name() : "";
    // The static cast relies on the entry under "sql" holding a SqlExtractor, as family_of makes
    // it.
    std::static_pointer_cast<ex::SqlExtractor>(exporter)->initialize(connection, meta_table);
  } else if (family->key == "code") {
    options["TRANSPOSE"] = flag(transpose);
    options["ACTION"] = format;
  } else {
    options["TRANSPOSE"] = flag(transpose);
  }
  std::string text;
  // SQL takes a geometry's bytes, which hold its SRID; a text file has a field for it.
  auto shaped = family->key == "sql" || transpose ? Glib::RefPtr<model::data::TableModel>() : with_srids(model);
  // `shaped` is null for SQL, for transposed output and for a table without geometry columns; the
  // caller's model is then exported as it is.
  exporter->export_to_text(shaped ? *shaped : model, text);
  return text;
}

void ITransformable::to_buffer(Gtk::TextBuffer& buffer, const Connection& connection, const Table& meta_table,
                               const model::data::TableModel& model, const std::string& format, bool transpose,
                               const std::string& dsv_separator, bool header) {
  // Replaces the whole buffer, so a format that family_of does not know leaves it empty.
  buffer.set_text(to_text(connection, meta_table, model, format, transpose, dsv_separator, header));
}

void ITransformable::to_clipboard(Gtk::Widget& widget, const Connection& connection, const Table& meta_table,
                                  const model::data::TableModel& model, const std::string& format, bool transpose,
                                  const std::string& dsv_separator, bool header) {
  widget.get_clipboard()->set_text(to_text(connection, meta_table, model, format, transpose, dsv_separator, header));
}

}  // namespace orvandel::interface::contracts
