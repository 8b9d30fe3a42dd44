#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// A Markdown pipe table. Characters that Markdown would read as markup (and the cell delimiter) are
// escaped with a backslash, line breaks become <br>; a NULL cell is empty.
class MarkdownExtractor : public BaseExtractor {
public:
  static std::shared_ptr<MarkdownExtractor> create(const std::string& file_ext);
  // `text` as one table cell's content, appended to `out`.
  static void append_escaped(std::string& out, std::string_view text);
  static std::string escaped(std::string_view text);

protected:
  explicit MarkdownExtractor(std::string file_ext) : BaseExtractor(std::move(file_ext)) {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
};

}  // namespace orvandel::vossa::supports::data::extractors
