#pragma once

#include <memory>
#include <string>

#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// A table boxed with "+", "-" and "|" for plain-text display. Columns are as wide as their declared
// size or name (at most 255), plus 2; longer texts are written whole. NULL is written NULL.
class PrettyExtractor : public BaseExtractor {
public:
  static std::shared_ptr<PrettyExtractor> create(const std::string& file_ext);

protected:
  explicit PrettyExtractor(std::string file_ext) : BaseExtractor(std::move(file_ext)) {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
};

}  // namespace orvandel::vossa::supports::data::extractors
