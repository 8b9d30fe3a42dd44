/*
 * Turns table rows into an export and cell values into SQL literals. The export methods hand a
 * sink to write_export(), which a subclass overrides, and its row count decides whether the result
 * is kept, gets a foot or is dropped. The reader export feeds the same method one chunk after
 * another and uses m_later_chunk to tell it that the head is already out. The literal functions
 * are static and share quoted() and the number and boolean checks, with DatabaseHelper doing the
 * type-specific forms.
 */
#include "vossa/supports/data/extractors/base_extractor.hpp"

#include <algorithm>

#include "marnel/data/table_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_object.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/file_sink.hpp"
#include "vossa/supports/data/extractors/string_sink.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::data::extractors {

using database::builder_text::iequals;
using database::builder_text::is_hex;
using model::data::DataType;

namespace {

// Kinds whose literal is the bare number.
bool is_plain(DataType type) {
  return model::data::is_integer_type(type) || type == DataType::DECIMAL || type == DataType::FLOAT ||
         type == DataType::DOUBLE;
}

bool is_boolean_word(std::string_view text) { return iequals(text, "true") || iequals(text, "false"); }

// The result is a view into the caller's text, so it lives no longer than that text.
std::string_view trim(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  return text;
}

// An empty escape selects the client library's rules, which is why callers without rules of their
// own pass {}.
std::string quoted(std::string_view text, const BaseExtractor::Escape& escape) {
  return "'" + (escape ? escape(text) : database::SqlText::escape_string(text)) + "'";
}

}  // namespace

BaseExtractor::BaseExtractor(std::string file_ext) : m_file_ext(std::move(file_ext)) {}

BaseExtractor::~BaseExtractor() = default;

std::shared_ptr<BaseExtractor> BaseExtractor::create(const std::string& file_ext) {
  return std::shared_ptr<BaseExtractor>(new BaseExtractor(file_ext));
}

std::int64_t BaseExtractor::write_export(const model::data::TableModel&, TextSink&,
                                         const contracts::data::ProgressCallback&) {
  return 0;
}

void BaseExtractor::write_foot(TextSink&) {}

// A negative count returns before the buffer is touched. A count of 0 still replaces the buffer
// with what write_export() wrote, such as a head, but adds no foot.
std::int64_t BaseExtractor::export_to_text(const model::data::TableModel& model, std::string& buffer,
                                           const contracts::data::ProgressCallback& progress) {
  StringSink sink;
  std::int64_t rows = write_export(model, sink, progress);
  if (rows < 0) return 0;
  if (rows > 0) write_foot(sink);
  buffer = sink.take();
  return rows;
}

std::int64_t BaseExtractor::export_to_file(const model::data::TableModel& model, const std::string& filename,
                                           const contracts::data::ProgressCallback& progress) {
  foundation::LoggingService::info(nullptr, "export to file: %s", filename.c_str());
  FileSink sink(filename);
  std::int64_t rows = write_export(model, sink, progress);
  // The count is known only after writing, so the sink is already open here and has to be
  // abandoned instead of committed.
  if (rows < 0 || (rows == 0 && !get_writes_empty_file())) {
    sink.abandon();
    return 0;
  }
  if (rows > 0) write_foot(sink);
  sink.commit();
  return rows;
}

std::int64_t BaseExtractor::export_reader_to_file(
    providers::contracts::IDataReader& reader, const std::string& filename,
    const contracts::data::ProgressCallback& progress, const std::vector<std::string>& rounded,
    const std::map<std::string, database::ExactRead::Declared>& declared) {
  foundation::LoggingService::info(nullptr, "export to file: %s", filename.c_str());
  // Rows held at a time; a format that needs every row holds them all.
  constexpr guint CHUNK_ROWS = 4096;
  // Without streaming the size test in the read loop never fires, and the single write_chunk()
  // after the loop gets all rows at once.
  const bool streams = get_streams_rows();
  // A FLOAT read as the DOUBLE that holds it is written as the FLOAT, in its own shortest text.
  std::vector<model::data::ColumnPtr> read_columns;
  std::vector<bool> is_rounded;
  std::vector<std::optional<database::ExactRead::Declared>> declared_of;
  // Columns are matched by name, so two result columns of the same name are treated alike.
  for (const auto& column : reader.get_columns()) {
    is_rounded.push_back(std::find(rounded.begin(), rounded.end(), column->get_name()) != rounded.end());
    auto found = declared.find(column->get_name());
    declared_of.push_back(found == declared.end() ? std::nullopt : std::optional(found->second));
    // The clone takes the changed type, so the reader's own column keeps the one it was read with.
    read_columns.push_back(is_rounded.back() ? column->clone() : column);
    if (is_rounded.back()) read_columns.back()->set_data_type(DataType::FLOAT);
  }
  auto chunk = model::data::TableModel::create_with_columns(std::move(read_columns));
  const auto columns = static_cast<std::size_t>(reader.get_field_count());
  std::vector<const char*> cells(columns);
  std::vector<std::size_t> lengths(columns);
  // Owns the shortened FLOAT texts, since the cells hold only pointers that must last until
  // append_text_row() has run.
  std::vector<std::string> floats(columns);
  FileSink sink(filename);
  std::int64_t written = 0;
  bool has_rows = false;
  // Clears the flag on each way out, exceptions included; otherwise the next export by this object
  // would start without its head.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_later_chunk};
  auto write_chunk = [&]() -> bool {
    // Rows of earlier chunks are added to the chunk's own count: after one full chunk of 4096, row
    // 100 of the next is reported as 4196. The total is passed as 0 because it is unknown while
    // reading.
    auto offset = static_cast<std::uint64_t>(written);
    contracts::data::ProgressCallback chunk_progress;
    if (progress)
      chunk_progress = [&progress, offset](std::uint64_t, std::uint64_t current, std::string_view text) {
        progress(0, offset + current, text);
      };
    std::int64_t rows = write_export(*chunk, sink, chunk_progress);
    if (rows < 0) return false;
    written += rows;
    // Set only after a successful write, so it also tells the code after the loop whether
    // write_export() has run at all.
    m_later_chunk = true;
    chunk->clear();
    return true;
  };
  try {
    bool ok = true;
    while (reader.read()) {
      for (std::size_t c = 0; c < columns; ++c) {
        auto text = reader.get_text(static_cast<int>(c));
        // When no shorter text is found, the cell keeps the text as it was read.
        if (text && is_rounded[c])
          if (auto shortest = declared_of[c] ? database::ExactRead::text(*text, *declared_of[c])
                                             : helpers::DatabaseHelper::float_text(*text))
            text = floats[c] = std::move(*shortest);
        cells[c] = text ? text->data() : nullptr;
        lengths[c] = text ? text->size() : 0;
        // A NULL is a null pointer; an empty text needs a pointer of its own.
        if (text && !cells[c]) cells[c] = "";
      }
      chunk->append_text_row(cells.data(), lengths.data());
      has_rows = true;
      if (streams && chunk->get_n_rows() >= CHUNK_ROWS && !(ok = write_chunk())) break;
    }
    // Writes the remaining rows, or calls write_export() once for an empty result so that a format
    // can still write its frame. With 8192 streamed rows both chunks went out in the loop, and
    // nothing is left to do here.
    if (ok && (chunk->get_n_rows() > 0 || !m_later_chunk)) ok = write_chunk();
    if (!ok || (!has_rows && !get_writes_empty_file())) {
      if (!reader.get_is_closed()) reader.close();
      sink.abandon();
      return 0;
    }
    // Stays inside the try block so that a foot that fails to write also abandons the file.
    if (written > 0) write_foot(sink);
  } catch (...) {
    // The reader is closed here because the rows behind the failure will not be read; after a
    // complete export it is left as it is.
    if (!reader.get_is_closed()) reader.close();
    sink.abandon();
    throw;
  }
  sink.commit();
  return written;
}

void BaseExtractor::set_continue_on_error(bool value) {
  // Setting the same value again emits nothing, so a listener that writes the value back does not
  // loop.
  if (m_continue_on_error == value) return;
  m_continue_on_error = value;
  m_signal_notify.emit("continue-on-error");
}

void BaseExtractor::report_progress(const contracts::data::ProgressCallback& progress, std::uint64_t total,
                                    std::uint64_t current, std::string_view text) {
  // For a caller that passes its chunk's row count as total, the last row of each chunk reports
  // too, even between two batches.
  if (progress && (current % contracts::data::PROGRESS_BATCH_ROWS == 0 || current == total))
    progress(total, current, text);
}

bool BaseExtractor::is_number_text(std::string_view text) { return helpers::DatabaseHelper::is_number(text); }

std::string BaseExtractor::format_column_value(DataType type, const model::data::ValueObject& value) {
  if (value.get_is_null()) return "NULL";
  // A binary column may carry a value that is not a ValueBinary; its text is then quoted as a
  // string and not read as hexadecimal.
  if (model::data::is_binary_type(type) && !dynamic_cast<const model::data::ValueBinary*>(&value))
    return quoted(value.to_string(), {});
  return format_cell_text(type, helpers::DatabaseHelper::literal_text(value));
}

std::string BaseExtractor::format_cell_text(DataType type, std::optional<std::string_view> text) {
  if (!text) return "NULL";
  // A TRUE or FALSE of a number column goes in as the number it stands for.
  if (is_plain(type) && is_boolean_word(*text)) return std::string(*text);
  return helpers::DatabaseHelper::value_literal(type, *text, [](std::string_view text) { return quoted(text, {}); });
}

std::string BaseExtractor::compared_cell_text(DataType type, std::optional<std::string_view> text) {
  // NULL and FLOAT texts that are no number fall through to the ordinary literal.
  if (text && type == DataType::FLOAT && is_number_text(*text))
    return helpers::DatabaseHelper::compared_literal(type, *text,
                                                     [](std::string_view text) { return quoted(text, {}); });
  return format_cell_text(type, text);
}

std::string BaseExtractor::format_column_text(DataType type, std::optional<std::string_view> text,
                                              const Escape& escape) {
  if (!text) return "NULL";
  const auto quote = [&escape](std::string_view text) { return quoted(text, escape); };
  // Only the trimmed text is tested and written bare: " 42 " gives 42. A text that is no number,
  // such as "12abc", goes in quoted and untrimmed, so it cannot become part of the statement's
  // syntax.
  if (is_plain(type)) {
    std::string_view trimmed = trim(*text);
    if (trimmed.empty()) return "NULL";
    if (is_boolean_word(trimmed)) return std::string(trimmed);
    if (is_number_text(trimmed)) return helpers::DatabaseHelper::value_literal(type, trimmed, quote);
    return quoted(*text, escape);
  }
  if (model::data::is_temporal_type(type)) {
    if (trim(*text).empty()) return "NULL";
    return quoted(*text, escape);
  }
  if (model::data::is_spatial_type(type)) {
    if (trim(*text).empty()) return "NULL";
    return helpers::DatabaseHelper::value_literal(type, without_hex_mark(*text), quote);
  }
  // A BIT reads "0x" as its hexadecimal mark.
  if (type == DataType::BIT) return helpers::DatabaseHelper::value_literal(type, *text, quote);
  if (model::data::is_binary_type(type))
    return helpers::DatabaseHelper::value_literal(type, without_hex_mark(*text), quote);
  return quoted(*text, escape);
}

// "0x4A" gives "4A", while "0xZZ" comes back whole because its rest is not hexadecimal. The result
// is a view into the argument.
std::string_view BaseExtractor::without_hex_mark(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && is_hex(text.substr(2)))
    return text.substr(2);
  return text;
}

}  // namespace orvandel::vossa::supports::data::extractors
