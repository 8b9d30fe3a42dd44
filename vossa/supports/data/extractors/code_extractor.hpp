#pragma once

#include <memory>
#include <string>

#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// The rows as a source-code literal of the language named by "ACTION" (one of LANGUAGES): an array
// (a table in Lua) of one map per row, or a single map for a single row; with "TRANSPOSE" "true" a
// map of arrays. Numbers are bare, binary values 0x and their hexadecimal unless they are text,
// everything else a string literal escaped for the language; a name that cannot stand bare as a key
// is quoted. Indents are tabs. Without a known language nothing is written.
class CodeExtractor : public BaseExtractor {
public:
  static constexpr const char* LANGUAGES[] = {"javascript", "lua", "php", "python", "ruby", nullptr};

  static std::shared_ptr<CodeExtractor> create();

protected:
  CodeExtractor() : BaseExtractor("code") {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
};

}  // namespace orvandel::vossa::supports::data::extractors
