/*
 * Builds the pieces of a Markdown document that describes a database: title block, index table,
 * and a section with a column table for each object. One name needs different escaping depending
 * on where it lands: md() for visible text, attribute() for an HTML id and fragment() for a link
 * target. The table rows depend on their line breaks, so each row ends with exactly one newline
 * and nothing may come between them.
 */
#include "vossa/supports/data/documents/markdown_document.hpp"

#include <glib.h>
#include <glib/gi18n.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "vossa/supports/data/documents/document_text.hpp"
#include "vossa/supports/data/extractors/markdown_extractor.hpp"

namespace orvandel::vossa::supports::data::documents {

using detail::translate;
using detail::translate_format;
using extractors::MarkdownExtractor;

namespace {

// Names and comments come from the server and the user: shown as text, never read as markup or as
// the table's cell delimiter.
std::string md(const std::string& text) { return MarkdownExtractor::escaped(text); }

// An anchor's id inside a quoted HTML attribute.
std::string attribute(const std::string& text) {
  // Escapes single quotes as well, which matters because section() puts the id between single
  // quotes.
  gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = escaped;
  g_free(escaped);
  return out;
}

// The link to an anchor: reserved characters and white space would end the link.
std::string fragment(const std::string& text) {
  // "sales.order items" becomes "sales.order%20items". TRUE leaves valid UTF-8 letters as they
  // are, so names outside ASCII stay readable in the link.
  gchar* escaped = g_uri_escape_string(text.c_str(), ".", TRUE);
  std::string out = escaped;
  g_free(escaped);
  return out;
}

}  // namespace

std::shared_ptr<MarkdownDocument> MarkdownDocument::create() { return std::make_shared<MarkdownDocument>(); }

std::string MarkdownDocument::head(const model::meta::MetaDatabase& database,
                                   const contracts::data::Configuration& configuration) const {
  std::string text = "# " + md(configuration.title) + "\n\n";
  text += translate_format(N_("**Database name:** %s<br/>\n"), {md(database.get_database())});
  text += translate_format(N_("**Data version:** %s<br/>\n"), {md(configuration.version)});
  text += translate_format(N_("**Description:** %s\n"), {md(configuration.description)});
  text += translate(N_("| No        | Table        | Type        | Description        |\n"));
  // The delimiter row must directly follow the heading row and have as many cells, four here. It
  // is pure syntax, so it stays out of the translated text. index_row() continues the table on the
  // next line.
  return text + "| :-----------: | :----------- | :----------- | :----------- |\n";
}

std::string MarkdownDocument::index_row(int number, const model::meta::MetaObject& object, bool is_view) const {
  // Kept unescaped, because the link text and the link target each need their own escaping of the
  // same name.
  const std::string target = object.get_schema() + "." + object.get_name();
  return "| " + std::to_string(number) + " | [" + md(target) + "](#" + fragment(target) + ") | " +
         (is_view ? translate(N_("Data view")) : translate(N_("Data table"))) + " | " + md(object.get_comment()) +
         " |\n";
}

std::string MarkdownDocument::section(const model::meta::MetaObject& object, const Columns& columns) const {
  const std::string& schema = object.get_schema();
  const std::string& name = object.get_name();
  // The arguments fill the "%s" places in order: the first pair forms the id, the second the
  // visible heading. The id must stay schema, dot, name, as that is what the index link decodes
  // to.
  std::string text = translate_format(N_("## **Table:** <a id='%s.%s'>%s.%s</a>\n"),
                                      {attribute(schema), attribute(name), md(schema), md(name)});
  text += translate_format(N_("**Description:** %s<br/>\n"), {md(object.get_comment())});
  text += translate(N_("**Columns:**<br/>\n"));
  text += translate(N_("| No | Name | Type |  Length  | Scale | Null | Primary key | Default | Description |\n"));
  // Nine delimiter cells, to match the headings above and the nine strings of column_cells().
  text += "| :--: | :--- | :------: | :----: | :----: | :------: | :--: | :----: | :--: |\n";
  for (const auto& column : columns) {
    if (!column) continue;
    text += "|";
    // An empty cell still gets its closing bar, so the cells after it keep their columns.
    for (const auto& cell : detail::column_cells(*column)) text += " " + md(cell) + " |";
    text += "\n";
  }
  return text;
}

}  // namespace orvandel::vossa::supports::data::documents
