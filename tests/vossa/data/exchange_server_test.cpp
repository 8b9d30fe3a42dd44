// Exports read from the server and imported back through a connection: every value survives CSV,
// TSV, JSON and XML; each import action does what it says, and a row that breaks a constraint is
// logged, skipped and not counted.

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/collation_rows.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/data/data_test_support.hpp"
#include "tests/vossa/data/main_log_capture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/json_extractor.hpp"
#include "vossa/supports/data/extractors/sql_extractor.hpp"
#include "vossa/supports/data/extractors/xml_extractor.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::vossa::supports::data::extractors::exchange_server_test {
namespace {

using model::meta::MetaObject;

class ExchangeServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_connection = database::mysql::MySQLConnection::create();
    m_connection->open(tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    m_folder = tests::data::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    m_main_log = std::make_unique<tests::data::MainLogCapture>();
  }

  void TearDown() override {
    m_main_log.reset();
    ServerTest::TearDown();
  }

  // The target as the import wizard hands it over: the table's columns, each mapped to the source
  // column of its own name.
  std::shared_ptr<model::meta::MetaTable> target(const std::string& table) {
    auto rows = m_connection->execute_as_model("SELECT * FROM `" + table + "` LIMIT 0");
    auto meta = model::meta::MetaTable::create_with_names(database(), database(), table);
    auto keys = m_connection->execute_as_model(
        "SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = DATABASE() AND "
        "TABLE_NAME = '" +
        table + "' AND CONSTRAINT_NAME = 'PRIMARY'");
    for (const auto& column : rows->get_columns()) {
      auto meta_column = meta->new_column(column->get_name(), static_cast<int>(column->get_data_type()));
      meta_column->set_data_text(MetaObject::SOURCE, column->get_name());
      for (guint k = 0; k < keys->get_n_rows(); ++k)
        if (keys->get_text_at(0, k) == column->get_name()) meta_column->set_is_primary_key(true);
    }
    return meta;
  }

  // Imports the file into the table; the count, or -1 after an error.
  std::int64_t import(contracts::data::IImporter& importer, const std::string& table) {
    std::optional<std::int64_t> count;
    bool done = false;
    importer.import_from_file_async(m_connection, target(table), {}, [&](const auto& result) {
      done = true;
      try {
        count = importer.import_from_file_finish(result);
      } catch (const Glib::Error& error) {
        ADD_FAILURE() << error.what();
      }
    });
    EXPECT_TRUE(tests::iterate_until([&] { return done; }, std::chrono::seconds(60)));
    return count.value_or(-1);
  }

  // The lines of the application log since the last call (as markup: "->" reads "-&gt;").
  std::string main_log() { return m_main_log->take(); }

  tests::ServerLog m_log;
  std::shared_ptr<database::mysql::MySQLConnection> m_connection;
  std::string m_folder;
  std::unique_ptr<tests::data::MainLogCapture> m_main_log;
};

TEST_F(ExchangeServer, EveryValueSurvivesTheRoundTrip) {
  sql("CREATE TABLE src (id INT PRIMARY KEY, q VARCHAR(100), t TEXT, n VARCHAR(10) NULL, e VARCHAR(10) NOT NULL, "
      "u VARCHAR(50), d DECIMAL(65,30), b BIGINT UNSIGNED, f DOUBLE, dt DATETIME(6) NULL, dd DATE NULL, "
      "tm TIME NULL, bl BLOB NULL, g GEOMETRY NULL) DEFAULT CHARSET=utf8mb4");
  sql("INSERT INTO src VALUES "
      "(1, 'a \"quoted\", value;|', 'line1\\nline2\\r\\nline3\\tx', NULL, '', 'ünïcödé 😀 中文', "
      "'12345678901234567890123456789012345.123456789012345678901234567890', 18446744073709551615, 0.1, "
      "'2024-02-29 23:59:59.123456', '1000-01-01', '-838:59:59', x'00FF0A0D22275C2C09', POINT(1.5, -2)), "
      "(2, '\\\\N', 'NULL', 'x', '', '', '-0.000000000000000000000000000001', 0, -1.5e300, NULL, NULL, NULL, '', "
      "ST_GeomFromText('POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,3 2,3 3,2 2))')), "
      "(3, ' leading and trailing ', 'back\\\\slash \\'quote\\' <&>', NULL, '', '\"', 0, 1, 0, "
      "'0000-00-00 00:00:00', '0000-00-00', '00:00:00', NULL, NULL), "
      "(4, '', '\"\"', '', 'x', ',', 1, 2, 3, NULL, NULL, NULL, 'text bytes', "
      "ST_GeomFromText('MULTILINESTRING((1 1,2 2),(3 3,4 4))'))");
  const std::string checksum = sql("CHECKSUM TABLE src");
  auto rows = m_connection->execute_as_model("SELECT * FROM src");

  struct Format {
    const char* name;
    std::shared_ptr<StreamExtractor> extractor;
    contracts::data::OptionMap options;
  };
  const Format formats[] = {
      {"csv", DsvExtractor::create("csv"), {}},
      {"tsv", DsvExtractor::create("csv"), {{"DELIMITER_COLUMN", "\t"}, {"DELIMITER_ROWNEW", "\r\n"}}},
      {"json", JsonExtractor::create("json"), {}},
      {"xml", XmlExtractor::create("xml"), {}},
  };
  for (const auto& format : formats) {
    std::string file = Glib::build_filename(m_folder, std::string("src.") + format.name);
    format.extractor->get_options() = format.options;
    ASSERT_EQ(format.extractor->export_to_file(*rows, file), 4) << format.name;
    sql("DROP TABLE IF EXISTS dst; CREATE TABLE dst LIKE src");
    format.extractor->get_options()["FILENAME"] = file;
    format.extractor->get_options()["ACTION"] = "append";
    EXPECT_EQ(import(*format.extractor, "dst"), 4) << format.name;
    std::string copied = sql("CHECKSUM TABLE dst");
    EXPECT_EQ(copied.substr(copied.find('\t')), checksum.substr(checksum.find('\t'))) << format.name;
    EXPECT_EQ(sql("SELECT COUNT(*) FROM src s JOIN dst d ON s.id = d.id AND s.q <=> d.q AND s.t <=> d.t AND "
                  "s.n <=> d.n AND s.e <=> d.e AND s.u <=> d.u AND s.d <=> d.d AND s.b <=> d.b AND s.f <=> d.f AND "
                  "s.dt <=> d.dt AND s.dd <=> d.dd AND s.tm <=> d.tm AND s.bl <=> d.bl AND s.g <=> d.g"),
              "4\n")
        << format.name;
  }
}

TEST_F(ExchangeServer, EachActionDoesWhatItSaysAndSkipsRowsThatBreakAConstraint) {
  sql("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL, qty INT NULL); "
      "CREATE TABLE orders (id INT PRIMARY KEY, item_id INT, FOREIGN KEY (item_id) REFERENCES items (id)); "
      "INSERT INTO items VALUES (1, 'pen', 10), (2, 'ink', 5), (3, 'pad', 1); INSERT INTO orders VALUES (1, 2)");
  const struct {
    const char* action;
    const char* text;
    std::int64_t imported;
    int failed_row;
    const char* table;
  } steps[] = {
      // The second row repeats a key.
      {"append", "id,name,qty\n4,cup,2\n1,dup,1\n5,mug,\n", 2, 2, "1 pen 10|2 ink 5|3 pad 1|4 cup 2|5 mug NULL"},
      // The second row sets a NOT NULL column to NULL; the third matches no row.
      {"update", "id,name,qty\n1,pen2,11\n2,,6\n9,none,0\n", 2, 2, "1 pen2 11|2 ink 5|3 pad 1|4 cup 2|5 mug NULL"},
      // An unchanged row is found, not inserted again; the last row cannot be inserted.
      {"merge", "id,name,qty\n3,pad,1\n1,pen3,12\n6,new,3\n7,,1\n", 3, 4,
       "1 pen3 12|2 ink 5|3 pad 1|4 cup 2|5 mug NULL|6 new 3"},
      // Item 2 is still ordered.
      {"delete", "id,name,qty\n6,new,3\n2,ink,5\n", 1, 2, "1 pen3 12|2 ink 5|3 pad 1|4 cup 2|5 mug NULL"},
      // A replaced row takes the new values; the last row cannot be written.
      {"replace", "id,name,qty\n1,pen4,13\n8,eight,8\n3,,1\n", 2, 3,
       "1 pen4 13|2 ink 5|3 pad 1|4 cup 2|5 mug NULL|8 eight 8"},
  };
  for (const auto& step : steps) {
    main_log();
    std::string file = Glib::build_filename(m_folder, std::string(step.action) + ".csv");
    Glib::file_set_contents(file, step.text);
    auto extractor = DsvExtractor::create("csv");
    extractor->get_options() = {{"FILENAME", file}, {"ACTION", step.action}};
    EXPECT_EQ(import(*extractor, "items"), step.imported) << step.action;
    std::string rows = sql("SELECT CONCAT_WS(' ', id, name, IFNULL(qty, 'NULL')) FROM items ORDER BY id");
    for (char& c : rows)
      if (c == '\n') c = '|';
    EXPECT_EQ(rows, std::string(step.table) + "|") << step.action;
    std::string log = main_log();
    EXPECT_NE(log.find("create row failed:" + std::to_string(step.failed_row) + " -&gt; "), std::string::npos)
        << step.action << "\n"
        << log;
    EXPECT_EQ(log.find("create row failed:", log.find("create row failed:") + 1), std::string::npos) << log;
  }
}

// A table without a key: each deleted row of the file is found by its bytes, not by a row its
// collation holds equal; a row the table does not hold deletes nothing and is logged.
TEST_F(ExchangeServer, AKeylessDeleteFindsEachRowByItsBytes) {
  namespace collation_rows = tests::collation_rows;
  sql(collation_rows::create("nokey") + "; " + collation_rows::insert("nokey", collation_rows::rows()));
  std::string file = Glib::build_filename(m_folder, "delete.csv");
  Glib::file_set_contents(file,
                          "k,label,l1,b,bl\nA,p,\xc3\xbc,0x0100,0xFF\n\"x \",q,\xc3\xbc,0x0100,0xFF\n"
                          "\xc3\xa9,r,\xc3\xbc,0x0100,0xFF\nL,s,AB,0x0200,0x00\nL,s,Ab,0x0200,0x00\n");
  auto extractor = DsvExtractor::create("csv");
  extractor->get_options() = {{"FILENAME", file}, {"ACTION", "delete"}};
  main_log();
  import(*extractor, "nokey");
  auto expected = collation_rows::rows();
  for (std::size_t r : {7u, 5u, 3u, 1u}) expected.erase(expected.begin() + static_cast<long>(r));
  EXPECT_EQ(collation_rows::lines(sql(collation_rows::shown("nokey"))), collation_rows::lines(expected));
  const std::string log = main_log();
  EXPECT_NE(log.find("create row warning:5 -&gt; no row of the table holds these values"), std::string::npos) << log;
}

TEST_F(ExchangeServer, ImportsWithoutBackslashEscapesWriteLiteralsTheSessionReadsBack) {
  // A key cut short at a backslash-escaped quote leaves "OR 1=1": every row would match.
  sql("CREATE TABLE items (k VARCHAR(40) PRIMARY KEY, v VARCHAR(40)); "
      "INSERT INTO items VALUES ('a', 'old'), ('b', 'old'), (''' OR 1=1 #', 'old')");
  m_connection->execute_no_query("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
  const struct {
    const char* action;
    const char* text;
    const char* table;
  } steps[] = {
      {"append", "k,v\nit's \\ here,a'b\\c\\\n", "' OR 1=1 #=old|a=old|b=old|it's \\ here=a'b\\c\\"},
      {"update", "k,v\n' OR 1=1 #,new\n", "' OR 1=1 #=new|a=old|b=old|it's \\ here=a'b\\c\\"},
      {"delete", "k,v\n' OR 1=1 #,new\nit's \\ here,x\n", "a=old|b=old"},
  };
  for (const auto& step : steps) {
    std::string file = Glib::build_filename(m_folder, std::string(step.action) + ".csv");
    Glib::file_set_contents(file, step.text);
    auto extractor = DsvExtractor::create("csv");
    extractor->get_options() = {{"FILENAME", file}, {"ACTION", step.action}};
    import(*extractor, "items");
    EXPECT_EQ(
        m_connection->execute_as_scalar("SELECT GROUP_CONCAT(CONCAT(k, '=', v) ORDER BY k SEPARATOR '|') FROM items")
            ->to_string(),
        step.table)
        << step.action << "\n"
        << main_log();
  }
}

// A keyless table whose rows come in pairs its collation holds equal ('a'/'A', 'x'/'x '): the SQL
// export's statements, run by the client on a copy, touch the rows they were made from and no other.
TEST_F(ExchangeServer, SqlExportFindsRowsWithoutAKeyByTheirBytes) {
  namespace collation_rows = orvandel::tests::collation_rows;
  const auto original = collation_rows::rows();
  sql(collation_rows::create("t") + "; " + collation_rows::insert("t", original));
  auto export_text = [&](const std::string& query, const char* action) {
    auto rows = m_connection->execute_as_model(query);
    auto meta = model::meta::MetaTable::create_with_names(database(), database(), "c");
    for (const auto& column : rows->get_columns())
      meta->new_column(column->get_name(), static_cast<int>(column->get_data_type()));
    auto extractor = SqlExtractor::create();
    extractor->initialize(m_connection, meta);
    extractor->get_options() = {{"SCHEMA", database()}, {"TABLENAME", "c"}, {"ACTION", action}};
    std::string text;
    EXPECT_EQ(extractor->export_to_text(*rows, text), static_cast<std::int64_t>(rows->get_n_rows())) << action;
    return text;
  };
  auto run_on_copy = [&](const std::string& statements) {
    sql("DROP TABLE IF EXISTS c; CREATE TABLE c LIKE t; INSERT INTO c SELECT * FROM t");
    auto run = tests::run_client(account(), database(), statements);
    EXPECT_TRUE(run.ok) << run.error << "\n" << statements;
    return collation_rows::lines(sql(collation_rows::shown("c")));
  };
  // Each row rewritten with what it holds leaves the table as it was.
  const std::string update = export_text("SELECT * FROM t", "update");
  EXPECT_NE(update.find("LIMIT 1;"), std::string::npos) << update;
  EXPECT_EQ(run_on_copy(update), collation_rows::lines(original));
  // The second row of each pair, which `=` finds the first of.
  const std::string seconds = "SELECT * FROM t WHERE HEX(k) IN ('41', '7820', 'C3A9') OR HEX(l1) = '4142'";
  auto kept = original;
  for (std::size_t r : {7u, 5u, 3u, 1u}) kept.erase(kept.begin() + static_cast<long>(r));
  EXPECT_EQ(run_on_copy(export_text(seconds, "delete")), collation_rows::lines(kept));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM t WHERE " + export_text(seconds, "where")), "4\n");
}

TEST_F(ExchangeServer, AnImportWhoseConnectionIsLostFails) {
  sql("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20))");
  std::string file = Glib::build_filename(m_folder, "items.csv");
  Glib::file_set_contents(file, "id,name\n1,a\n2,b\n");
  auto extractor = DsvExtractor::create("csv");
  extractor->get_options() = {{"FILENAME", file}, {"ACTION", "append"}};
  auto table = target("items");
  // The server ends the session: every row would fail, and the import must not read as a success.
  sql("KILL CONNECTION " + m_connection->execute_as_scalar("SELECT CONNECTION_ID()")->to_string());
  std::string error;
  bool done = false;
  extractor->import_from_file_async(m_connection, table, {}, [&](const auto& result) {
    done = true;
    try {
      extractor->import_from_file_finish(result);
    } catch (const Glib::Error& e) {
      error = e.what();
    }
  });
  ASSERT_TRUE(tests::iterate_until([&] { return done; }, std::chrono::seconds(60)));
  EXPECT_NE(error.find("after 0 rows"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::exchange_server_test
