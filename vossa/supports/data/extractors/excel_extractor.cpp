#include "vossa/supports/data/extractors/excel_extractor.hpp"

#include <gio/gio.h>
#include <glib/gi18n.h>
#include <glibmm/error.h>

#include "marnel/data/table_model.hpp"

namespace orvandel::vossa::supports::data::extractors {

namespace {

// A spreadsheet is neither written nor read: saying so is the one honest answer, since a success
// with no file or no row loses the user's data without a word.
Glib::Error unsupported() {
  return Glib::Error(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED,
                     _("Excel workbooks are not supported: use CSV, JSON or XML instead."));
}

void fail_later(foundation::AsyncCallback<std::int64_t> callback) {
  foundation::invoke_on_main_loop([callback = std::move(callback)] {
    if (callback)
      callback(std::make_shared<foundation::AsyncResult<std::int64_t>>(std::make_exception_ptr(unsupported())));
  });
}

}  // namespace

std::shared_ptr<ExcelExtractor> ExcelExtractor::create(const std::string& file_ext) {
  return std::shared_ptr<ExcelExtractor>(new ExcelExtractor(file_ext));
}

std::int64_t ExcelExtractor::write_export(const model::data::TableModel&, TextSink&,
                                          const contracts::data::ProgressCallback&) {
  throw unsupported();
}

void ExcelExtractor::import_from_file_async(std::shared_ptr<contracts::database::IConnection> connection,
                                            std::shared_ptr<model::meta::MetaTable> table,
                                            contracts::data::ProgressCallback,
                                            foundation::AsyncCallback<std::int64_t> callback) {
  g_return_if_fail(connection && table);
  fail_later(std::move(callback));
}

void ExcelExtractor::import_from_text_async(std::string, std::shared_ptr<contracts::database::IConnection> connection,
                                            std::shared_ptr<model::meta::MetaTable> table,
                                            contracts::data::ProgressCallback,
                                            foundation::AsyncCallback<std::int64_t> callback) {
  g_return_if_fail(connection && table);
  fail_later(std::move(callback));
}

std::int64_t ExcelExtractor::import_from_file_finish(
    const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) {
  return result->get();
}

std::int64_t ExcelExtractor::import_from_text_finish(
    const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) {
  return result->get();
}

Glib::RefPtr<model::data::TableModel> ExcelExtractor::load_from_file(int, const contracts::data::ProgressCallback&) {
  throw unsupported();
}

Glib::RefPtr<model::data::TableModel> ExcelExtractor::load_from_text(const std::string&,
                                                                     const contracts::data::ProgressCallback&) {
  throw unsupported();
}

}  // namespace orvandel::vossa::supports::data::extractors
