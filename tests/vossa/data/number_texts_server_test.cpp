// Number texts are read as the server reads them: for each text and column, the check takes what a
// strict session stores and refuses what it refuses, and the text kept for it is the value the server
// stores. The `mariadb` client is the judge, given each text as a string (a BIT's as it is written).
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "marnel/data/bit_text.hpp"
#include "marnel/data/number_check.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::vossa::supports::database::number_texts_server_test {
namespace {

using model::data::NumberCheck;

// The log is a fixture member, so it outlives the connection that a test opens with its uuid as a
// local variable.
class NumberTextsServer : public tests::ServerTest {
protected:
  tests::ServerLog m_log;
};

std::string string_literal(const std::string& text) {
  std::string quoted = "'";
  // Quotes and backslashes are doubled, so it's becomes 'it''s'. Backslashes need it because the
  // script's sql_mode leaves them as escape characters. The explicit std::string gives the
  // branches of the conditional one common type.
  for (char c : text) quoted += c == '\'' ? "''" : c == '\\' ? "\\\\" : std::string(1, c);
  return quoted + "'";
}

// The texts typed into each column of the table n: forms the server reads, rounds, clips or refuses.
std::vector<std::pair<std::string, std::vector<std::string>>> number_texts() {
  // Many texts sit in pairs around a limit: for INT, 2147483647.4 rounds to the largest value and
  // 2147483647.5 rounds past it. The huge exponents lie at the edge of a signed 64-bit integer.
  // Each key must be a column of the table n, since the test puts it into the SQL and looks it up
  // by name.
  return {
      {"i",
       {" 5",
        "5 ",
        "\t5\n",
        "1e3",
        "1E+3",
        "1.5",
        "1.4",
        "-1.5",
        ".5",
        "5.",
        "+5",
        "-0",
        "0001",
        "0.5e1",
        "12e-1",
        "2147483647",
        "2147483647.4",
        "2147483647.5",
        "-2147483648.5",
        "2147483648",
        "1e10",
        "1e-400",
        "0e9223372036854775807",
        "1e-9223372036854775807",
        "1e9223372036854775807",
        "1e-209",
        "1e-210",
        "1.5e-199",
        "1.5e-200",
        "0e209",
        "0e210",
        "5x",
        "",
        " ",
        "-",
        ".",
        "- 5",
        "1e",
        "1e+",
        "0x10",
        "1,5",
        "NaN"}},
      {"ui", {"-0.4", "-0.5", "-1", "4294967295", "4294967295.5"}},
      {"m", {"8388607", "8388607.4", "8388608", "-8388608", "-8388609"}},
      {"um", {"16777215", "16777216", "-0"}},
      {"t", {"127.4", "127.5", "-128.4", "-128.5", "1e2", "1e3"}},
      {"bi",
       {"9223372036854775807", "9223372036854775807.4", "9.223372036854775807e18", "-9223372036854775808",
        "9223372036854775808", "99999999999999999999999"}},
      {"ub",
       {"18446744073709551615", "18446744073709551615.4", "18446744073709551615.5", "1.8446744073709551615e19", " -0",
        "-0.4"}},
      {"y", {"0",    "00",     "000",    "0000",  " 000",   "0000 ",  "00.0",  "0.00", "0e0",  "-0",
             "+0",   "1",      "01",     "69",    "70",     "99",     "99.5",  "100",  "1900", "1900.5",
             "1901", "2000.4", "2000.5", "2155",  "2155.4", "2155.5", "2156",  " 5",   "1e2",  "2e3",
             "20e2", "1e3",    "-1",     "0x7D0", "",       "1e-209", "1e-210"}},
      {"d",
       {" 1.5",
        "1.5 ",
        "1.555",
        "1.554",
        "-1.555",
        "99999999.99",
        "99999999.994",
        "99999999.995",
        "100000000",
        "1e3",
        "1e7",
        "1e8",
        "-1e8",
        "1e-3",
        "1e-400",
        "1e9223372036854775807",
        "1e-9223372036854775807",
        "0e9223372036854775807",
        "1e9223372036854775808",
        "1e-9223372036854775808",
        "0e9223372036854775808",
        "0e-9223372036854775808",
        "1.5e",
        ".5",
        "5.",
        "+1",
        "-0",
        "",
        "1e+2",
        "0.0000000000000000000000001"}},
      {"du", {"999.99", "999.994", "999.995", "-0.001", "-0", "-0.00", "-1"}},
      {"f",
       {"3.4028234e38", "3.40282346e38", "3.4028235e38", "-3.4028235e38", "3.4028234663852886e38", " 1.5", "1.5 ",
        "1e39", "1e-50", "1e-46", "0x10", "1e", "inf", "NaN", "-0"}},
      {"f12", {"999999995904", "999999999999", "999999999999.4", "999999999999.5", "1e12", "-999999995904"}},
      {"f41", {"999.9", "999.94", "999.95", "999.96", "-999.94", "1000"}},
      {"g", {"1.7976931348623157e308", "1.7976931348623159e308", "1e309", "1e-400", " 1.5 "}},
  };
}

// The texts typed into its BIT(8) column.
std::vector<std::string> bit_texts() {
  // These are written into the SQL without quotes. Value counts, not length: b'0000000001' has ten
  // digits but is 1, while b'100000000' needs nine bits.
  return {"b''",   "B''", "x''", "b'0'", "b'11111111'", "b'100000000'", "0x5",
          "x'05'", "5",   "255", "256",  "0b101",       "b'0000000001'"};
}

TEST_F(NumberTextsServer, TheCheckAndTheStoredTextAgreeWithTheServerInStrictMode) {
  // The one row inserted here lets the script update and select without a WHERE and get one line
  // per case. The columns under test accept NULL, which the script uses as its mark for a refusal.
  sql("CREATE TABLE n (id INT PRIMARY KEY, i INT, ui INT UNSIGNED, m MEDIUMINT, um MEDIUMINT UNSIGNED, t TINYINT, "
      "bi BIGINT, ub BIGINT UNSIGNED, y YEAR, d DECIMAL(10,2), du DECIMAL(5,2) UNSIGNED, f FLOAT, f12 FLOAT(12,0), "
      "f41 FLOAT(4,1), g DOUBLE, b BIT(8)); INSERT INTO n (id) VALUES (1)");
  auto connection = mysql::MySQLConnection::create();
  connection->open(tests::test_profile(account(), database(), m_log.uuid()), nullptr);
  std::map<std::string, model::data::ColumnPtr> columns;
  // LIMIT 0 fetches no rows but still describes the columns, and the checks need those
  // descriptions for type, length and sign.
  const auto result = connection->execute_as_model("SELECT * FROM n LIMIT 0");
  for (const auto& column : result->get_columns()) columns[column->get_name()] = column;

  const auto texts = number_texts();
  const auto bits = bit_texts();

  // One client run: each case sets its column, then shows it or NULL where the server refused it.
  std::ostringstream script;
  // Strict mode makes the server refuse an out-of-range value instead of clipping it to the limit.
  script << "SET SESSION sql_mode = 'STRICT_ALL_TABLES';\n";
  // Numbers the cases across both loops. The comparison below counts again from 0 and must walk
  // the lists in the same order, or texts would be held against the answers of others.
  int k = 0;
  // Setting NULL first matters: a refused UPDATE changes nothing, so without it the value of the
  // case before would show as accepted. Case 0, the text " 5" in column i, answers with 0, a tab
  // and 5.
  for (const auto& [column, list] : texts)
    for (const auto& text : list)
      script << "UPDATE n SET " << column << " = NULL; UPDATE n SET " << column << " = " << string_literal(text)
             << "; SELECT " << k++ << ", IFNULL(" << column << ", 'refused') FROM n;\n";
  // Adding 0 makes the client print the bits as a decimal number instead of raw bytes.
  for (const auto& text : bits)
    script << "UPDATE n SET b = NULL; UPDATE n SET b = " << text << "; SELECT " << k++
           << ", IFNULL(b + 0, 'refused') FROM n;\n";
  // Sourced, so that the client goes on past a refused statement.
  const tests::TempFolder folder("number-texts");
  Glib::file_set_contents(folder.file("judge.sql"), script.str());
  const auto judged = tests::run_client(account(), database(), "source " + folder.file("judge.sql"), {"--force"});
  std::map<int, std::string> server;
  std::istringstream lines(judged.output);
  for (std::string line; std::getline(lines, line);) {
    const auto tab = line.find('\t');
    // The number before the first tab is the case and the rest is the stored value. Lines without
    // a tab are skipped.
    if (tab != std::string::npos) server[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
  }
  // Stops unless every case has an answer; otherwise server[k++] below would quietly insert an
  // empty text for a missing one.
  ASSERT_EQ(server.size(), static_cast<std::size_t>(k)) << judged.error;

  k = 0;
  for (const auto& [column, list] : texts) {
    const auto& model = columns.at(column);
    // True for f, f12, f41 and g. For these only acceptance is compared, not the stored text.
    const bool floating = column[0] == 'f' || column[0] == 'g';
    for (const auto& text : list) {
      // The brackets make leading and trailing blanks visible in a failure message.
      SCOPED_TRACE(column + " [" + text + "]");
      const std::string& stored = server[k++];
      const auto check = model::data::check_number(model->get_data_type(), text, model.get());
      // Any result other than NUMBER counts as a refusal, whatever its kind.
      EXPECT_EQ(check == NumberCheck::NUMBER, stored != "refused") << stored;
      if (stored == "refused" || check != NumberCheck::NUMBER || floating) continue;
      // Reached when both sides took the text. For example, "1.5" in an INT has to give 2, and
      // "1.555" in a DECIMAL(10,2) has to give 1.56.
      EXPECT_EQ(model::data::stored_number_text(model->get_data_type(), text, model.get()), stored);
    }
  }
  // k runs on from the number texts, as it did when the script was written.
  for (const auto& text : bits) {
    SCOPED_TRACE("b " + text);
    const std::string& stored = server[k++];
    const auto number = model::data::bit_text::read(text);
    // Reading and fitting are separate steps: 256 is a readable number but needs nine bits. The
    // test of number comes first because it may be empty.
    const bool taken = number && model::data::bit_text::fits(*number, 8);
    EXPECT_EQ(taken, stored != "refused") << stored;
    if (taken && stored != "refused") {
      // Compares decimal with decimal: b'11111111' must read as 255, which is what b + 0 prints.
      EXPECT_EQ(std::to_string(*number), stored);
    }
  }
}

}  // namespace
}  // namespace orvandel::vossa::supports::database::number_texts_server_test
