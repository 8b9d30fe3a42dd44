#pragma once

#include <memory>

#include "vossa/supports/data/documents/schema_document.hpp"

namespace orvandel::vossa::supports::data::documents {

// A schema document for a Markdown viewer, with the title, version and description of the document
// information.
class MarkdownDocument : public SchemaDocument {
public:
  static std::shared_ptr<MarkdownDocument> create();

protected:
  std::string head(const model::meta::MetaDatabase& database,
                   const contracts::data::Configuration& configuration) const override;
  std::string index_row(int number, const model::meta::MetaObject& object, bool is_view) const override;
  std::string index_end() const override { return {}; }
  std::string separator() const override { return "\n\n"; }
  std::string section(const model::meta::MetaObject& object, const Columns& columns) const override;
  std::string tail(const contracts::data::Configuration&) const override { return {}; }
};

}  // namespace orvandel::vossa::supports::data::documents
