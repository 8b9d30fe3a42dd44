/*
 * Writes a table model as JSON, and reads JSON back as preview rows or as rows for an import.
 * Export builds the text of one row at a time and hands it to the sink before starting the next.
 * Preview and import both pull elements from a JsonReader: the preview collects them in a
 * PreviewBuilder within a single call, while the import hands back a source that reads one element
 * whenever it is called. Both pass on member names and values as parallel lists in document order.
 */
#include "vossa/supports/data/extractors/json_extractor.hpp"

#include <glibmm/i18n.h>

#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/json_reader.hpp"
#include "vossa/supports/data/extractors/preview_builder.hpp"
#include "vossa/supports/data/extractors/string_literal.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::vossa::supports::data::extractors {

using database::builder_text::iequals;
using model::data::DataType;
using model::data::TableModel;

namespace {

void append_string(std::string& out, std::string_view text) { StringLiteral::JSON.append(out, text); }

// Whether the text is a number as JSON writes one.
bool is_json_number(std::string_view text, bool integer) {
  // One forward pass that must end exactly at n, so an empty text, a lone sign or leftover
  // characters give false: "-0.5e3" passes, "1.", ".5" and "+1" do not.
  std::size_t i = 0, n = text.size();
  if (i < n && text[i] == '-') ++i;
  if (i >= n || !g_ascii_isdigit(text[i])) return false;
  // JSON allows no leading zeros, so "007" is refused here and append_value writes it as a string,
  // zeros kept.
  if (text[i] == '0' && i + 1 < n && g_ascii_isdigit(text[i + 1])) return false;
  while (i < n && g_ascii_isdigit(text[i])) ++i;
  if (integer) return i == n;
  if (i < n && text[i] == '.') {
    if (++i >= n || !g_ascii_isdigit(text[i])) return false;
    while (i < n && g_ascii_isdigit(text[i])) ++i;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    if (++i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= n || !g_ascii_isdigit(text[i])) return false;
    while (i < n && g_ascii_isdigit(text[i])) ++i;
  }
  return i == n;
}

// A value by its column's kind: booleans, integers and numbers bare when their text is one,
// everything else (dates, texts, binary in hexadecimal) a string.
void append_value(std::string& out, DataType type, std::optional<std::string_view> text) {
  if (!text || type == DataType::NULL_TYPE) {
    out += "null";
    return;
  }
  // Case is ignored, so "1" and "YES" both become true. A text in neither list falls through to
  // the checks below.
  if (type == DataType::BOOLEAN) {
    for (const char* word : {"true", "1", "yes", "on"})
      if (iequals(*text, word)) return void(out += "true");
    for (const char* word : {"false", "0", "no", "off"})
      if (iequals(*text, word)) return void(out += "false");
  }
  // The text is copied, not converted, so a DECIMAL "1.10" keeps its last zero. A DOUBLE whose
  // text is "inf" fails the check and is quoted, which keeps the document valid JSON.
  if ((model::data::is_integer_type(type) && is_json_number(*text, true)) ||
      ((type == DataType::DECIMAL || type == DataType::FLOAT || type == DataType::DOUBLE) &&
       is_json_number(*text, false))) {
    out.append(*text);
    return;
  }
  append_string(out, *text);
}

std::string not_an_object() { return _("the element is not an object"); }

}  // namespace

std::shared_ptr<JsonExtractor> JsonExtractor::create(const std::string& file_ext) {
  // The constructor is protected, out of reach of std::make_shared, hence the plain new.
  return std::shared_ptr<JsonExtractor>(new JsonExtractor(file_ext));
}

std::int64_t JsonExtractor::write_export(const TableModel& model, TextSink& sink,
                                         const contracts::data::ProgressCallback& progress) {
  bool transpose = contracts::data::get_option_flag(get_options(), "TRANSPOSE", false);
  guint rows = model.get_n_rows();
  std::size_t columns = model.get_n_columns();
  if (rows == 0) {
    sink.write(transpose ? "{}" : "[]");
    return 0;
  }
  // Names are escaped and quoted once, not again for each row; names[c] belongs to column c.
  std::vector<std::string> names;
  for (const auto& column : model.get_columns()) {
    names.emplace_back();
    append_string(names.back(), column->get_name());
  }
  CellText cells(model);
  sink.write(transpose ? "{\n" : "[\n");
  std::string text;
  for (guint row = 0; row < rows; ++row) {
    // The separator goes before a row rather than after it, so no comma trails the last one.
    text = row == 0 ? "    " : ",\n    ";
    if (transpose) {
      // A transposed model mixes kinds in a column: each value says its own.
      auto key = cells.get(0, row);
      // A member name has to be a string, so a NULL first value becomes the empty name "".
      append_string(text, key ? *key : std::string_view());
      if (columns <= 1) {
        text += " : []";
      } else {
        text += " : [\n";
        for (std::size_t c = 1; c < columns; ++c) {
          text += c == 1 ? "        " : ",\n        ";
          auto value = model.get_value_at(c, row);
          if (!value || value->get_is_null()) append_value(text, DataType::NULL_TYPE, std::nullopt);
          else append_value(text, value->get_data_type(), value->to_string());
        }
        text += "\n    ]";
      }
    } else if (columns == 0) {
      text += "{}";
    } else {
      text += "{\n";
      for (std::size_t c = 0; c < columns; ++c) {
        text += c == 0 ? "        " : ",\n        ";
        text += names[c];
        text += " : ";
        append_value(text, model.get_columns()[c]->get_data_type(), cells.get(c, row));
      }
      text += "\n    }";
    }
    sink.write(text);
    report_progress(progress, rows, row + 1, {});
  }
  sink.write(transpose ? "\n}" : "\n]");
  return rows;
}

Glib::RefPtr<TableModel> JsonExtractor::load_stream(Glib::RefPtr<Gio::InputStream> stream, int limit) {
  JsonReader reader(stream);
  PreviewBuilder preview;
  JsonReader::Element element;
  std::uint64_t number = 0;
  while (reader.read_element(element)) {
    ++number;
    if (!element.is_object) {
      // The count starts at 1 and includes skipped elements, so it gives the element's place in
      // the array.
      preview.skip(number, not_an_object());
      continue;
    }
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> values;
    for (auto& member : element.members) {
      names.push_back(std::move(member.name));
      values.push_back(std::move(member.value));
    }
    preview.add(names, values);
    // The limit is compared with the preview's rows, not with the elements read; 0 or less means
    // no limit. Stopping here leaves the rest of the text unread, so a syntax error further on is
    // not reported.
    if (limit > 0 && preview.get_n_rows() >= static_cast<std::size_t>(limit)) break;
    if (!row_read(preview.get_n_rows(), [&preview] { return preview.build(); })) break;
  }
  stream->close();
  return preview.build();
}

StreamExtractor::ImportPlan JsonExtractor::plan_import(Glib::RefPtr<Gio::InputStream> stream,
                                                       const model::meta::MetaTable& table, const Escape& escape) {
  ImportPlan plan;
  plan.statements = std::make_shared<ImportStatements>(table, contracts::data::get_option(get_options(), "ACTION"),
                                                       std::nullopt, escape);
  // The source outlives this call, so it shares ownership of the reader, which keeps its place in
  // the array between calls.
  auto reader = std::make_shared<JsonReader>(stream);
  plan.source = [reader, stream](ImportRow& row) {
    JsonReader::Element element;
    if (!reader->read_element(element)) {
      stream->close();
      return false;
    }
    // Returning true with a failure set reports this one element and lets the import go on; false
    // is kept for the end of the array.
    if (!element.is_object) {
      row.failure = not_an_object();
      return true;
    }
    for (auto& member : element.members) {
      row.names.push_back(std::move(member.name));
      row.values.push_back(std::move(member.value));
    }
    return true;
  };
  plan.failure_line = [](std::uint64_t, const std::string& message) { return "import row failed: " + message; };
  return plan;
}

}  // namespace orvandel::vossa::supports::data::extractors
