/*
 * Writes a schema document to a file in a fixed order: head, index rows, end of index, one section
 * per object, tail. The text of each piece comes from virtual methods of the derived class; this
 * code decides just the order, the numbering and the stream.
 */
#include "vossa/supports/data/documents/schema_document.hpp"

#include <giomm/file.h>

#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"

namespace orvandel::vossa::supports::data::documents {

void SchemaDocument::make_table_section(Gio::DataOutputStream& stream, const model::meta::MetaTable& table) {
  stream.put_string(section(table, table.get_columns()));
}

void SchemaDocument::make_view_section(Gio::DataOutputStream& stream, const model::meta::MetaView& view) {
  stream.put_string(section(view, view.get_columns()));
}

void SchemaDocument::produce(const model::meta::MetaDatabase& database, const std::string& filename,
                             const contracts::data::Configuration& configuration,
                             const contracts::data::ProgressCallback&) {
  auto stream = Gio::DataOutputStream::create(Gio::File::create_for_path(filename)->replace());
  stream->put_string(head(database, configuration));
  // Both passes share this walk, so index and sections cannot differ in order. Null entries are
  // skipped before the count goes up, which leaves no gaps: a schema with two tables and a view,
  // then one with a single table, gives 1, 2, 3 and 4.
  auto each_object = [&](const std::function<void(int, const model::meta::MetaObject&, bool)>& visit) {
    int number = 0;
    for (const auto& schema : database.get_schemas()) {
      if (!schema) continue;
      for (const auto& table : schema->get_tables())
        if (table) visit(++number, *table, false);
      for (const auto& view : schema->get_views())
        if (view) visit(++number, *view, true);
    }
  };
  each_object([&](int number, const model::meta::MetaObject& object, bool is_view) {
    stream->put_string(index_row(number, object, is_view));
  });
  stream->put_string(index_end());
  each_object([&](int, const model::meta::MetaObject& object, bool is_view) {
    stream->put_string(separator());
    // The downcast is valid because the walk passes true for views and false for tables.
    if (is_view) make_view_section(*stream, static_cast<const model::meta::MetaView&>(object));
    else make_table_section(*stream, static_cast<const model::meta::MetaTable&>(object));
  });
  stream->put_string(tail(configuration));
  // Closing explicitly lets an error from the final flush reach the caller as an exception.
  stream->close();
}

}  // namespace orvandel::vossa::supports::data::documents
