// A FLOAT(M,D) at the top of its range holds a float past its M and D (FLOAT(10,2) stores 99999999.99
// as 100000000): every path that writes it keeps to the column's M and D, so a strict session takes
// what each wrote and stores the same floats. The paths: data sync (its run and its script),
// transfer, the SQL export and copy as SQL.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "interface/datagrid/row_copier.hpp"
#include "interface/storages/Export/process_page.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/supports/data/extractors/sql_insert_extractor.hpp"
#include "vossa/transform/transfer.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace orvandel::interface::storages::float_range_server_test {
namespace {

using vossa::transform::TransformOptions;

const char* const CREATE =
    "CREATE TABLE f (id INT PRIMARY KEY, a FLOAT(8,4), b FLOAT(9,5), c FLOAT(10,6), d FLOAT(10,2) UNSIGNED, "
    "e FLOAT(11,5) UNSIGNED, g FLOAT(12,0), p FLOAT)";
// Each column's largest value (and smallest where signed), and some plain ones.
const char* const ROWS =
    "INSERT INTO f VALUES (1, 9999.9999, 9999.99999, 9999.999999, 99999999.99, 999999.99999, 999999999999, "
    "3.4028234e38), (2, -9999.9999, -9999.99999, -9999.999999, 0, 0, -999999999999, -1e-45), "
    "(3, 0.1, 1.5, NULL, 12.5, 0.00001, 1, 0.1)";
const char* const EXACT = "SELECT id, a + 0e0, b + 0e0, c + 0e0, d + 0e0, e + 0e0, g + 0e0, p + 0e0 FROM f ORDER BY id";
const char* const STRICT = "SET SESSION sql_mode = 'STRICT_ALL_TABLES';\n";

class FloatRangeServer : public tests::TransformServerTest {
protected:
  void SetUp() override {
    TransformServerTest::SetUp();
    if (HasFatalFailure()) return;
    sql(std::string(CREATE) + "; " + ROWS);
    m_source = sql(EXACT);
  }
  // A fresh target table, empty or with rows of its own.
  void fresh_target(const std::string& rows = {}) {
    sql_in(target(), "DROP TABLE IF EXISTS f; " + std::string(CREATE) + (rows.empty() ? "" : "; " + rows));
  }
  // Runs SQL in the target in a strict session, as the `mariadb` client loads it.
  void load_strict(const std::string& statements, const std::string& what) {
    auto result = tests::run_client(account(), target(), STRICT + statements);
    EXPECT_TRUE(result.ok) << what << "\n" << result.error;
    EXPECT_EQ(sql_in(target(), EXACT), m_source) << what;
  }
  std::shared_ptr<vossa::transform::UserdataSynchronizer> sync() {
    auto synchronizer = vossa::transform::UserdataSynchronizer::create(std::make_shared<TransformOptions>(
        TransformOptions{{"OPTION|SOURCE|DATABASE", database()}, {"OPTION|TARGET|DATABASE", target()}}));
    synchronizer->set_server_source(source_connection());
    synchronizer->set_server_target(target_connection());
    synchronizer->initialize();
    return synchronizer;
  }

  std::string m_source;
};

TEST_F(FloatRangeServer, DataSyncWritesEachFloatWithinItsColumn) {
  // Into an empty table, and over rows that differ (updates) or are missing (inserts).
  for (const std::string rows : {"", "INSERT INTO f VALUES (1, 0, 0, 0, 0, 0, 0, 0), (3, 1, 1, 1, 1, 1, 1, 1)"}) {
    SCOPED_TRACE(rows.empty() ? "empty target" : "target with rows");
    fresh_target(rows);
    auto progress = run(*sync());
    EXPECT_EQ(progress->error, 0u) << lines(*progress);
    EXPECT_EQ(sql_in(target(), EXACT), m_source);
    // The script of the same differences, loaded in a strict session.
    fresh_target(rows);
    std::string script;
    for (const auto& statement : sync()->generate()) script += statement + ";\n";
    load_strict(script, "the script");
  }
}

TEST_F(FloatRangeServer, TransferKeepsTheDeclaredDigitsAndTheValues) {
  auto transfer = vossa::transform::Transfer::create(std::make_shared<TransformOptions>(TransformOptions{
      {"OPTION|SOURCE|DATABASE", database()},
      {"OPTION|RESULT|DROP_OBJECT", "true"},
      {"SCHEMA|" + database() + "|MODE", "true"},
      {"SCHEMA|" + database() + "|NAME", target()},
      {"TABLE|f|MODE", "false"},
  }));
  transfer->set_server_source(source_connection());
  transfer->set_server_target(target_connection());
  transfer->initialize();
  auto progress = run(*transfer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(sql_in(target(), EXACT), m_source);
  const std::string types =
      "SELECT GROUP_CONCAT(COLUMN_TYPE ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'f'";
  EXPECT_EQ(sql_in(target(), types), sql(types));
}

TEST_F(FloatRangeServer, TheSqlExportAndCopyAsSqlLoadInAStrictSession) {
  // Exported as the export wizard does.
  auto meta = model::meta::MetaTable::create_with_names(database(), database(), "f");
  source_connection()->adapter()->fill_meta_object(*meta, false, false);
  std::vector<std::string> rounded;
  std::map<std::string, vossa::supports::database::ExactRead::Declared> declared;
  const std::string list = export_::ProcessPage::column_list(*source_connection()->builder(), nullptr, meta.get(), true,
                                                             &rounded, &declared);
  auto exporter = vossa::supports::data::extractors::SqlInsertExtractor::create();
  exporter->get_options()["TABLENAME"] = "f";
  tests::TempFolder folder("float-range");
  const std::string file = folder.file("f.sql");
  auto reader = source_connection()->execute_reader(
      source_connection()->statement()->show_content(database(), database(), "f", list, "", "", 0, 0));
  ASSERT_EQ(exporter->export_reader_to_file(*reader, file, {}, rounded, declared), 3);
  fresh_target();
  load_strict("source " + file + "\n", "the export");

  // Copied from the rows as the table's content page reads them: each FLOAT exactly.
  std::map<std::string, std::string> exact;
  std::string columns;
  for (const auto& column : meta->get_columns()) {
    const bool is_float = vossa::supports::database::ExactRead::is_rounded(*column);
    if (is_float) exact[column->get_name()] = column->get_name();
    columns += (columns.empty() ? "" : ", ") + vossa::supports::database::ExactRead::item(column->get_name(), is_float);
  }
  auto rows = vossa::supports::database::ExactRead::restore(
      *source_connection()->execute_as_model("SELECT " + columns + " FROM f ORDER BY id"), exact, database(), "f",
      meta.get());
  datagrid::CopySource source;
  for (const auto& column : rows->get_columns())
    source.fields.push_back({column->get_name(), column->get_data_type(), column->get_name() == "id", false,
                             column->get_data_size(), column->get_scale()});
  for (guint r = 0; r < rows->get_n_rows(); ++r) {
    datagrid::CopySource::Item item;
    for (std::size_t c = 0; c < rows->get_n_columns(); ++c) item.values.push_back(rows->get_row(r)->get_value_at(c));
    source.items.push_back(std::move(item));
  }
  fresh_target();
  load_strict(datagrid::RowCopier::as_sql(source, *source_connection()->builder(), target(), "f",
                                          vossa::contracts::database::SqlAction::INSERT),
              "copy as SQL");
}

}  // namespace
}  // namespace orvandel::interface::storages::float_range_server_test
