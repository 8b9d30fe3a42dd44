#pragma once

#include <memory>

#include "vossa/supports/data/documents/schema_document.hpp"

namespace orvandel::vossa::supports::data::documents {

// A schema document for a browser, with all five fields of the document information; the footer
// names the organisation, when there is one, with a link to its website.
class HtmlDocument : public SchemaDocument {
public:
  static std::shared_ptr<HtmlDocument> create();

protected:
  std::string head(const model::meta::MetaDatabase& database,
                   const contracts::data::Configuration& configuration) const override;
  std::string index_row(int number, const model::meta::MetaObject& object, bool is_view) const override;
  std::string index_end() const override { return "</table>"; }
  std::string separator() const override { return "<br/><br/>"; }
  std::string section(const model::meta::MetaObject& object, const Columns& columns) const override;
  std::string tail(const contracts::data::Configuration& configuration) const override;
};

}  // namespace orvandel::vossa::supports::data::documents
