/*
 * Runs DataHelper over a live MySQL connection and compares its lists with what the client's own
 * output says for the same server. The fixture opens the connection after the server setup and
 * closes it before the server teardown. Database and privilege lists are checked against text from
 * the sql helper, short SELECTs check how column values are gathered, and the last test checks how
 * a column's type is guessed from its name.
 */
#include "interface/helpers/data_helper.hpp"

#include <algorithm>
#include <sstream>

#include <glibmm/ustring.h>

#include "marnel/meta/meta_column.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::helpers::data_helper_server_test {
namespace {

using Texts = std::vector<std::string>;

Texts lines(const std::string& output) {
  Texts result;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

class DataHelperServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal failure in the base setup only returns from that function, so it has to be checked
    // here. The connection then stays null, which TearDown allows for.
    if (HasFatalFailure()) return;
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(tests::test_profile(account(), database(), "data-helper-test"), nullptr);
  }
  void TearDown() override {
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }

  // The privileges of SHOW PRIVILEGES, filtered as the helper's rules say, computed here on the
  // client's own output.
  std::string expected_privileges(const std::string& excludes, const Texts& contexts) {
    Texts names;
    const auto excluded = Glib::ustring(excludes).uppercase();
    for (const auto& line : lines(sql("SHOW PRIVILEGES"))) {
      std::istringstream fields(line);
      std::string name;
      std::string context;
      std::getline(fields, name, '\t');
      std::getline(fields, context, '\t');
      // The test runs the other way round from a word search: the privilege name is looked up
      // inside the exclude text. With "Grant option,Proxy" both GRANT OPTION and PROXY are found
      // there and skipped, whatever their case.
      if (!excluded.empty() && excluded.find(Glib::ustring(name).uppercase()) != std::string::npos) continue;
      const auto upper_context = Glib::ustring(context).uppercase();
      // One matching word is enough, and it may be part of the context: "Table" accepts a context
      // of "Tables". An empty list accepts every context.
      if (!contexts.empty() && std::none_of(contexts.begin(), contexts.end(), [&](const std::string& word) {
            return upper_context.find(Glib::ustring(word).uppercase()) != std::string::npos;
          }))
        continue;
      names.push_back(name);
    }
    // Event is added after both filters, so it is in the result even if the server does not list
    // it or a filter dropped it. The search keeps it from being added twice.
    if (std::find(names.begin(), names.end(), "Event") == names.end()) names.emplace_back("Event");
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : ",") + name;
    return joined;
  }

  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_connection;
};

TEST_F(DataHelperServer, ListsEqualWhatTheServerSays) {
  const auto databases = lines(sql("SHOW DATABASES"));
  EXPECT_EQ(without_other_tests(DataHelper::load_databases(*m_connection)), without_other_tests(databases));
  const auto map = DataHelper::list_databases(*m_connection);
  std::vector<std::string> listed;
  for (const auto& [name, title] : map) listed.push_back(name);
  auto sorted = without_other_tests(databases);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(without_other_tests(listed), sorted);
  EXPECT_EQ(map.at(database()), database());
  EXPECT_EQ(DataHelper::list_schemas(*m_connection, database()), Texts{database()});

  const auto all = DataHelper::load_privileges(*m_connection, "Grant option,Proxy", {});
  EXPECT_EQ(all, expected_privileges("Grant option,Proxy", {}));
  EXPECT_EQ(all.find("Proxy"), std::string::npos);
  EXPECT_NE(all.find("Select"), std::string::npos);
  const Texts contexts = {"Database", "Table", "Function", "Procedure"};
  const auto object = DataHelper::load_privileges(*m_connection, "Proxy", contexts);
  EXPECT_EQ(object, expected_privileges("Proxy", contexts));
  EXPECT_EQ(object.find("Shutdown"), std::string::npos);

  EXPECT_EQ(
      DataHelper::load_values_string(*m_connection, "SELECT 'x' UNION ALL SELECT 'y' UNION ALL SELECT 'z'", 0, ", "),
      "x, y, z");
  EXPECT_EQ(DataHelper::load_values_string(*m_connection, "SELECT 1 FROM DUAL WHERE 0", 0, ","), "");
  // The column index counts from 0, and an empty value still takes its place in the array.
  EXPECT_EQ(DataHelper::load_values_array(*m_connection, "SELECT 1, 'a' UNION ALL SELECT 2, ''", 1), (Texts{"a", ""}));
  EXPECT_THROW(DataHelper::load_values_array(*m_connection, "SELECT * FROM no_such_table", 0), Glib::Error);
}

TEST_F(DataHelperServer, ColumnTypeGuessFromTheName) {
  struct Case {
    const char* name;
    int type_before;
    int type;
    long long length;
    bool not_null;
    const char* raw;
  };
  // The name "photo" overrides a type already set, while "identity" merely begins with "id" and
  // gets the same default as "title".
  const Case cases[] = {
      {"user_id", 0, 6, 0, true, "INTEGER"},     {"ID", 0, 6, 0, true, "INTEGER"},
      {"no_items", 0, 6, 0, true, "INTEGER"},    {"avatar_img", 0, 31, 0, false, "BLOB"},
      {"photo", 24, 31, 0, false, "BLOB"},       {"created_at", 0, 21, 0, false, "DATETIME"},
      {"title", 0, 24, 64, false, "VARCHAR"},    {"title", 8, 8, 11, false, "keep"},
      {"identity", 0, 24, 64, false, "VARCHAR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto column = orvandel::model::meta::MetaColumn::create();
    column->set_name(c.name);
    column->set_data_type(c.type_before);
    // Length 11 and raw type "keep" are markers that show whether the helper wrote these fields. A
    // "title" of type 8 keeps both, while one of type 0 gets VARCHAR with length 64.
    column->set_length(11);
    column->set_raw_type("keep");
    DataHelper::take_type_with_name(*m_connection, *column);
    EXPECT_EQ(column->get_data_type(), c.type);
    EXPECT_EQ(column->get_length(), c.length);
    EXPECT_EQ(column->get_not_null(), c.not_null);
    EXPECT_EQ(column->get_raw_type(), c.raw);
  }
}

}  // namespace
}  // namespace orvandel::interface::helpers::data_helper_server_test
