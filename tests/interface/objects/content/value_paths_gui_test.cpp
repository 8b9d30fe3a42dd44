// Every kind of value through every path that writes it back into a table: a table browser's save
// (with and without a key), copy as SQL, each export format and its import, a dump, data
// synchronisation and transfer. The stored values come back byte for byte, and a row without a key is found exactly.
#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/spawn.h>

#include <gtkmm/multiselection.h>

#include "interface/datagrid/row_copier.hpp"
#include "interface/mixin/exploration.hpp"
#include "interface/storages/Export/process_page.hpp"
#include "marnel/data/value_spatial.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "tests/interface/objects/content/content_test_support.hpp"
#include "tests/vossa/data/data_test_support.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/json_extractor.hpp"
#include "vossa/supports/data/extractors/sql_insert_extractor.hpp"
#include "vossa/supports/data/extractors/xml_extractor.hpp"
#include "vossa/transform/transfer.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace orvandel::interface::objects::value_paths_gui_test {
namespace {

using orvandel::model::data::RowModel;
using orvandel::model::data::TableModel;
using vossa::contracts::database::SqlAction;
namespace extractors = vossa::supports::data::extractors;

// One column per kind of value. The first value is in every row; each other value is in a row of
// its own that differs from the first row there only, so a condition that also matches a neighbour
// of the value finds the wrong row.
struct Kind {
  const char* name;
  const char* type;
  const char* shown;                // what shows the stored value exactly, "%s" the column
  std::vector<std::string> values;  // SQL expressions
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> list = {
      {"i8", "TINYINT", "%s", {"-128", "127", "NULL"}},
      {"u64", "BIGINT UNSIGNED", "%s", {"18446744073709551615", "0", "NULL"}},
      {"i64", "BIGINT", "%s", {"-9223372036854775808", "9223372036854775807", "NULL"}},
      {"dec",
       "DECIMAL(65,30)",
       "%s",
       {"-99999999999999999999999999999999999.999999999999999999999999999999", "0.000000000000000000000000000001",
        "NULL"}},
      // Both read as 123457 in the server's text of a FLOAT.
      {"f", "FLOAT", "%s + 0e0", {"123456.789", "123456.78", "1.401298464324817e-45", "NULL"}},
      // The largest FLOATs, whose shortest texts lie past what a strict session takes.
      {"fx", "FLOAT", "%s + 0e0", {"3.4028234663852886e38", "-3.4028234663852886e38", "NULL"}},
      {"f12", "FLOAT(12,0)", "%s + 0e0", {"999999995904", "-999999995904", "NULL"}},
      {"d", "DOUBLE", "%s", {"0.1e0 + 0.2e0", "-1.7976931348623157e308", "NULL"}},
      {"dt", "DATETIME(6)", "%s", {"'2024-02-29 23:59:59.999999'", "'0000-00-00 00:00:00'", "NULL"}},
      {"ts", "TIMESTAMP(3) NULL", "%s", {"'2024-06-15 12:00:00.123'", "'2038-01-19 03:14:07.999'", "NULL"}},
      {"tm", "TIME(6)", "%s", {"'-838:59:59'", "'00:00:00.000001'", "NULL"}},
      {"yr", "YEAR", "%s", {"1901", "2155", "NULL"}},
      {"dd", "DATE", "%s", {"'9999-12-31'", "'1000-01-01'", "NULL"}},
      {"l1", "VARCHAR(20) CHARACTER SET latin1", "HEX(%s)", {"'café ''q'' \\\\'", "''", "NULL"}},
      {"u8", "VARCHAR(40) CHARACTER SET utf8mb4", "HEX(%s)", {"'ünï 😀 \"q\"'", "'x\\ty\\nz'", "NULL"}},
      {"bin", "VARBINARY(8)", "HEX(%s)", {"X'00FF27'", "X''", "NULL"}},
      {"bl", "BLOB", "HEX(%s)", {"X'0001020304FF5C'", "'text bytes'", "NULL"}},
      {"b1", "BIT(1)", "HEX(%s)", {"b'0'", "b'1'", "NULL"}},
      {"b64", "BIT(64)", "HEX(%s)", {"b'1'", "18446744073709551615", "NULL"}},
      {"en", "ENUM('a''b','c d')", "%s", {"'a''b'", "'c d'", "NULL"}},
      {"st", "SET('x''y','z')", "%s", {"'x''y,z'", "''", "NULL"}},
      {"js", "JSON", "HEX(%s)", {"'{\"a\": \"it''s\"}'", "'[1, 2.5, null]'", "NULL"}},
      // The same point in two reference systems.
      {"geo", "GEOMETRY", "HEX(%s)", {"ST_GeomFromText('POINT(1 2)', 4326)", "ST_GeomFromText('POINT(1 2)')", "NULL"}},
      {"poly",
       "POLYGON",
       "HEX(%s)",
       {"ST_GeomFromText('POLYGON((0 0,10 0,10 10,0 0))', 3857)", "ST_GeomFromText('POLYGON((0 0,0.1 0,0.1 0.2,0 0))')",
        "NULL"}},
      {"ip", "INET6", "%s", {"'::ffff:1.2.3.4'", "'fe80::1'", "NULL"}},
      {"uid",
       "UUID",
       "%s",
       {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "'00000000-0000-0000-0000-000000000001'", "NULL"}},
  };
  return list;
}

// The rows: the first, then one per other value of each kind.
std::vector<std::vector<std::string>> row_values() {
  std::vector<std::string> first;
  for (const auto& kind : kinds()) first.push_back(kind.values[0]);
  std::vector<std::vector<std::string>> rows{first};
  for (std::size_t k = 0; k < kinds().size(); ++k)
    for (std::size_t j = 1; j < kinds()[k].values.size(); ++j) {
      rows.push_back(first);
      rows.back()[k] = kinds()[k].values[j];
    }
  return rows;
}

// The row whose kind `k` holds the kind's second value.
std::size_t second_of(std::size_t k) {
  std::size_t row = 1;
  for (std::size_t i = 0; i < k; ++i) row += kinds()[i].values.size() - 1;
  return row;
}

std::string replace(std::string text, const std::string& what, const std::string& by) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
  return text;
}

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> result;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, '\t');) result.push_back(cell);
  return result;
}

std::string joined(const std::vector<std::string>& cells) {
  std::string line;
  for (const auto& cell : cells) line += (line.empty() ? "" : "\t") + cell;
  return line;
}

// The statements of a text, one per line.
std::vector<std::string> statements(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) result.push_back(line);
  return result;
}

class ValuePathsTest : public tests::ContentPageTest {
protected:
  void SetUp() override {
    tests::ContentPageTest::SetUp();
    if (HasFatalFailure()) return;
    m_target = database() + "_t";
    sql("DROP DATABASE IF EXISTS `" + m_target + "`; CREATE DATABASE `" + m_target + "` CHARACTER SET utf8mb4");
    m_target_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_target_connection->open(tests::test_profile(account(), m_target, "gui-test"), nullptr);
    for (bool keyed : {true, false}) sql(create_table(name(keyed), keyed) + "; " + insert_rows(name(keyed), keyed));
  }
  void TearDown() override {
    if (m_target_connection) m_target_connection->close();
    if (!m_target.empty()) sql("DROP DATABASE IF EXISTS `" + m_target + "`");
    tests::ContentPageTest::TearDown();
  }

  static std::string name(bool keyed) { return keyed ? "keyed" : "keyless"; }
  // Where a kind's column is among a table's columns.
  static std::size_t at(bool keyed, std::size_t k) { return (keyed ? 1 : 0) + k; }
  static std::size_t w_at(bool keyed) { return at(keyed, kinds().size()); }

  static std::string create_table(const std::string& table, bool keyed) {
    std::string sql = "CREATE TABLE `" + table + "` (" + (keyed ? "id INT PRIMARY KEY, " : "");
    for (const auto& kind : kinds()) sql += std::string("`") + kind.name + "` " + kind.type + ", ";
    return sql + "w INT) DEFAULT CHARSET=utf8mb4";
  }
  static std::string insert_rows(const std::string& table, bool keyed) {
    std::string sql = "INSERT INTO `" + table + "` VALUES ";
    const auto rows = row_values();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      sql += r ? ", (" : "(";
      if (keyed) sql += std::to_string(r) + ", ";
      for (const auto& value : rows[r]) sql += value + ", ";
      sql += "1)";
    }
    return sql;
  }

  // Runs SQL in `db` through the command-line client.
  std::string query(const std::string& db, const std::string& statements) {
    auto result = tests::run_client(account(), db, statements);
    EXPECT_TRUE(result.ok) << statements << "\n" << result.error;
    return result.output;
  }
  // The rows of a table, each value shown exactly (tab-separated, NULL as NULL), sorted.
  std::vector<std::string> rows(const std::string& db, const std::string& table, bool keyed) {
    std::string select = keyed ? "SELECT id, " : "SELECT ";
    for (const auto& kind : kinds()) select += replace(kind.shown, "%s", std::string("`") + kind.name + "`") + ", ";
    std::vector<std::string> lines = ServerGuiTest::lines(query(db, select + "w FROM `" + table + "`"));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  std::vector<std::string> source_rows(bool keyed) { return rows(database(), name(keyed), keyed); }
  // The line of the first row of the table.
  std::string first_row(bool keyed) {
    auto lines = source_rows(true);
    auto first = std::find_if(lines.begin(), lines.end(), [](const auto& line) { return line.rfind("0\t", 0) == 0; });
    return keyed ? *first : first->substr(2);
  }

  // A copy of a table, in this database or the target, with or without its rows.
  void copy_table(const std::string& db, const std::string& copy, bool keyed, bool with_rows) {
    query(db, "DROP TABLE IF EXISTS `" + copy + "`; CREATE TABLE `" + copy + "` LIKE `" + database() + "`.`" +
                  name(keyed) + "`" +
                  (with_rows ? "; INSERT INTO `" + copy + "` SELECT * FROM `" + database() + "`.`" + name(keyed) + "`"
                             : std::string()));
  }

  // A browser whose edits wait for the save (leaving a row does not save it).
  ContentView& open(const std::string& table) {
    auto& page = tests::ContentPageTest::open(table);
    page.get_datagrid()->set_submit_mode("cache");
    return page;
  }

  // Runs each statement on the target; each must change one row, but for an exported file's head
  // and foot, which set the session up and back.
  void run_each(const std::string& text, const std::string& what) {
    for (const auto& statement : statements(text)) {
      try {
        const auto changed = m_target_connection->execute_no_query(statement);
        if (statement.rfind("SET ", 0) != 0) {
          EXPECT_EQ(changed, 1) << what << ": " << statement;
        }
      } catch (const Glib::Error& error) {
        ADD_FAILURE() << what << ": " << statement << "\n" << error.what();
      }
    }
  }

  // Imports a file into the target's table as the import wizard does, every column mapped to the
  // source column of its name; the rows imported, nothing when the import failed.
  std::optional<std::int64_t> import_file(extractors::BaseExtractor& exporter, const std::string& file,
                                          const std::string& table, const std::string& what) {
    auto target = orvandel::model::meta::MetaTable::create_with_names(m_target, m_target, table);
    m_target_connection->adapter()->fill_meta_object(*target, false, false);
    for (const auto& column : target->get_columns())
      column->set_data_text(orvandel::model::meta::MetaObject::SOURCE, column->get_name());
    auto* importer = dynamic_cast<vossa::contracts::data::IImporter*>(&exporter);
    EXPECT_NE(importer, nullptr) << what;
    if (!importer) return std::nullopt;
    exporter.get_options()["FILENAME"] = file;
    exporter.get_options()["ACTION"] = "append";
    std::optional<std::int64_t> imported;
    bool done = false;
    importer->import_from_file_async(m_target_connection, target, {}, [&](const auto& result) {
      try {
        imported = importer->import_from_file_finish(result);
      } catch (const Glib::Error& error) {
        ADD_FAILURE() << what << ": " << error.what();
      }
      done = true;
    });
    EXPECT_TRUE(tests::iterate_until([&] { return done; }, std::chrono::seconds(60))) << what;
    return imported;
  }

  std::shared_ptr<vossa::contracts::ThreadProgress> run(vossa::transform::ITransform& engine) {
    auto progress = vossa::contracts::ThreadProgress::create();
    engine.set_progress(progress);
    engine.handle();
    return progress;
  }
  static std::string messages(const vossa::contracts::ThreadProgress& progress) {
    std::string text;
    for (const auto& line : progress.messages) text += line + "\n";
    return text;
  }

  std::string m_target;
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_target_connection;
};

TEST_F(ValuePathsTest, ATableBrowserSavesWhatItShowsAndFindsTheRowShown) {
  for (bool keyed : {true, false}) {
    const std::string table = name(keyed);
    // From the keyless table on, the session's mode reads quotes and backslashes otherwise.
    if (!keyed)
      m_connection->execute_no_query(
          "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES,ANSI_QUOTES,PIPES_AS_CONCAT')");
    const auto source = source_rows(keyed);

    // Another column changed in every row: each row is found once, and keeps its values.
    copy_table(database(), "updated", keyed, true);
    {
      auto& page = open("updated");
      auto& grid = *page.get_datagrid();
      for (guint r = 0; r < page.get_model()->get_n_rows(); ++r)
        edit(grid, page.get_model()->get_row(r), w_at(keyed), "2");
      EXPECT_EQ(save(page), "") << table;
    }
    auto expected = source;
    for (auto& line : expected) line = line.substr(0, line.rfind('\t')) + "\t2";
    EXPECT_EQ(rows(database(), "updated", keyed), expected) << table;

    // Every row but the first deleted: each delete finds the row shown, not a neighbour.
    copy_table(database(), "deleted", keyed, true);
    {
      auto& page = open("deleted");
      auto& grid = *page.get_datagrid();
      for (int r = static_cast<int>(page.get_model()->get_n_rows()) - 1; r > 0; --r) grid.delete_row(r);
      EXPECT_EQ(save(page), "") << table;
    }
    EXPECT_EQ(rows(database(), "deleted", keyed), std::vector<std::string>{first_row(keyed)}) << table;
  }

  // Each value typed as the grid shows it, into the row that had the kind's other value: they swap. A
  // geometry's text leaves its SRID out (typed without one it keeps the cell's): typed with it.
  copy_table(database(), "typed", true, true);
  {
    auto& page = open("typed");
    auto& grid = *page.get_datagrid();
    auto first = page.get_model()->get_row(0);
    auto typed = [](const orvandel::model::data::ValuePtr& value) {
      auto* spatial = dynamic_cast<const orvandel::model::data::ValueSpatial*>(value.get());
      if (!spatial || spatial->get_is_null()) return value->to_string();
      return "SRID=" + std::to_string(spatial->get_srid().value_or(0)) + ";" + value->to_string();
    };
    for (std::size_t k = 0; k < kinds().size(); ++k) {
      auto second = page.get_model()->get_row(static_cast<guint>(second_of(k)));
      const std::string a = typed(first->get_value_at(at(true, k)));
      const std::string b = typed(second->get_value_at(at(true, k)));
      edit(grid, first, at(true, k), b);
      edit(grid, second, at(true, k), a);
    }
    EXPECT_EQ(save(page), "");
  }
  std::map<std::string, std::vector<std::string>> by_id;
  for (const auto& line : source_rows(true)) by_id[cells(line)[0]] = cells(line);
  for (std::size_t k = 0; k < kinds().size(); ++k)
    std::swap(by_id["0"][at(true, k)], by_id[std::to_string(second_of(k))][at(true, k)]);
  std::vector<std::string> swapped;
  for (const auto& [id, row] : by_id) swapped.push_back(joined(row));
  std::sort(swapped.begin(), swapped.end());
  EXPECT_EQ(rows(database(), "typed", true), swapped);
}

TEST_F(ValuePathsTest, RowsCopiedAsSqlRunAsCopied) {
  for (bool keyed : {true, false}) {
    const std::string table = name(keyed);
    auto& page = open(table);
    auto& grid = *page.get_datagrid();
    const auto n = page.get_model()->get_n_rows();
    auto copy = [&](SqlAction action) {
      return datagrid::RowCopier::as_sql(grid.copy_source(true), *m_connection->builder(), m_target, table, action);
    };

    grid.get_selector().select_all();
    copy_table(m_target, table, keyed, false);
    run_each(copy(SqlAction::INSERT), table + " INSERT");
    EXPECT_EQ(rows(m_target, table, keyed), source_rows(keyed)) << table;

    if (keyed) {
      // Every value written back over another by its key.
      std::string blank = "UPDATE `" + table + "` SET w = 0";
      for (const auto& kind : kinds()) blank += std::string(", `") + kind.name + "` = NULL";
      query(m_target, blank);
      run_each(copy(SqlAction::UPDATE), table + " UPDATE");
      EXPECT_EQ(rows(m_target, table, keyed), source_rows(keyed)) << table;
    }

    // Every row but the first deleted by what it holds.
    copy_table(m_target, table, keyed, true);
    grid.get_selector().select_range(1, n - 1, true);
    run_each(copy(SqlAction::DELETE), table + " DELETE");
    EXPECT_EQ(rows(m_target, table, keyed), std::vector<std::string>{first_row(keyed)}) << table;
  }
}

TEST_F(ValuePathsTest, EachExportImportsBackWhatItRead) {
  struct Format {
    const char* name;
    std::shared_ptr<extractors::BaseExtractor> (*make)();
  };
  const Format formats[] = {
      {"csv", [] { return std::shared_ptr<extractors::BaseExtractor>(extractors::DsvExtractor::create("csv")); }},
      {"tsv", [] { return std::shared_ptr<extractors::BaseExtractor>(extractors::DsvExtractor::create("tsv")); }},
      {"json", [] { return std::shared_ptr<extractors::BaseExtractor>(extractors::JsonExtractor::create("json")); }},
      {"xml", [] { return std::shared_ptr<extractors::BaseExtractor>(extractors::XmlExtractor::create("xml")); }},
      {"sql", [] { return std::shared_ptr<extractors::BaseExtractor>(extractors::SqlInsertExtractor::create()); }},
  };
  const std::string folder = tests::data::scratch_folder("exports");
  for (bool keyed : {true, false}) {
    const std::string table = name(keyed);
    for (const auto& format : formats) {
      const std::string what = table + " " + format.name;
      const bool sql_format = std::string(format.name) == "sql";
      // Read and written as the export wizard does.
      auto meta = orvandel::model::meta::MetaTable::create_with_names(database(), database(), table);
      m_connection->adapter()->fill_meta_object(*meta, false, false);
      std::vector<std::string> rounded;
      std::map<std::string, vossa::supports::database::ExactRead::Declared> declared;
      const std::string list = storages::export_::ProcessPage::column_list(*m_connection->builder(), nullptr,
                                                                           meta.get(), sql_format, &rounded, &declared);
      auto exporter = format.make();
      exporter->get_options()["TABLENAME"] = table;
      const std::string file = Glib::build_filename(folder, table + "." + format.name);
      auto reader = m_connection->execute_reader(
          m_connection->statement()->show_content(database(), database(), table, list, "", "", 0, 0));
      ASSERT_EQ(exporter->export_reader_to_file(*reader, file, {}, rounded, declared),
                static_cast<std::int64_t>(row_values().size()))
          << what;

      if (sql_format) {
        copy_table(m_target, table, keyed, false);
        run_each(Glib::file_get_contents(file), what);
        EXPECT_EQ(rows(m_target, table, keyed), source_rows(keyed)) << what;
        continue;
      }
      // Imported as the import wizard does, every column mapped to the source column of its name:
      // by LOAD DATA, and by INSERTs inside a transaction of the user's, where no load may run.
      for (bool load : {true, false}) {
        const std::string how = what + (load ? " load" : " insert");
        copy_table(m_target, table, keyed, false);
        if (!load) m_target_connection->execute_no_query("START TRANSACTION");
        const auto imported = import_file(*exporter, file, table, how);
        if (!load) m_target_connection->execute_no_query("COMMIT");
        EXPECT_EQ(imported, static_cast<std::int64_t>(row_values().size())) << how;
        EXPECT_EQ(rows(m_target, table, keyed), source_rows(keyed)) << how;
      }
    }
  }
}

// Files for other readers: a CSV read by Python's csv module gives each number as typed (a FLOAT
// with its own digits, not those of the DOUBLE that holds it), and an SQL export and a dump loaded
// by the `mariadb` client store the same values.
TEST_F(ValuePathsTest, FilesForOtherReadersHoldNumbersAsTyped) {
  const std::string create =
      "CREATE TABLE typed (id INT PRIMARY KEY, f41 FLOAT(4,1), f FLOAT, d DOUBLE, dc DECIMAL(65,30), y YEAR, "
      "t TIME(3), u BIGINT UNSIGNED, i TINYINT)";
  sql(create +
      "; INSERT INTO typed VALUES (1, 5.3, 0.1, 0.1, -1.000000000000000000000000000001, 2024, "
      "'-838:59:58.999', 18446744073709551615, -128), (2, -99.9, 123456.789, 1e300, 0, 1901, '00:00:00.5', "
      "0, 127), (3, NULL, 1.4e-45, -0.30000000000000004, NULL, NULL, NULL, NULL, NULL)");
  const std::vector<std::string> typed = {
      "1|5.3|0.1|0.1|-1.000000000000000000000000000001|2024|-838:59:58.999|18446744073709551615|-128",
      "2|-99.9|123456.79|1e300|0.000000000000000000000000000000|1901|00:00:00.500|0|127",
      "3||1e-45|-0.30000000000000004|||||"};
  const std::string exact = "SELECT id, f41 + 0e0, f + 0e0, d, dc, y, t, u, i FROM typed ORDER BY id";
  const auto stored = query(database(), exact);
  auto meta = orvandel::model::meta::MetaTable::create_with_names(database(), database(), "typed");
  m_connection->adapter()->fill_meta_object(*meta, false, false);
  const std::string folder = tests::data::scratch_folder("typed");
  // Written as the export wizard writes it.
  auto write = [&](extractors::BaseExtractor& exporter, const std::string& file, bool sql_format) {
    std::vector<std::string> rounded;
    std::map<std::string, vossa::supports::database::ExactRead::Declared> declared;
    const std::string list = storages::export_::ProcessPage::column_list(*m_connection->builder(), nullptr, meta.get(),
                                                                         sql_format, &rounded, &declared);
    exporter.get_options()["TABLENAME"] = "typed";
    auto reader = m_connection->execute_reader(
        m_connection->statement()->show_content(database(), database(), "typed", list, "", "", 0, 0));
    ASSERT_EQ(exporter.export_reader_to_file(*reader, file, {}, rounded, declared), 3) << file;
  };

  const std::string csv = Glib::build_filename(folder, "typed.csv");
  write(*extractors::DsvExtractor::create("csv"), csv, false);
  std::vector<std::string> argv = {"python3", "-c",
                                   "import csv, sys\n"
                                   "for row in list(csv.reader(open(sys.argv[1], newline='')))[1:]:\n"
                                   "    print('|'.join(row))\n",
                                   csv};
  std::string out, err;
  int status = 0;
  Glib::spawn_sync("", argv, Glib::SpawnFlags::SEARCH_PATH, {}, &out, &err, &status);
  ASSERT_EQ(status, 0) << err;
  EXPECT_EQ(ServerGuiTest::lines(out), typed);

  const std::string sql_file = Glib::build_filename(folder, "typed.sql");
  write(*extractors::SqlInsertExtractor::create(), sql_file, true);
  const std::string dump =
      mixin::Exploration(m_connection)
          .object_dump_to_text(orvandel::model::meta::DbObject::TABLE, database(), database(), "typed", true);
  for (const auto& [what, text] :
       {std::pair<std::string, std::string>{"sql export", Glib::file_get_contents(sql_file)}, {"dump", dump}}) {
    EXPECT_NE(text.find("5.3,"), std::string::npos) << what << "\n" << text;
    EXPECT_EQ(text.find("5.300000190734863"), std::string::npos) << what;
    EXPECT_EQ(text.find("0.10000000149011612"), std::string::npos) << what;
    query(m_target, "DROP TABLE IF EXISTS typed; " + (what == "dump" ? text : create + "; " + text));
    EXPECT_EQ(query(m_target, exact), stored) << what;
  }
}

// A CSV export read by the mariadb client the way its manual loads such files: a BIT from its decimal
// text through CAST(@b AS UNSIGNED), a geometry through ST_GeomFromText(@g), with or without the SRID
// written beside it. Every shape arrives (none silently NULL), and the program's own import of the
// same file keeps the SRIDs.
TEST_F(ValuePathsTest, ACsvExportLoadsInTheClientAsMeant) {
  query(database(),
        "CREATE TABLE shapes (id INT PRIMARY KEY, b8 BIT(8), b1 BIT(1), b64 BIT(64), g GEOMETRY, p POINT NULL); "
        "INSERT INTO shapes VALUES "
        "(1, 10, 1, 18446744073709551615, ST_GeomFromText('POINT(1 2)', 4326), ST_GeomFromText('POINT(3 4)', 3857)),"
        "(2, 64, 0, 0, ST_GeomFromText('LINESTRING(0 0,1 1)', 4326), NULL),"
        "(3, 0, 0, 1, ST_GeomFromText('POLYGON((0 0,1 0,1 1,0 0))', 4294967295), NULL),"
        "(4, 255, 1, 2, ST_GeomFromText('MULTIPOINT(1 1,2 2)'), NULL),"
        "(5, 1, 0, 3, ST_GeomFromText('MULTILINESTRING((0 0,1 1),(2 2,3 3))', 4326), NULL),"
        "(6, 2, 0, 4, ST_GeomFromText('MULTIPOLYGON(((0 0,1 0,1 1,0 0)))', 4326), NULL),"
        "(7, 3, 0, 5, ST_GeomFromText('GEOMETRYCOLLECTION(POINT(1 1),LINESTRING(0 0,1 1))', 4326), NULL),"
        "(8, 4, 0, 6, ST_GeomFromText('GEOMETRYCOLLECTION EMPTY', 4326), NULL)");
  auto meta = orvandel::model::meta::MetaTable::create_with_names(database(), database(), "shapes");
  m_connection->adapter()->fill_meta_object(*meta, false, false);
  const std::string file = Glib::build_filename(tests::data::scratch_folder("client"), "shapes.csv");
  auto exporter = extractors::DsvExtractor::create("csv");
  auto reader = m_connection->execute_reader(m_connection->statement()->show_content(
      database(), database(), "shapes",
      storages::export_::ProcessPage::column_list(*m_connection->builder(), nullptr, meta.get(), false), "", "", 0, 0));
  ASSERT_EQ(exporter->export_reader_to_file(*reader, file), 8);

  const std::string values = "SELECT id, b8 + 0, b1 + 0, b64 + 0, ST_AsText(g), ST_AsText(p) FROM shapes ORDER BY id";
  const std::string srids = "SELECT id, ST_SRID(g), ST_SRID(p) FROM shapes ORDER BY id";
  const std::string load = "LOAD DATA LOCAL INFILE " + vossa::helpers::DatabaseHelper::quote_string(file) +
                           " INTO TABLE shapes FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' IGNORE 1 LINES ";
  const std::string bits = "b8 = CAST(@b8 AS UNSIGNED), b1 = CAST(@b1 AS UNSIGNED), b64 = CAST(@b64 AS UNSIGNED)";
  struct Way {
    const char* name;
    std::string statement;
    bool keeps_srid;
  } ways[] = {
      {"plain",
       load + "(id, @b8, @b1, @b64, @g, @p) SET " + bits + ", g = ST_GeomFromText(@g), p = ST_GeomFromText(@p)", false},
      {"with its SRID",
       load + "(id, @b8, @b1, @b64, @g, @p, @gs, @ps) SET " + bits +
           ", g = ST_GeomFromText(@g, @gs), p = ST_GeomFromText(@p, @ps)",
       true},
  };
  for (const auto& way : ways) {
    query(m_target, "DROP TABLE IF EXISTS shapes; CREATE TABLE shapes LIKE `" + database() + "`.shapes");
    auto result = tests::run_client(account(), m_target, way.statement, {"--local-infile=1"});
    ASSERT_TRUE(result.ok) << way.name << "\n" << result.error;
    EXPECT_EQ(query(m_target, values), query(database(), values)) << way.name;
    if (way.keeps_srid) {
      EXPECT_EQ(query(m_target, srids), query(database(), srids)) << way.name;
    }
  }

  // The program's own import of the same file.
  query(m_target, "DROP TABLE IF EXISTS shapes; CREATE TABLE shapes LIKE `" + database() + "`.shapes");
  const auto imported = import_file(*exporter, file, "shapes", "shapes");
  EXPECT_EQ(imported, 8);
  EXPECT_EQ(query(m_target, values), query(database(), values));
  EXPECT_EQ(query(m_target, srids), query(database(), srids));
}

TEST_F(ValuePathsTest, ADumpLoadsBackWhatItRead) {
  mixin::Exploration exploration(m_connection);
  for (bool keyed : {true, false}) {
    const std::string table = name(keyed);
    const std::string text =
        exploration.object_dump_to_text(orvandel::model::meta::DbObject::TABLE, database(), database(), table, true);
    query(m_target, "DROP TABLE IF EXISTS `" + table + "`; " + text);
    EXPECT_EQ(rows(m_target, table, keyed), source_rows(keyed)) << table;
  }
}

TEST_F(ValuePathsTest, SynchronisationAndTransferWriteValuesAsStored) {
  using vossa::transform::TransformOptions;
  // The target: every value of the keyed table gone, a row too many and one missing; the keyless
  // table's rows half there.
  for (bool keyed : {true, false}) copy_table(m_target, name(keyed), keyed, true);
  std::string blank = "UPDATE keyed SET w = 0";
  for (const auto& kind : kinds()) blank += std::string(", `") + kind.name + "` = NULL";
  query(m_target, blank +
                      "; DELETE FROM keyed WHERE id = 3; INSERT INTO keyed (id, w) VALUES (1000, 7);"
                      "DELETE FROM keyless LIMIT 20; INSERT INTO keyless (w) VALUES (7)");
  auto engine = [&] {
    auto synchronizer = vossa::transform::UserdataSynchronizer::create(std::make_shared<TransformOptions>(
        TransformOptions{{"OPTION|SOURCE|DATABASE", database()}, {"OPTION|TARGET|DATABASE", m_target}}));
    synchronizer->set_server_source(m_connection);
    synchronizer->set_server_target(m_target_connection);
    synchronizer->initialize();
    return synchronizer;
  };
  auto synchronizer = engine();
  auto progress = run(*synchronizer);
  EXPECT_EQ(progress->error, 0u) << messages(*progress);
  for (bool keyed : {true, false}) EXPECT_EQ(rows(m_target, name(keyed), keyed), source_rows(keyed)) << name(keyed);
  // Level now: a second run finds nothing to write.
  EXPECT_EQ(engine()->generate(), std::vector<std::string>{});

  query(m_target, "DROP TABLE keyed, keyless");
  auto transfer = vossa::transform::Transfer::create(std::make_shared<TransformOptions>(TransformOptions{
      {"OPTION|SOURCE|DATABASE", database()},
      {"SCHEMA|" + database() + "|MODE", "true"},
      {"SCHEMA|" + database() + "|NAME", m_target},
      {"TABLE|keyed|MODE", "false"},
      {"TABLE|keyless|MODE", "false"},
  }));
  transfer->set_server_source(m_connection);
  transfer->set_server_target(m_target_connection);
  transfer->initialize();
  progress = run(*transfer);
  EXPECT_EQ(progress->error, 0u) << messages(*progress);
  for (bool keyed : {true, false}) EXPECT_EQ(rows(m_target, name(keyed), keyed), source_rows(keyed)) << name(keyed);
}

TEST_F(ValuePathsTest, GeneratedColumnsAreShownButNeverWritten) {
  const std::string create =
      "CREATE TABLE gen (id INT PRIMARY KEY, a INT, twice INT AS (a * 2) VIRTUAL, "
      "label VARCHAR(12) AS (CONCAT('n', a)) STORED)";
  sql(create + "; INSERT INTO gen (id, a) VALUES (1, 10), (2, 20), (3, NULL)");
  auto shown = [&](const std::string& db) { return query(db, "SELECT id, a, twice, label FROM gen ORDER BY id"); };

  {
    auto& page = open("gen");
    auto& grid = *page.get_datagrid();
    auto model = page.get_model();
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_EQ(model->get_columns()[c]->has_flag(orvandel::model::data::COLUMN_GENERATED), c >= 2) << c;
    // The grid takes no edit of one: its cell does not open, and the toolbar says why.
    auto* cell = cell_of(grid, model->get_row(0), 2);
    ASSERT_NE(cell, nullptr);
    cell->start_editing();
    EXPECT_FALSE(cell->get_editing());
    EXPECT_NE(grid.get_read_only_notice().raw().find("twice is generated"), std::string::npos)
        << grid.get_read_only_notice();
    edit(grid, model->get_row(0), 2, "99");
    EXPECT_EQ(model->get_row(0)->get_value_at(2)->to_string(), "20");
    // A changed row and a new one save; the server computes their generated values.
    edit(grid, model->get_row(1), 1, "21");
    grid.IStorable::append();
    auto added = model->get_row(3);
    edit(grid, added, 0, "4");
    edit(grid, added, 1, "40");
    EXPECT_EQ(save(page), "");
  }
  const std::string expected = "1\t10\t20\tn10\n2\t21\t42\tn21\n3\tNULL\tNULL\tNULL\n4\t40\t80\tn40\n";
  ASSERT_EQ(shown(database()), expected);

  // Copied as SQL: inserted, then written back over other values.
  auto& page = open("gen");
  auto& grid = *page.get_datagrid();
  grid.get_selector().select_all();
  query(m_target, create);
  run_each(
      datagrid::RowCopier::as_sql(grid.copy_source(true), *m_connection->builder(), m_target, "gen", SqlAction::INSERT),
      "INSERT");
  EXPECT_EQ(shown(m_target), expected);
  query(m_target, "UPDATE gen SET a = 0");
  run_each(
      datagrid::RowCopier::as_sql(grid.copy_source(true), *m_connection->builder(), m_target, "gen", SqlAction::UPDATE),
      "UPDATE");
  EXPECT_EQ(shown(m_target), expected);

  // Exported as SQL the generated columns are left out; as CSV they are written and the import
  // leaves them out.
  const std::string folder = tests::data::scratch_folder("generated");
  auto meta = orvandel::model::meta::MetaTable::create_with_names(database(), database(), "gen");
  m_connection->adapter()->fill_meta_object(*meta, false, false);
  for (bool sql_format : {true, false}) {
    std::shared_ptr<extractors::BaseExtractor> exporter;
    if (sql_format) exporter = extractors::SqlInsertExtractor::create();
    else exporter = extractors::DsvExtractor::create("csv");
    exporter->get_options()["TABLENAME"] = "gen";
    const std::string file = Glib::build_filename(folder, sql_format ? "gen.sql" : "gen.csv");
    const std::string list =
        storages::export_::ProcessPage::column_list(*m_connection->builder(), nullptr, meta.get(), sql_format);
    EXPECT_EQ(list.find("`twice`") == std::string::npos, sql_format) << list;
    auto reader = m_connection->execute_reader(
        m_connection->statement()->show_content(database(), database(), "gen", list, "", "", 0, 0));
    ASSERT_EQ(exporter->export_reader_to_file(*reader, file), 4);
    query(m_target, "DROP TABLE gen; " + create);
    if (sql_format) {
      run_each(Glib::file_get_contents(file), "SQL export");
    } else {
      auto target = orvandel::model::meta::MetaTable::create_with_names(m_target, m_target, "gen");
      m_target_connection->adapter()->fill_meta_object(*target, false, false);
      for (const auto& column : target->get_columns())
        column->set_data_text(orvandel::model::meta::MetaObject::SOURCE, column->get_name());
      auto* importer = dynamic_cast<vossa::contracts::data::IImporter*>(exporter.get());
      exporter->get_options()["FILENAME"] = file;
      exporter->get_options()["ACTION"] = "append";
      std::optional<std::int64_t> imported;
      importer->import_from_file_async(m_target_connection, target, {}, [&](const auto& result) {
        try {
          imported = importer->import_from_file_finish(result);
        } catch (const Glib::Error& error) {
          imported = -1;
          ADD_FAILURE() << error.what();
        }
      });
      ASSERT_TRUE(tests::iterate_until([&] { return imported.has_value(); }, std::chrono::seconds(60)));
      EXPECT_EQ(imported, 4);
    }
    EXPECT_EQ(shown(m_target), expected) << (sql_format ? "sql" : "csv");
  }
}

}  // namespace
}  // namespace orvandel::interface::objects::value_paths_gui_test
