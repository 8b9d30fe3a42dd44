#include "vossa/supports/data/documents/markdown_document.hpp"

#include <glib/gi18n.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "vossa/supports/data/documents/document_text.hpp"

namespace orvandel::vossa::supports::data::documents {

using detail::translate;
using detail::translate_format;

std::shared_ptr<MarkdownDocument> MarkdownDocument::create() { return std::make_shared<MarkdownDocument>(); }

std::string MarkdownDocument::head(const model::meta::MetaDatabase& database,
                                   const contracts::data::Configuration& configuration) const {
  std::string text = "# " + configuration.title + "\n\n";
  text += translate_format(N_("**Database name:** %s<br/>\n"), {database.get_database()});
  text += translate_format(N_("**Data version:** %s<br/>\n"), {configuration.version});
  text += translate_format(N_("**Description:** %s\n"), {configuration.description});
  text += translate(N_("| No        | Table        | Type        | Description        |\n"));
  return text + "| :-----------: | :----------- | :----------- | :----------- |\n";
}

std::string MarkdownDocument::index_row(int number, const model::meta::MetaObject& object, bool is_view) const {
  const std::string target = object.get_schema() + "." + object.get_name();
  return "| " + std::to_string(number) + " | [" + target + "](#" + target + ") | " +
         (is_view ? translate(N_("Data view")) : translate(N_("Data table"))) + " | " + object.get_comment() + " |\n";
}

std::string MarkdownDocument::section(const model::meta::MetaObject& object, const Columns& columns) const {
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
  return text;
}

}  // namespace orvandel::vossa::supports::data::documents
