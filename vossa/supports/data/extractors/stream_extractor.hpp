#pragma once

#include <functional>
#include <memory>
#include <string>

#include <giomm/cancellable.h>
#include <giomm/inputstream.h>

#include "vossa/contracts/data/iimporter.hpp"
#include "vossa/supports/data/extractors/base_extractor.hpp"
#include "vossa/supports/data/extractors/table_import.hpp"

namespace orvandel::vossa::supports::data::extractors {

struct ImportTarget;

// The base of the formats that read back what they write: the file of "FILENAME" or a text is read
// as a stream, into a preview or row by row into a table.
class StreamExtractor : public BaseExtractor, public contracts::data::IImporter {
public:
  void import_from_file_async(std::shared_ptr<contracts::database::IConnection> connection,
                              std::shared_ptr<model::meta::MetaTable> table, contracts::data::ProgressCallback progress,
                              foundation::AsyncCallback<std::int64_t> callback) override;
  std::int64_t import_from_file_finish(const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) override;
  void import_from_text_async(std::string text, std::shared_ptr<contracts::database::IConnection> connection,
                              std::shared_ptr<model::meta::MetaTable> table, contracts::data::ProgressCallback progress,
                              foundation::AsyncCallback<std::int64_t> callback) override;
  std::int64_t import_from_text_finish(const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) override;

  Glib::RefPtr<model::data::TableModel> load_from_file(int limit,
                                                       const contracts::data::ProgressCallback& progress = {}) override;
  Glib::RefPtr<model::data::TableModel> load_from_text(const std::string& text,
                                                       const contracts::data::ProgressCallback& progress = {}) override;

  // Watches the loads of a preview, on the thread that loads: called after each row with the number
  // of rows read so far and a way to take a copy of them; returning false ends the load there, with
  // the rows read by then. None by default.
  using RowWatch =
      std::function<bool(std::size_t rows, const std::function<Glib::RefPtr<model::data::TableModel>()>& snapshot)>;
  void set_row_watch(RowWatch watch) { m_row_watch = std::move(watch); }
  // Cancelled, a load from the file ends within a fraction of a second with the rows read by then,
  // even while the file gives nothing (a pipe, a writer that stalls). None by default.
  void set_stop(Glib::RefPtr<Gio::Cancellable> stop) { m_stop = std::move(stop); }
  const Glib::RefPtr<Gio::Cancellable>& get_stop() const { return m_stop; }

  // The import over a stream, with the connection's pieces given apart (tests give their own).
  void import_stream(Glib::RefPtr<Gio::InputStream> stream, const ImportTarget& target,
                     std::shared_ptr<model::meta::MetaTable> table, contracts::data::ProgressCallback progress,
                     foundation::AsyncCallback<std::int64_t> callback);

protected:
  explicit StreamExtractor(std::string file_ext) : BaseExtractor(std::move(file_ext)) {}

  bool get_writes_empty_file() const override { return true; }
  // The file of "FILENAME", open for reading (UTF-8 text).
  virtual Glib::RefPtr<Gio::InputStream> open_file() const;
  // A preview of at most `limit` rows (all when 0 or less); none for a source without rows.
  virtual Glib::RefPtr<model::data::TableModel> load_stream(Glib::RefPtr<Gio::InputStream> stream, int limit) = 0;

  // What an import of the stream reads and sends: its rows, their statements, and the log line of a
  // row that failed. Throws Glib::Error when the import cannot start.
  struct ImportPlan {
    TableImport::RowSource source;
    std::shared_ptr<const ImportStatements> statements;
    TableImport::FailureLine failure_line;
  };
  virtual ImportPlan plan_import(Glib::RefPtr<Gio::InputStream> stream, const model::meta::MetaTable& table,
                                 const Escape& escape) = 0;

  // A row was added to a preview; false ends the load.
  bool row_read(std::size_t rows, const std::function<Glib::RefPtr<model::data::TableModel>()>& snapshot) const {
    return !m_row_watch || m_row_watch(rows, snapshot);
  }

private:
  RowWatch m_row_watch;
  Glib::RefPtr<Gio::Cancellable> m_stop;
};

}  // namespace orvandel::vossa::supports::data::extractors
