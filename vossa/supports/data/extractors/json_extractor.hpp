#pragma once

#include <memory>
#include <string>

#include <giomm/inputstream.h>

#include "vossa/supports/data/extractors/stream_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// JSON: an array with one object per row (member names the column names), or with "TRANSPOSE"
// "true" one object with one array per row (named by the row's first value). Written pretty with a
// four-space indent as the rows come. Numbers keep every digit: integers and decimals are written
// from their text, and read back as written. NULL is null; a JSON null reads back as NULL.
//
// Preview and import read the array element by element. Columns are the member names in the order
// they first appear; each object fills its row by member name, a missing member being NULL. An
// element that is not an object is reported and skipped.
class JsonExtractor : public StreamExtractor {
public:
  static std::shared_ptr<JsonExtractor> create(const std::string& file_ext);

protected:
  explicit JsonExtractor(std::string file_ext) : StreamExtractor(std::move(file_ext)) {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
  Glib::RefPtr<model::data::TableModel> load_stream(Glib::RefPtr<Gio::InputStream> stream, int limit) override;
  ImportPlan plan_import(Glib::RefPtr<Gio::InputStream> stream, const model::meta::MetaTable& table,
                         const Escape& escape) override;
};

}  // namespace orvandel::vossa::supports::data::extractors
