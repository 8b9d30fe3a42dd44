#pragma once

#include <memory>
#include <string>

#include <giomm/dataoutputstream.h>

#include "vossa/contracts/data/idocument.hpp"

namespace orvandel::model::meta {
class MetaTable;
class MetaView;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::supports::data::documents {

// A schema document for a browser: a head with the document information, an index of every table
// and view linking to its section, then one section per object listing its columns. Texts are
// written as the meta objects give them, unescaped.
class HtmlDocument : public contracts::data::IDocument {
public:
  static std::shared_ptr<HtmlDocument> create();

  // Writes the document to `filename` (replaced); GIO's errors are thrown.
  void produce(const model::meta::MetaDatabase& database, const std::string& filename,
               const contracts::data::Configuration& configuration,
               const contracts::data::ProgressCallback& progress = {}) override;

  // One object section; a view's section reads like a table's.
  void make_table_section(Gio::DataOutputStream& stream, const model::meta::MetaTable& table);
  void make_view_section(Gio::DataOutputStream& stream, const model::meta::MetaView& view);
};

}  // namespace orvandel::vossa::supports::data::documents
