#include "vossa/supports/data/documents/markdown_document.hpp"

#include <vector>

#include <giomm/file.h>
#include <glib/gi18n.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/supports/data/documents/document_text.hpp"

namespace orvandel::vossa::supports::data::documents {

using detail::translate;
using detail::translate_format;

namespace {

void section(Gio::DataOutputStream& stream, const model::meta::MetaObject& object,
             const std::vector<std::shared_ptr<model::meta::MetaColumn>>& columns) {
  const std::string& schema = object.get_schema();
  const std::string& name = object.get_name();
  std::string text = translate_format(N_("## **Table:** <a id='%s.%s'>%s.%s</a>\n"), {schema, name, schema, name});
  text += translate_format(N_("**Description:** %s<br/>\n"), {object.get_comment()});
  text += translate(N_("**Columns:**<br/>\n"));
  text += translate(N_("| No | Name | Type |  Length  | Scale | Null | Primary key | Default | Description |\n"));
  text += "| :--: | :--- | :------: | :----: | :----: | :------: | :--: | :----: | :--: |\n";
  for (const auto& column : columns) {
    if (!column) continue;
    text += "|";
    for (const auto& cell : detail::column_cells(*column)) text += " " + cell + " |";
    text += "\n";
  }
  stream.put_string(text);
}

}  // namespace

std::shared_ptr<MarkdownDocument> MarkdownDocument::create() { return std::make_shared<MarkdownDocument>(); }

void MarkdownDocument::make_table_section(Gio::DataOutputStream& stream, const model::meta::MetaTable& table) {
  section(stream, table, table.get_columns());
}

void MarkdownDocument::make_view_section(Gio::DataOutputStream& stream, const model::meta::MetaView& view) {
  section(stream, view, view.get_columns());
}

void MarkdownDocument::produce(const model::meta::MetaDatabase& database, const std::string& filename,
                               const contracts::data::Configuration& configuration,
                               const contracts::data::ProgressCallback&) {
  auto file = Gio::File::create_for_path(filename);
  auto stream = Gio::DataOutputStream::create(file->replace());

  std::string head = "# " + configuration.title + "\n\n";
  head += translate_format(N_("**Database name:** %s<br/>\n"), {database.get_database()});
  head += translate_format(N_("**Data version:** %s<br/>\n"), {configuration.version});
  head += translate_format(N_("**Description:** %s\n"), {configuration.description});
  head += translate(N_("| No        | Table        | Type        | Description        |\n"));
  head += "| :-----------: | :----------- | :----------- | :----------- |\n";
  stream->put_string(head);

  detail::for_each_object(database, [&](int number, const model::meta::MetaObject& object, bool is_view) {
    const std::string target = object.get_schema() + "." + object.get_name();
    stream->put_string("| " + std::to_string(number) + " | [" + target + "](#" + target + ") | " +
                       (is_view ? translate(N_("Data view")) : translate(N_("Data table"))) + " | " +
                       object.get_comment() + " |\n");
  });

  detail::for_each_object(database, [&](int, const model::meta::MetaObject& object, bool is_view) {
    stream->put_string("\n\n");
    if (is_view) make_view_section(*stream, static_cast<const model::meta::MetaView&>(object));
    else make_table_section(*stream, static_cast<const model::meta::MetaTable&>(object));
  });
  stream->close();
}

}  // namespace orvandel::vossa::supports::data::documents
