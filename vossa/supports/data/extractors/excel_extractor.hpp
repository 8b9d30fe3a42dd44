#pragma once

#include <memory>
#include <string>

#include "vossa/contracts/data/iimporter.hpp"
#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// Spreadsheet files, which are not supported: no wizard offers them (the wizards read and write
// their spreadsheet choice as XML). Every export, preview and import fails with
// G_IO_ERROR_NOT_SUPPORTED, never a success that wrote or read nothing.
class ExcelExtractor : public BaseExtractor, public contracts::data::IImporter {
public:
  static std::shared_ptr<ExcelExtractor> create(const std::string& file_ext);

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

protected:
  explicit ExcelExtractor(std::string file_ext) : BaseExtractor(std::move(file_ext)) {}
  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
};

}  // namespace orvandel::vossa::supports::data::extractors
