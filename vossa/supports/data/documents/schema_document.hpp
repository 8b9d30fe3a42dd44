#pragma once

#include <memory>
#include <string>
#include <vector>

#include <giomm/dataoutputstream.h>

#include "vossa/contracts/data/idocument.hpp"

namespace orvandel::model::meta {
class MetaColumn;
class MetaObject;
class MetaTable;
class MetaView;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::supports::data::documents {

// What the schema documents share: a head with the document information, an index of every table
// and view (numbered from 1 across the schemas, each schema's tables before its views), then one
// section per object in the same order, each after a separator, and a tail. Texts are written as the
// meta objects give them, unescaped; a view's section reads like a table's.
class SchemaDocument : public contracts::data::IDocument {
public:
  // Writes the document to `filename` (replaced); GIO's errors are thrown.
  void produce(const model::meta::MetaDatabase& database, const std::string& filename,
               const contracts::data::Configuration& configuration,
               const contracts::data::ProgressCallback& progress = {}) override;

  void make_table_section(Gio::DataOutputStream& stream, const model::meta::MetaTable& table);
  void make_view_section(Gio::DataOutputStream& stream, const model::meta::MetaView& view);

protected:
  using Columns = std::vector<std::shared_ptr<model::meta::MetaColumn>>;

  // The head and the start of the index.
  virtual std::string head(const model::meta::MetaDatabase& database,
                           const contracts::data::Configuration& configuration) const = 0;
  virtual std::string index_row(int number, const model::meta::MetaObject& object, bool is_view) const = 0;
  // What closes the index.
  virtual std::string index_end() const = 0;
  virtual std::string separator() const = 0;
  virtual std::string section(const model::meta::MetaObject& object, const Columns& columns) const = 0;
  virtual std::string tail(const contracts::data::Configuration& configuration) const = 0;
};

}  // namespace orvandel::vossa::supports::data::documents
