#include "vossa/supports/data/documents/html_document.hpp"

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

namespace {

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

void section(Gio::DataOutputStream& stream, const model::meta::MetaObject& object,
             const std::vector<std::shared_ptr<model::meta::MetaColumn>>& columns) {
  const std::string target = object.get_schema() + "." + object.get_name();
  std::string text = "<div style='margin-top:30px;'><a id='" + target + "'></a>";
  text += "<a href='#index' style='float:right; margin-top:6px;'>" + translate(N_("Content")) + "</a>";
  text += detail::translate_format(N_("<h3>Table: %s.%s</h3></div>"), {object.get_schema(), object.get_name()});
  text += detail::translate_format(N_("<div>Description: %s</div>"), {object.get_comment()});
  text += translate(N_("<div>Columns:</div>"));
  text += "<table cellspacing='1'><thead><tr><td style='width:40px;'>";
  text += translate(N_("No</td><td>Name</td><td>Type</td><td> Length </td><td>Scale</td><td>Null</td>"
                       "<td>Primary key</td><td>Default</td><td>Description</td>"));
  text += "</tr></thead>";
  for (const auto& column : columns) {
    if (!column) continue;
    const auto cells = detail::column_cells(*column);
    text += "<tr><td style='text-align:center;'>" + cells[0] + "</td>";
    for (std::size_t i = 1; i < cells.size(); ++i) text += "<td>" + cells[i] + "</td>";
    text += "</tr>";
  }
  text += "</table>";
  stream.put_string(text);
}

}  // namespace

std::shared_ptr<HtmlDocument> HtmlDocument::create() { return std::make_shared<HtmlDocument>(); }

void HtmlDocument::make_table_section(Gio::DataOutputStream& stream, const model::meta::MetaTable& table) {
  section(stream, table, table.get_columns());
}

void HtmlDocument::make_view_section(Gio::DataOutputStream& stream, const model::meta::MetaView& view) {
  section(stream, view, view.get_columns());
}

void HtmlDocument::produce(const model::meta::MetaDatabase& database, const std::string& filename,
                           const contracts::data::Configuration& configuration,
                           const contracts::data::ProgressCallback&) {
  auto file = Gio::File::create_for_path(filename);
  auto stream = Gio::DataOutputStream::create(file->replace());

  std::string head = "<!DOCTYPE html><html lang=\"en\"><head>";
  head += "<meta charset=\"utf-8\">\n<meta content=\"IE=edge\" http-equiv=\"X-UA-Compatible\">\n";
  head += "<title>" + configuration.title + "</title>";
  head += style_rules;
  head += "</head><body style='text-align:center;'>\n";
  head += "<div style='width:800px; margin:20px auto; text-align:left;'><a name='index'></a>\n";
  head += "<h2 style='text-align:center; line-height:50px;'>" + configuration.title + "</h2>";
  head += detail::translate_format(N_("<div><b>Database: </b>%s<br>"), {database.get_database()});
  head += detail::translate_format(N_("<b>Data version: </b>%s<br/>"), {configuration.version});
  head += detail::translate_format(N_("<b>Description: </b>%s</div>\n"), {configuration.description});
  head += "<table cellspacing='1'><thead><tr><td style='width:40px;'>";
  head += translate(N_("No</td><td>Name</td><td>Type</td><td>Description</td>"));
  head += "</tr></thead>";
  stream->put_string(head);

  detail::for_each_object(database, [&](int number, const model::meta::MetaObject& object, bool is_view) {
    const std::string target = object.get_schema() + "." + object.get_name();
    stream->put_string("<tr><td style='text-align:center;'>" + std::to_string(number) + "</td><td><a href='#" +
                       target + "'>" + target + "</a></td><td>" +
                       (is_view ? translate(N_("Data view")) : translate(N_("Data table"))) + "</td><td>" +
                       object.get_comment() + "</td></tr>");
  });
  stream->put_string("</table>");

  detail::for_each_object(database, [&](int, const model::meta::MetaObject& object, bool is_view) {
    stream->put_string("<br/><br/>");
    if (is_view) make_view_section(*stream, static_cast<const model::meta::MetaView&>(object));
    else make_table_section(*stream, static_cast<const model::meta::MetaTable&>(object));
  });

  std::string tail = "</div>";
  if (!configuration.organization.empty())
    tail += "<footer><div><a href=\"" + configuration.website + "\">" + configuration.organization +
            "</a></div></footer>";
  tail += "</body></html>";
  stream->put_string(tail);
  stream->close();
}

}  // namespace orvandel::vossa::supports::data::documents
