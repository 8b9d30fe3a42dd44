// The schema documents of the shop sample database, as the server describes it, against golden files.

#include <memory>
#include <string>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "tests/vossa/data/data_test_support.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/supports/data/documents/html_document.hpp"
#include "vossa/supports/data/documents/markdown_document.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/transform/schema_retarget.hpp"

namespace orvandel::vossa::supports::data::documents::schema_document_server_test {
namespace {

// The golden files hold one fixed schema name while the test's database name can differ between
// runs, so the name has to be replaced before a document is produced.
class SchemaDocumentServer : public tests::ServerTest {
protected:
  // The shop database as loaded from the server, named "shop" whatever the test's database is called.
  std::shared_ptr<model::meta::MetaDatabase> shop() {
    load_shop();
    auto connection = database::mysql::MySQLConnection::create();
    connection->open(tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    auto loaded = model::meta::MetaDatabase::create_with_name(database());
    // The adapter reads the catalogue through this connection, so the fill must finish before the
    // close. Everything after the close works on the objects already in memory.
    connection->adapter()->fill_meta_object(*loaded, true, true);
    connection->close();
    // The move looks for the name the objects were loaded under, so it runs before the database
    // and its schemas take the new one.
    transform::SchemaRetarget::move(*loaded, database(), "shop");
    loaded->set_name("shop");
    for (const auto& schema : loaded->get_schemas()) schema->set_name("shop");
    return loaded;
  }

  tests::ServerLog m_log;
};

TEST_F(SchemaDocumentServer, ShopDocumentsMatchTheirGoldenFiles) {
  auto database = shop();
  // The organisation is set here because the HTML document writes its footer only when there is
  // one.
  const contracts::data::Configuration information{"Shop", "2.1", "The sample shop", "Orvandel", "https://example.org"};
  const std::string folder = tests::data::scratch_folder("schema_document_shop");
  const std::string html = Glib::build_filename(folder, "schema_shop.html");
  const std::string markdown = Glib::build_filename(folder, "schema_shop.md");
  // Both documents come from the same load, so when just one comparison fails, the cause lies in
  // that document's writer or golden file rather than in the catalogue read.
  HtmlDocument::create()->produce(*database, html, information);
  MarkdownDocument::create()->produce(*database, markdown, information);
  EXPECT_EQ(Glib::file_get_contents(html), tests::data::golden("schema_shop.html"));
  EXPECT_EQ(Glib::file_get_contents(markdown), tests::data::golden("schema_shop.md"));
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::documents::schema_document_server_test
