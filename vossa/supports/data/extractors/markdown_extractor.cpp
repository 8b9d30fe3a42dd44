/*
 * Renders a table model as Markdown text: a header line and a dash rule, then one line per row,
 * handed to the sink as soon as it is built. Column names and cell texts both pass through
 * append_escaped, so a delimiter or line break inside a value cannot shift the columns. The result
 * is the model's row count.
 */
#include "vossa/supports/data/extractors/markdown_extractor.hpp"

#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"

namespace orvandel::vossa::supports::data::extractors {

// Inline markup characters and the cell delimiter get a backslash; a line break would end the
// table row, so it becomes an HTML break.
void MarkdownExtractor::append_escaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\':
      case '`':
      case '*':
      case '_':
      case '[':
      case ']':
      case '<':
      case '>':
      case '|':
      case '~':
      case '&':
        out += '\\';
        out += c;
        break;
      case '\r':
        // A "\r\n" pair is one break: the index moves on to the '\n' before falling through, so
        // "a\r\nb" gives "a<br>b", as "a\rb" does.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        [[fallthrough]];
      case '\n': out += "<br>"; break;
      default: out += c;
    }
  }
}

std::string MarkdownExtractor::escaped(std::string_view text) {
  std::string out;
  append_escaped(out, text);
  return out;
}

std::shared_ptr<MarkdownExtractor> MarkdownExtractor::create(const std::string& file_ext) {
  return std::shared_ptr<MarkdownExtractor>(new MarkdownExtractor(file_ext));
}

std::int64_t MarkdownExtractor::write_export(const model::data::TableModel& model, TextSink& sink,
                                             const contracts::data::ProgressCallback& progress) {
  std::string header, rule = "|";
  for (const auto& column : model.get_columns()) {
    std::string name;
    append_escaped(name, column->get_name());
    header += "| " + name + " ";
    // The length is taken in bytes after escaping, plus 2 for the spaces around the name: "a_b" is
    // escaped to 4 bytes and gets 6 dashes.
    rule += std::string(name.size() + 2, '-') + "|";
  }
  sink.write(header + "|\n" + rule + "\n");
  CellText cells(model);
  guint rows = model.get_n_rows();
  std::string line;
  for (guint row = 0; row < rows; ++row) {
    line.clear();
    for (std::size_t c = 0; c < model.get_n_columns(); ++c) {
      line += "| ";
      // A NULL adds nothing after its "| ", which still holds the column's place in the row.
      if (auto text = cells.get(c, row)) {
        append_escaped(line, *text);
        line += ' ';
      }
    }
    line += "|\n";
    sink.write(line);
    report_progress(progress, rows, row + 1, std::string_view(line).substr(0, line.size() - 1));
  }
  return rows;
}

}  // namespace orvandel::vossa::supports::data::extractors
