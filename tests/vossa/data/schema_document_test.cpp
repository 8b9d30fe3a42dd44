// The HTML and Markdown schema documents of small hand-made databases.

#include <memory>
#include <string>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "tests/vossa/data/data_test_support.hpp"
#include "vossa/supports/data/documents/html_document.hpp"
#include "vossa/supports/data/documents/markdown_document.hpp"

namespace orvandel::vossa::supports::data::documents::schema_document_test {
namespace {

using contracts::data::Configuration;
using model::meta::MetaDatabase;
using model::meta::MetaTable;
using model::meta::MetaView;

// Schema a: tables t1 (a NOT NULL key and a nullable column) and t2, view v; schema b: table t3.
std::shared_ptr<MetaDatabase> two_schemas() {
  // Table t2, view v and table t3 get no columns, so the tests also show what a section looks like
  // when its column table has a head and no rows.
  auto database = MetaDatabase::create_with_name("db");
  auto a = database->append("a");
  auto t1 = MetaTable::create_with_names("db", "a", "t1");
  t1->set_comment("first");
  // The documents print the raw type, here int(11), and not the type number given to the column.
  auto id = t1->new_column("id", 6);
  id->set_ordinal(1);
  id->set_raw_type("int(11)");
  id->set_length(11);
  id->set_not_null(true);
  id->set_is_primary_key(true);
  // Not-null and primary key stay unset on this column, which is why the expected row reads Yes
  // under Null and has a blank primary key cell.
  auto price = t1->new_column("price", 15);
  price->set_ordinal(2);
  price->set_raw_type("decimal(10,2)");
  price->set_length(10);
  price->set_scale(2);
  price->set_default_value("0.00");
  // The angle brackets check escaping in a cell: Markdown must give in \<euro\> and HTML in
  // &lt;euro&gt;.
  price->set_comment("in <euro>");
  a->get_tables() = {t1, MetaTable::create_with_names("db", "a", "t2")};
  auto v = MetaView::create_with_names("db", "a", "v");
  v->set_comment("a view");
  a->get_views() = {v};
  database->append("b")->get_tables() = {MetaTable::create_with_names("db", "b", "t3")};
  return database;
}

// Writes the document to a scratch file and reads it back, because produce delivers to a path and
// returns no text. The callers share one folder, so each passes its own file name to keep its
// output apart.
template <class Document>
std::string produced(const MetaDatabase& database, const Configuration& configuration, const std::string& name) {
  const std::string file = Glib::build_filename(tests::data::scratch_folder("schema_document"), name);
  Document::create()->produce(database, file, configuration);
  return Glib::file_get_contents(file);
}

// The website is filled in while the organisation is empty, which lets the HTML test show that a
// website alone brings no footer. The brackets in the description must come out escaped in the
// document head.
const Configuration information{"Shop", "1.0", "About <it>", "", "https://example.org"};

// The whole text is compared, so a change to a single space or line break in the Markdown writer
// fails here. The numbering runs on across schemas: a.t1, a.t2 and a.v take 1 to 3, and b.t3 takes
// 4 instead of starting again at 1.
TEST(MarkdownDocument, ListsEveryObjectAndItsColumns) {
  // This head is expected under each object, also under those without columns.
  const std::string section_head =
      "**Columns:**<br/>\n"
      "| No | Name | Type |  Length  | Scale | Null | Primary key | Default | Description |\n"
      "| :--: | :--- | :------: | :----: | :----: | :------: | :--: | :----: | :--: |\n";
  // The Null column is the reverse of the not-null flag: id is NOT NULL and prints No, price
  // prints Yes. A scale that was not set prints 0, while a default that was not set leaves its
  // cell blank.
  EXPECT_EQ(produced<MarkdownDocument>(*two_schemas(), information, "two.md"),
            "# Shop\n\n"
            "**Database name:** db<br/>\n"
            "**Data version:** 1.0<br/>\n"
            "**Description:** About \\<it\\>\n"
            "| No        | Table        | Type        | Description        |\n"
            "| :-----------: | :----------- | :----------- | :----------- |\n"
            "| 1 | [a.t1](#a.t1) | Data table | first |\n"
            "| 2 | [a.t2](#a.t2) | Data table |  |\n"
            "| 3 | [a.v](#a.v) | Data view | a view |\n"
            "| 4 | [b.t3](#b.t3) | Data table |  |\n"
            "\n\n## **Table:** <a id='a.t1'>a.t1</a>\n**Description:** first<br/>\n" +
                section_head +
                "| 1 | id | int(11) | 11 | 0 | No | Yes |  |  |\n"
                "| 2 | price | decimal(10,2) | 10 | 2 | Yes |  | 0.00 | in \\<euro\\> |\n"
                "\n\n## **Table:** <a id='a.t2'>a.t2</a>\n**Description:** <br/>\n" +
                section_head + "\n\n## **Table:** <a id='a.v'>a.v</a>\n**Description:** a view<br/>\n" + section_head +
                "\n\n## **Table:** <a id='b.t3'>b.t3</a>\n**Description:** <br/>\n" + section_head);
}

// Names, comments and cells hold the cell delimiter and markup: each stays in its own cell, as text.
TEST(MarkdownDocument, EscapesWhatMarkdownWouldRead) {
  auto database = MetaDatabase::create_with_name("d|b");
  auto table = MetaTable::create_with_names("d|b", "s", "it's `a|b`");
  table->set_comment("*bold* | [link](x) \\ _u_");
  auto column = table->new_column("c|d", 6);
  column->set_ordinal(1);
  column->set_raw_type("enum('a|b')");
  column->set_default_value("<b>");
  database->append("s")->get_tables() = {table};
  const std::string md = produced<MarkdownDocument>(*database, information, "odd.md");
  // One name is escaped in three ways. The visible label takes backslashes, the link target is
  // percent-encoded (a quote becomes %27, a space %20, a backtick %60, a bar %7C), and the id
  // attribute only turns its quote into &apos;. Once decoded, target and id are the same text,
  // which is what makes the link work.
  for (const char* part : {
           "**Database name:** d\\|b<br/>\n",
           "| 1 | [s.it's \\`a\\|b\\`](#s.it%27s%20%60a%7Cb%60) | Data table | \\*bold\\* \\| \\[link\\](x) \\\\ "
           "\\_u\\_ |\n",
           "<a id='s.it&apos;s `a|b`'>s.it's \\`a\\|b\\`</a>\n",
           "| 1 | c\\|d | enum('a\\|b') | 0 | 0 | Yes |  | \\<b\\> |  |\n",
       })
    EXPECT_NE(md.find(part), std::string::npos) << part << "\n---\n" << md;
}

// Only fragments are looked for, so the middle of the style sheet can change without failing this
// test. A failure prints the fragment and then the whole document.
TEST(HtmlDocument, ListsEveryObjectAndItsColumns) {
  const std::string html = produced<HtmlDocument>(*two_schemas(), information, "two.html");
  for (const char* part : {
           "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">\n"
           "<meta content=\"IE=edge\" http-equiv=\"X-UA-Compatible\">\n<title>Shop</title><style type='text/css'>\n"
           "        body {\n            padding-bottom: 50px\n        }\n\n        body,\n        td {\n",
           "            color: #e33e06\n        }\n    </style></head><body style='text-align:center;'>\n"
           "<div style='width:800px; margin:20px auto; text-align:left;'><a name='index'></a>\n"
           "<h2 style='text-align:center; line-height:50px;'>Shop</h2><div><b>Database: </b>db<br>"
           "<b>Data version: </b>1.0<br/><b>Description: </b>About &lt;it&gt;</div>\n",
           "<tr><td style='text-align:center;'>3</td><td><a href='#a.v'>a.v</a></td><td>Data view</td>"
           "<td>a view</td></tr><tr><td style='text-align:center;'>4</td><td><a href='#b.t3'>b.t3</a></td>"
           "<td>Data table</td><td></td></tr></table><br/><br/><div style='margin-top:30px;'><a id='a.t1'></a>"
           "<a href='#index' style='float:right; margin-top:6px;'>Content</a><h3>Table: a.t1</h3></div>"
           "<div>Description: first</div><div>Columns:</div>",
           "<tr><td style='text-align:center;'>2</td><td>price</td><td>decimal(10,2)</td><td>10</td><td>2</td>"
           "<td>Yes</td><td></td><td>0.00</td><td>in &lt;euro&gt;</td></tr></table>",
           "<a id='a.v'></a><a href='#index' style='float:right; margin-top:6px;'>Content</a>"
           "<h3>Table: a.v</h3></div>",
       })
    EXPECT_NE(html.find(part), std::string::npos) << part << "\n---\n" << html;
  // No organisation, no footer, whatever the website.
  const std::string tail = "</tr></thead></table></div></body></html>";
  // The last object is b.t3, which has no columns, so its column table closes right after the
  // head. The body must end directly behind it.
  EXPECT_EQ(html.substr(html.size() - tail.size()), tail);
  EXPECT_EQ(html.find("<footer>"), std::string::npos);
}

TEST(HtmlDocument, AnEmptyDatabaseKeepsTheFrame) {
  // A copy of the shared configuration with an organisation added, which switches the footer on:
  // the organisation is the link text and the website its target.
  Configuration signed_by = information;
  signed_by.organization = "Orvandel";
  const std::string html = produced<HtmlDocument>(*MetaDatabase::create_with_name("empty"), signed_by, "empty.html");
  const std::string tail =
      "<table cellspacing='1'><thead><tr><td style='width:40px;'>No</td><td>Name</td><td>Type</td>"
      "<td>Description</td></tr></thead></table></div><footer><div><a href=\"https://example.org\">Orvandel</a>"
      "</div></footer></body></html>";
  // The sizes are unsigned, so with a document shorter than the tail the subtraction below would
  // wrap round and substr would throw. The assertion ends the test before that.
  ASSERT_GE(html.size(), tail.size());
  EXPECT_EQ(html.substr(html.size() - tail.size()), tail);
  // The Markdown document gets the same organisation and still ends after the head of the object
  // list: it has no footer.
  EXPECT_EQ(produced<MarkdownDocument>(*MetaDatabase::create_with_name("empty"), signed_by, "empty.md"),
            "# Shop\n\n**Database name:** empty<br/>\n**Data version:** 1.0<br/>\n**Description:** About \\<it\\>\n"
            "| No        | Table        | Type        | Description        |\n"
            "| :-----------: | :----------- | :----------- | :----------- |\n");
}

TEST(SchemaDocument, AFileThatCannotBeWrittenIsAnError) {
  // The subfolder "no" does not exist, and produce is expected to report that rather than create
  // it.
  const std::string file = Glib::build_filename(tests::data::scratch_folder("schema_document"), "no", "such.md");
  EXPECT_THROW(MarkdownDocument::create()->produce(*two_schemas(), file, information), Glib::Error);
  EXPECT_THROW(HtmlDocument::create()->produce(*two_schemas(), file, information), Glib::Error);
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::documents::schema_document_test
