#pragma once

#include <cstdint>
#include <string>

#include "vossa/contracts/data/option_map.hpp"
#include "vossa/contracts/data/progress_callback.hpp"

namespace orvandel::model::data {
class TableModel;
}

namespace orvandel::vossa::contracts::data {

// Turns a table model into the text of one format. Settings come only from the option map, which
// the exporter keeps between calls, so a caller that keeps one exporter overwrites only the keys it
// sets. Failures throw Glib::Error.
class IExporter {
public:
  virtual ~IExporter() = default;

  // Writes the export to the file (created, or replaced through a temporary file so that a failed
  // export leaves the old file as it was); the number of rows written.
  virtual std::int64_t export_to_file(const model::data::TableModel& model, const std::string& filename,
                                      const ProgressCallback& progress = {}) = 0;
  // Replaces `buffer` with the export; the number of rows written. An export that has nothing to
  // write (no format chosen) leaves the buffer as it was and gives 0.
  virtual std::int64_t export_to_text(const model::data::TableModel& model, std::string& buffer,
                                      const ProgressCallback& progress = {}) = 0;

  virtual OptionMap& get_options() = 0;
  // The file extension the exporter was made for ("csv", "json", ...).
  virtual const std::string& get_file_extention() const = 0;

  // Whether an import goes on after a row that failed (true unless changed).
  virtual bool get_continue_on_error() const = 0;
  virtual void set_continue_on_error(bool value) = 0;
};

}  // namespace orvandel::vossa::contracts::data
