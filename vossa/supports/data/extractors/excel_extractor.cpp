#include "vossa/supports/data/extractors/excel_extractor.hpp"

#include "marnel/data/table_model.hpp"

namespace orvandel::vossa::supports::data::extractors {

namespace {

void complete_empty(foundation::AsyncCallback<std::int64_t> callback) {
  foundation::invoke_on_main_loop([callback = std::move(callback)] {
    if (callback) callback(std::make_shared<foundation::AsyncResult<std::int64_t>>(0));
  });
}

}  // namespace

std::shared_ptr<ExcelExtractor> ExcelExtractor::create(const std::string& file_ext) {
  return std::shared_ptr<ExcelExtractor>(new ExcelExtractor(file_ext));
}

void ExcelExtractor::import_from_file_async(std::shared_ptr<contracts::database::IConnection> connection,
                                            std::shared_ptr<model::meta::MetaTable> table,
                                            contracts::data::ProgressCallback,
                                            foundation::AsyncCallback<std::int64_t> callback) {
  g_return_if_fail(connection && table);
  complete_empty(std::move(callback));
}

void ExcelExtractor::import_from_text_async(std::string, std::shared_ptr<contracts::database::IConnection> connection,
                                            std::shared_ptr<model::meta::MetaTable> table,
                                            contracts::data::ProgressCallback,
                                            foundation::AsyncCallback<std::int64_t> callback) {
  g_return_if_fail(connection && table);
  complete_empty(std::move(callback));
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
  return {};
}

Glib::RefPtr<model::data::TableModel> ExcelExtractor::load_from_text(const std::string&,
                                                                     const contracts::data::ProgressCallback&) {
  return {};
}

}  // namespace orvandel::vossa::supports::data::extractors
