#pragma once

#include <memory>
#include <string>

#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// YAML: a sequence with one mapping per row ("- name: value", the following members indented by
// two spaces), or with "TRANSPOSE" "true" one sequence per row under the row's first value. NULL is
// written NULL. A scalar is quoted where YAML would read it otherwise: special characters, line
// breaks, surrounding blanks, a comma in the transposed layout, and a text of a text column that
// would read as a null, a boolean or a number. Single quotes where they suffice, else double
// quotes with escapes.
class YamlExtractor : public BaseExtractor {
public:
  static std::shared_ptr<YamlExtractor> create(const std::string& file_ext);

protected:
  explicit YamlExtractor(std::string file_ext) : BaseExtractor(std::move(file_ext)) {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
};

}  // namespace orvandel::vossa::supports::data::extractors
