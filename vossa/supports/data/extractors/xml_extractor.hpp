#pragma once

#include <memory>
#include <string>

#include <giomm/inputstream.h>

#include "vossa/supports/data/extractors/stream_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// XML: a root "RECORDS" holding one "RECORD" per row, the columns as child elements or, with
// "STORAGE" "attribute", as attributes; with "TRANSPOSE" "true" each row element is named by the
// row's first value and holds its other values as row1, row2, .... Written with libxml2's text
// writer, four-space indent, as the rows come; read with its streaming reader.
//
// Texts are escaped; a name that is not a valid XML name has its other characters replaced by "_"
// (and "_" put in front when it cannot begin a name). A value XML 1.0 cannot hold (control bytes,
// NUL, invalid UTF-8) is written as its bytes in base64 in an element marked encoding="base64"; in
// attribute storage, which cannot mark it, the export fails. NULL is an empty element marked
// xsi:nil="true" (an omitted attribute in attribute storage), or the "NULL_VALUE" text when that
// option is set; both read back as NULL.
//
// Preview and import: columns are the names in the order they first appear; each record fills its
// row by name, a name it lacks being NULL; a name that is the repaired form of a mapped source
// column's name stands for that column. Malformed XML, or XML without "RECORDS", is an error.
class XmlExtractor : public StreamExtractor {
public:
  static std::shared_ptr<XmlExtractor> create(const std::string& file_ext);

protected:
  explicit XmlExtractor(std::string file_ext) : StreamExtractor(std::move(file_ext)) {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
  Glib::RefPtr<model::data::TableModel> load_stream(Glib::RefPtr<Gio::InputStream> stream, int limit) override;
  ImportPlan plan_import(Glib::RefPtr<Gio::InputStream> stream, const model::meta::MetaTable& table,
                         const Escape& escape) override;
};

}  // namespace orvandel::vossa::supports::data::extractors
