#pragma once

#include <memory>
#include <string>

#include <giomm/inputstream.h>

#include "vossa/supports/data/extractors/stream_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// Delimiter-separated text (CSV, TSV, TXT): written and read by RFC 4180 rules, with the options of
// DsvOptions, so that an export reads back unchanged. Files are read and written in chunks.
//
// Import: every data row becomes one statement (ImportStatements, "ACTION") whose source columns
// are the names of "COLUMNS" (joined by ","), else the header's, else C0, C1, ...; "FILENAME" names
// the file and "ENCODING" its character set (UTF-8 when absent). A row with another number of values
// than the header (or, without a header, than the first row) is reported and skipped. An unquoted
// blank field is NULL for every column; a quoted one is its text (an empty text stays empty).
class DsvExtractor : public StreamExtractor {
public:
  static std::shared_ptr<DsvExtractor> create(const std::string& file_ext);

protected:
  explicit DsvExtractor(std::string file_ext) : StreamExtractor(std::move(file_ext)) {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
  bool get_streams_rows() const override { return true; }
  // Through a character-set converter unless "ENCODING" is "UTF-8".
  Glib::RefPtr<Gio::InputStream> open_file() const override;
  Glib::RefPtr<model::data::TableModel> load_stream(Glib::RefPtr<Gio::InputStream> stream, int limit) override;
  ImportPlan plan_import(Glib::RefPtr<Gio::InputStream> stream, const model::meta::MetaTable& table,
                         const Escape& escape) override;
};

}  // namespace orvandel::vossa::supports::data::extractors
