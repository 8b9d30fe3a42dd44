/*
 * Builds the pieces of an HTML page that describes a database: head with index table, index rows,
 * one section per object, and tail. The pieces are fragments that rely on each other, since
 * elements opened in one are closed in a later one, so they must be written in the order
 * SchemaDocument::produce() uses. Metadata and configuration texts pass through html() before they
 * join the markup, while translated texts go in unescaped because many carry tags themselves.
 */
#include "vossa/supports/data/documents/html_document.hpp"

#include <glib/gi18n.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "vossa/supports/data/documents/document_text.hpp"

namespace orvandel::vossa::supports::data::documents {

using detail::translate;

namespace {

// Names, comments and defaults come from the server and the user: shown as text, never read as tags.
std::string html(const std::string& text) {
  // Both kinds of quotes are escaped too, which the attributes below need: some are delimited by
  // single quotes and some by double quotes. The returned buffer belongs to the caller, so it is
  // copied and then freed.
  gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = escaped;
  g_free(escaped);
  return out;
}

const char* const style_rules =
    "<style type='text/css'>\n"
    "        body {\n"
    "            padding-bottom: 50px\n"
    "        }\n"
    "\n"
    "        body,\n"
    "        td {\n"
    "            font-family: verdana, fantasy;\n"
    "            font-size: 12px;\n"
    "            line-height: 150%\n"
    "        }\n"
    "\n"
    "        table {\n"
    "            width: 100%;\n"
    "            background-color: #ccc;\n"
    "            margin: 5px 0\n"
    "        }\n"
    "\n"
    "        td {\n"
    "            background-color: #fff;\n"
    "            padding: 3px 3px 3px 10px\n"
    "        }\n"
    "\n"
    "        thead td {\n"
    "            text-align: center;\n"
    "            font-weight: bold;\n"
    "            background-color: #eee\n"
    "        }\n"
    "\n"
    "        a:link,\n"
    "        a:visited,\n"
    "        a:active {\n"
    "            color: #015fb6;\n"
    "            text-decoration: none\n"
    "        }\n"
    "\n"
    "        a:hover {\n"
    "            color: #e33e06\n"
    "        }\n"
    "    </style>";

}  // namespace

std::shared_ptr<HtmlDocument> HtmlDocument::create() { return std::make_shared<HtmlDocument>(); }

// Leaves three elements open on purpose: the index table, closed by index_end(), and the 800px
// wrapper and the body, closed by tail().
std::string HtmlDocument::head(const model::meta::MetaDatabase& database,
                               const contracts::data::Configuration& configuration) const {
  std::string text = "<!DOCTYPE html><html lang=\"en\"><head>";
  text += "<meta charset=\"utf-8\">\n<meta content=\"IE=edge\" http-equiv=\"X-UA-Compatible\">\n";
  text += "<title>" + html(configuration.title) + "</title>";
  text += style_rules;
  text += "</head><body style='text-align:center;'>\n";
  // The anchor named index is the target of the "Content" link in each section.
  text += "<div style='width:800px; margin:20px auto; text-align:left;'><a name='index'></a>\n";
  text += "<h2 style='text-align:center; line-height:50px;'>" + html(configuration.title) + "</h2>";
  // The div opened by this text is closed by the description text two lines down, so the three
  // lines belong together and a translation must keep their tags.
  text += detail::translate_format(N_("<div><b>Database: </b>%s<br>"), {html(database.get_database())});
  text += detail::translate_format(N_("<b>Data version: </b>%s<br/>"), {html(configuration.version)});
  text += detail::translate_format(N_("<b>Description: </b>%s</div>\n"), {html(configuration.description)});
  text += "<table cellspacing='1'><thead><tr><td style='width:40px;'>";
  // Starts inside the cell opened on the line before, which carries the width of the number
  // column, and closes the last cell itself. The translated text therefore has to begin with cell
  // content and end with a closing td.
  text += translate(N_("No</td><td>Name</td><td>Type</td><td>Description</td>"));
  return text + "</tr></thead>";
}

// For number 3, schema "public" and table "orders" the row shows 3 and a link to "#public.orders".
std::string HtmlDocument::index_row(int number, const model::meta::MetaObject& object, bool is_view) const {
  // section() builds its anchor id from the same expression. If one changes without the other, the
  // index links lead nowhere.
  const std::string target = html(object.get_schema() + "." + object.get_name());
  return "<tr><td style='text-align:center;'>" + std::to_string(number) + "</td><td><a href='#" + target + "'>" +
         target + "</a></td><td>" + (is_view ? translate(N_("Data view")) : translate(N_("Data table"))) + "</td><td>" +
         html(object.get_comment()) + "</td></tr>";
}

std::string HtmlDocument::section(const model::meta::MetaObject& object, const Columns& columns) const {
  std::string text =
      "<div style='margin-top:30px;'><a id='" + html(object.get_schema() + "." + object.get_name()) + "'></a>";
  text += "<a href='#index' style='float:right; margin-top:6px;'>" + translate(N_("Content")) + "</a>";
  // The closing div at the end of this text ends the one opened with the anchor above. Schema and
  // name are escaped first, as translate_format() inserts them unchanged.
  text +=
      detail::translate_format(N_("<h3>Table: %s.%s</h3></div>"), {html(object.get_schema()), html(object.get_name())});
  text += detail::translate_format(N_("<div>Description: %s</div>"), {html(object.get_comment())});
  text += translate(N_("<div>Columns:</div>"));
  text += "<table cellspacing='1'><thead><tr><td style='width:40px;'>";
  // Nine headings, one for each cell of column_cells(), in the same order; as in the index, the
  // first cell is already open.
  text +=
      translate(N_("No</td><td>Name</td><td>Type</td><td> Length </td><td>Scale</td><td>Null</td>"
                   "<td>Primary key</td><td>Default</td><td>Description</td>"));
  text += "</tr></thead>";
  for (const auto& column : columns) {
    // A null entry is left out and gives no empty row.
    if (!column) continue;
    const auto cells = detail::column_cells(*column);
    // The ordinal is handled apart from the loop because its cell is centred; the loop then writes
    // cells 1 to 8. Escaping happens here, since column_cells() returns plain text.
    text += "<tr><td style='text-align:center;'>" + html(cells[0]) + "</td>";
    for (std::size_t i = 1; i < cells.size(); ++i) text += "<td>" + html(cells[i]) + "</td>";
    text += "</tr>";
  }
  return text + "</table>";
}

// The first closing div ends the wrapper opened in head(). The footer depends on the organization
// alone: a website without an organization is not shown.
std::string HtmlDocument::tail(const contracts::data::Configuration& configuration) const {
  std::string text = "</div>";
  if (!configuration.organization.empty())
    text += "<footer><div><a href=\"" + html(configuration.website) + "\">" + html(configuration.organization) +
            "</a></div></footer>";
  return text + "</body></html>";
}

}  // namespace orvandel::vossa::supports::data::documents
