#pragma once

#include <memory>
#include <string>

#include "vossa/contracts/data/iimporter.hpp"
#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// A place holder for spreadsheet files: it writes nothing and reads nothing (the wizards read and
// write their spreadsheet choice as XML). Its imports complete at once with 0 rows.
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
};

}  // namespace orvandel::vossa::supports::data::extractors
