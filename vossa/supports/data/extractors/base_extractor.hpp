#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>

#include "marnel/data/data_type.hpp"
#include "vossa/contracts/data/iexporter.hpp"
#include "vossa/supports/database/exact_read.hpp"

namespace orvandel::model::data {
class ValueObject;
}
namespace orvandel::providers::contracts {
class IDataReader;
}

namespace orvandel::vossa::supports::data::extractors {

class TextSink;

// The base of every exporter: the option map, the file extension, the continue-on-error flag, the
// file writing and the SQL literals the SQL exporters and the importers share. A subclass writes
// its format in write_export(); export_to_text() and export_to_file() both go through it, so files
// are written as the rows come, never held whole in memory.
class BaseExtractor : public contracts::data::IExporter {
public:
  // Escapes a text for the inside of an SQL string literal.
  using Escape = std::function<std::string(std::string_view)>;

  static std::shared_ptr<BaseExtractor> create(const std::string& file_ext);
  ~BaseExtractor() override;

  // Logs "export to file: %s". A format that writes nothing, or no row, leaves the file as it was
  // (formats whose file holds its frame even without rows write it).
  std::int64_t export_to_file(const model::data::TableModel& model, const std::string& filename,
                              const contracts::data::ProgressCallback& progress = {}) override;
  std::int64_t export_to_text(const model::data::TableModel& model, std::string& buffer,
                              const contracts::data::ProgressCallback& progress = {}) override;
  // The export of a query's rows to a file, read from `reader` (IConnection::execute_reader): a
  // format that writes its rows on their own (get_streams_rows) writes them as they arrive, holding
  // a chunk of rows at a time; any other reads every row first. Progress counts rows, total 0. The
  // columns named in `rounded` hold FLOATs read exactly (database::ExactRead::item): they are
  // written as FLOATs, each in its shortest text, by what its column declares where `declared`
  // names it (a FLOAT(M,D) takes no text past its M and D).
  std::int64_t export_reader_to_file(providers::contracts::IDataReader& reader, const std::string& filename,
                                     const contracts::data::ProgressCallback& progress = {},
                                     const std::vector<std::string>& rounded = {},
                                     const std::map<std::string, database::ExactRead::Declared>& declared = {});

  contracts::data::OptionMap& get_options() override { return m_options; }
  const contracts::data::OptionMap& get_options() const { return m_options; }
  const std::string& get_file_extention() const override { return m_file_ext; }
  bool get_continue_on_error() const override { return m_continue_on_error; }
  void set_continue_on_error(bool value) override;
  // Emitted with the property name ("continue-on-error") after a property changed.
  sigc::signal<void(const std::string&)>& signal_notify() { return m_signal_notify; }

  // The SQL literal of a value of a column of `type`: NULL; a number (or TRUE, FALSE) bare when its
  // text is one; otherwise helpers::DatabaseHelper::value_literal of its text form (BIT as b'...',
  // other bytes as X'...', a geometry as its stored bytes), strings escaped by the client's rules.
  static std::string format_column_value(model::data::DataType type, const model::data::ValueObject& value);
  // The same for a cell's text as CellText reads it (nullopt is NULL, binary kinds in hexadecimal,
  // a geometry as its well-known text with its SRID, given to ST_GeomFromText).
  static std::string format_cell_text(model::data::DataType type, std::optional<std::string_view> text);
  // The literal of a cell's text that finds the stored value in a condition: format_cell_text, but
  // a FLOAT as the exact DOUBLE the server compares it as.
  static std::string compared_cell_text(model::data::DataType type, std::optional<std::string_view> text);
  // The SQL literal of a text read from a file for a column of `type`: nullopt is NULL; a blank
  // text is NULL for numbers, dates, times and geometries and stays an empty string for texts;
  // numbers are checked before they go in bare; hexadecimal text (with or without "0x") becomes the
  // bytes of a binary or spatial column; a BIT reads its text as bit_text.hpp does; a geometry's
  // "SRID=n;" start is its SRID. `escape`
  // defaults to the client library's rules (database::SqlText::escape_string).
  static std::string format_column_text(model::data::DataType type, std::optional<std::string_view> text,
                                        const Escape& escape = {});
  // The text without a "0x" before hexadecimal digits.
  static std::string_view without_hex_mark(std::string_view text);
  // Whether the text is a decimal number ([sign] digits [. digits] [exponent]).
  static bool is_number_text(std::string_view text);
  // Whether the rows are to be read with the session's time zone at +00:00, which the text states
  // for its values (a script's head).
  virtual bool get_reads_in_utc() const { return false; }

protected:
  explicit BaseExtractor(std::string file_ext);

  // Writes the export into the sink; the number of rows written, or -1 when there is nothing to
  // write (the buffer and the file then stay as they were). The base writes nothing and gives 0.
  virtual std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                                    const contracts::data::ProgressCallback& progress);
  // Whether export_to_file writes the file of a model without rows.
  virtual bool get_writes_empty_file() const { return false; }
  // Writes what follows the last row, once, when rows were written (a script's foot).
  virtual void write_foot(TextSink& sink);
  // Whether write_export may be called once per chunk of rows, writing its head only on the first
  // (is_later_chunk() false) and nothing after the last row but what write_foot writes.
  virtual bool get_streams_rows() const { return false; }
  bool is_later_chunk() const { return m_later_chunk; }

  // Calls the progress function after every batch of rows and after the last one.
  static void report_progress(const contracts::data::ProgressCallback& progress, std::uint64_t total,
                              std::uint64_t current, std::string_view text);

private:
  std::string m_file_ext;
  contracts::data::OptionMap m_options;
  bool m_continue_on_error = true;
  bool m_later_chunk = false;
  sigc::signal<void(const std::string&)> m_signal_notify;
};

}  // namespace orvandel::vossa::supports::data::extractors
