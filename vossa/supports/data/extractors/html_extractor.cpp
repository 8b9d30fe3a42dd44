/*
 * Turns a table model into an HTML page, sent to the sink piece by piece: the page head, an
 * optional row of column names, one line per model row, then the closing tags. One string is
 * reused for each row, so only the current row's markup is held here. Progress is reported after a
 * row has been written.
 */
#include "vossa/supports/data/extractors/html_extractor.hpp"

#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"

namespace orvandel::vossa::supports::data::extractors {

namespace {

void append_escaped(std::string& out, std::string_view text) {
  // The length is passed because a view need not end in a null byte; GLib allocates the result, so
  // it is freed here.
  gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  out += escaped;
  g_free(escaped);
}

}  // namespace

std::shared_ptr<HtmlExtractor> HtmlExtractor::create(const std::string& file_ext) {
  return std::shared_ptr<HtmlExtractor>(new HtmlExtractor(file_ext));
}

std::int64_t HtmlExtractor::write_export(const model::data::TableModel& model, TextSink& sink,
                                         const contracts::data::ProgressCallback& progress) {
  sink.write("<!DOCTYPE html>\n<html>\n\t<head>\n");
  sink.write("\t\t<meta charset=\"UTF-8\">\n");
  sink.write(
      "\t\t<style>table { border-collapse: collapse; width: 100%; } th, td { text-align: left; padding: 8px; } "
      "tr:nth-child(even) { background-color: rgba(0, 0, 0, 0.05); } th { background-color: #7799AA; color: "
      "white; }</style>\n");
  sink.write("\t</head>\n\t<body>\n");
  sink.write("\t\t<table>\n");
  std::string line;
  if (!contracts::data::get_option_flag(get_options(), "TRANSPOSE", false)) {
    line = "\t\t\t<tr>";
    for (const auto& column : model.get_columns()) {
      line += "<th>";
      append_escaped(line, column->get_name());
      line += "</th>";
    }
    line += "</tr>\n";
    sink.write(line);
  }
  CellText cells(model);
  guint rows = model.get_n_rows();
  for (guint row = 0; row < rows; ++row) {
    line = "\t\t\t<tr>";
    for (std::size_t c = 0; c < model.get_n_columns(); ++c) {
      line += "<td>";
      // The cell tags are written even without a text, so later cells stay under their own
      // headers.
      if (auto text = cells.get(c, row)) append_escaped(line, *text);
      line += "</td>";
    }
    line += "</tr>\n";
    sink.write(line);
    // Leaves out the three leading tabs and the line break: a 13-character line for a row without
    // cells is reported as the 9 characters of its tr tags.
    report_progress(progress, rows, row + 1, std::string_view(line).substr(3, line.size() - 4));
  }
  sink.write("\t\t</table>\n\t</body>\n</html>");
  return rows;
}

}  // namespace orvandel::vossa::supports::data::extractors
