/*
 * Draws a model as a boxed text table. The column widths are settled first, from the column
 * descriptions alone, so the rows can go to the sink one at a time without a pass over the cells.
 * The price is that a text wider than its column pushes the rest of its line to the right. Header
 * and cells share append_padded, which writes the "|" before a text and leaves the closing one to
 * the caller.
 */
#include "vossa/supports/data/extractors/pretty_extractor.hpp"

#include <algorithm>

#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"

namespace orvandel::vossa::supports::data::extractors {

namespace {

constexpr std::size_t widest = 255;

// Characters, so that a line of multi-byte characters is as wide as its neighbours.
std::size_t display_length(std::string_view text) {
  return static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

void append_padded(std::string& line, std::string_view text, std::size_t width) {
  line += '|';
  line.append(text);
  std::size_t length = display_length(text);
  // Both lengths are unsigned, so without this test a text wider than the column would make the
  // difference wrap to a huge count.
  if (length < width) line.append(width - length, ' ');
}

}  // namespace

std::shared_ptr<PrettyExtractor> PrettyExtractor::create(const std::string& file_ext) {
  return std::shared_ptr<PrettyExtractor>(new PrettyExtractor(file_ext));
}

std::int64_t PrettyExtractor::write_export(const model::data::TableModel& model, TextSink& sink,
                                           const contracts::data::ProgressCallback& progress) {
  guint rows = model.get_n_rows();
  std::vector<std::size_t> widths;
  for (const auto& column : model.get_columns()) {
    // A negative declared size is raised to 0 before the cast, which would otherwise turn it into
    // a huge width.
    std::size_t size = static_cast<std::size_t>(std::max<std::int64_t>(column->get_data_size(), 0));
    std::size_t width = rows == 0 ? 0 : std::max(size, display_length(column->get_name())) + 2;
    // The cap comes after the 2 is added: a size of 11 with the name "id" gives 13, and a size of
    // 254 gives 255, not 256.
    widths.push_back(std::min(width, widest));
  }
  std::string border;
  for (std::size_t width : widths) border += "+" + std::string(width, '-');
  border += "+\n";
  std::string header;
  for (std::size_t c = 0; c < widths.size(); ++c) append_padded(header, model.get_columns()[c]->get_name(), widths[c]);
  sink.write(border + header + "|\n" + border);
  CellText cells(model);
  std::string line;
  for (guint row = 0; row < rows; ++row) {
    line.clear();
    for (std::size_t c = 0; c < widths.size(); ++c) {
      auto text = cells.get(c, row);
      append_padded(line, text ? *text : std::string_view("NULL"), widths[c]);
    }
    line += "|\n";
    sink.write(line);
    report_progress(progress, rows, row + 1, std::string_view(line).substr(0, line.size() - 1));
  }
  sink.write(border);
  return rows;
}

}  // namespace orvandel::vossa::supports::data::extractors
