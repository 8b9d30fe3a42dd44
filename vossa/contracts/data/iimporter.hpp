#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glibmm/refptr.h>

#include "vossa/contracts/data/progress_callback.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::model::data {
class TableModel;
}
namespace orvandel::model::meta {
class MetaTable;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::contracts::data {

// Reads a file or a text of one format: into a preview table model of text values, or row by row
// into a table of an open connection. The file is named by the option "FILENAME" of the importer's
// option map.
//
// An import runs on the main loop: every row becomes one statement, run in row order on the
// connection's worker; rows are read a batch ahead and the next batch only after the last one
// completed.
// Values reach the server as escaped literals of the target column's type. The option "ACTION"
// ("append", "update", "merge", "delete", "replace") chooses the statement; an unknown action, and
// an update, merge or delete whose key columns are not mapped, fail before any row is read. A row
// that fails (a statement error, a short or malformed row) is logged on the main logger and skipped
// while continue-on-error is on; the result counts only rows whose statement succeeded.
class IImporter {
public:
  virtual ~IImporter() = default;

  virtual void import_from_file_async(std::shared_ptr<database::IConnection> connection,
                                      std::shared_ptr<model::meta::MetaTable> table, ProgressCallback progress,
                                      foundation::AsyncCallback<std::int64_t> callback) = 0;
  // The rows imported; throws the import's error.
  virtual std::int64_t import_from_file_finish(
      const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) = 0;

  virtual void import_from_text_async(std::string text, std::shared_ptr<database::IConnection> connection,
                                      std::shared_ptr<model::meta::MetaTable> table, ProgressCallback progress,
                                      foundation::AsyncCallback<std::int64_t> callback) = 0;
  virtual std::int64_t import_from_text_finish(
      const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) = 0;

  // A preview of at most `limit` rows (every row when `limit` is 0 or less), all values texts (NULL
  // where the format says so). Throws Glib::Error (file, character set, parse errors).
  virtual Glib::RefPtr<model::data::TableModel> load_from_file(int limit, const ProgressCallback& progress = {}) = 0;
  virtual Glib::RefPtr<model::data::TableModel> load_from_text(const std::string& text,
                                                               const ProgressCallback& progress = {}) = 0;
};

}  // namespace orvandel::vossa::contracts::data
