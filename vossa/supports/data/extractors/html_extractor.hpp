#pragma once

#include <memory>
#include <string>

#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// A small HTML page holding the model as one table. Names and texts are escaped for HTML text; a
// NULL cell is empty. With "TRANSPOSE" exactly "true" the header row is left out.
class HtmlExtractor : public BaseExtractor {
public:
  static std::shared_ptr<HtmlExtractor> create(const std::string& file_ext);

protected:
  explicit HtmlExtractor(std::string file_ext) : BaseExtractor(std::move(file_ext)) {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
};

}  // namespace orvandel::vossa::supports::data::extractors
