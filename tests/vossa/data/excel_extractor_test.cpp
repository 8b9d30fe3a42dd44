// Spreadsheets are refused out loud: an export that writes nothing or an import that reads nothing
// must never pass for a success.

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_table.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/data/data_test_support.hpp"
#include "vossa/supports/data/extractors/excel_extractor.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::vossa::supports::data::extractors::excel_extractor_test {
namespace {

// Checks that the spreadsheet extractor refuses each way in and out: export to file and text, load
// from file and text, and the asynchronous import. The export to a file and the import must fail
// with the not-supported code; for the other calls any Glib error will do. The same extractor
// serves all steps, and the file must stay absent until the export has been checked, because the
// load step then creates it.
TEST(ExcelExtractor, RefusesEveryExportAndImport) {
  auto excel = ExcelExtractor::create("xlsx");
  auto rows = tests::data::make_model({{"id", model::data::DataType::INT}}, {{"1"}, {"2"}});
  const std::string file = Glib::build_filename(tests::data::scratch_folder("excel"), "rows.xlsx");
  auto not_supported = [](const Glib::Error& error) { return error.matches(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED); };

  try {
    excel->export_to_file(*rows, file);
    ADD_FAILURE() << "the export reported a success";
  } catch (const Glib::Error& error) {
    EXPECT_TRUE(not_supported(error)) << error.what();
  }
  // A refused export must not leave an empty or partial file behind.
  EXPECT_FALSE(Glib::file_test(file, Glib::FileTest::EXISTS));
  std::string text = "kept";
  EXPECT_THROW(excel->export_to_text(*rows, text), Glib::Error);
  EXPECT_EQ(text, "kept");

  // With the file in place, the load cannot fail merely because it is missing.
  Glib::file_set_contents(file, "PK");
  excel->get_options()["FILENAME"] = file;
  EXPECT_THROW(excel->load_from_file(10), Glib::Error);
  EXPECT_THROW(excel->load_from_text("PK"), Glib::Error);
  std::shared_ptr<foundation::AsyncResult<std::int64_t>> imported;
  // The connection is created but never opened, so the refusal has to come without a server.
  excel->import_from_file_async(database::mysql::MySQLConnection::create(),
                                model::meta::MetaTable::create_with_names("db", "db", "t"), {},
                                [&](const auto& result) { imported = result; });
  // The callback only stores the result. The assertion stops the test here if it never arrives, so
  // finish is not called with a null pointer.
  ASSERT_TRUE(tests::iterate_until([&] { return imported != nullptr; }));
  try {
    excel->import_from_file_finish(imported);
    ADD_FAILURE() << "the import reported a success";
  } catch (const Glib::Error& error) {
    EXPECT_TRUE(not_supported(error)) << error.what();
  }
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::excel_extractor_test
