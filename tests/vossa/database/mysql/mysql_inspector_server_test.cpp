/*
 * Sends the inspector's choice queries to a real server, to show that they are valid there and
 * fill their lists. A query comes from support() as text; where it takes a filter, literal()
 * quotes the value, format() puts it in place of the %s, and choices() runs the result and splits
 * it into rows.
 */
#include "vossa/supports/database/mysql/mysql_inspector.hpp"

#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "tests/support/server_fixture.hpp"

namespace mysql_inspector_server_test {
namespace {

using orvandel::vossa::contracts::database::DbMetaType;
using orvandel::vossa::supports::database::mysql::MySQLInspector;

// A quoted string literal by the client library's escaping rules.
std::string literal(const std::string& value) {
  // The backslash has to be escaped along with the quote. If x\' became x\\' with the quote left
  // alone, the quote would end the literal.
  std::string out = "'";
  for (char c : value) {
    switch (c) {
      case '\0': out += "\\0"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\032': out += "\\Z"; break;
      default: out += c;
    }
  }
  return out + "'";
}

std::string format(const std::string& format, const std::string& argument) {
  // The query is itself the format string, so a doubled %% comes out as a single %. The text is
  // allocated by GLib and has to be released with g_free().
  gchar* text = g_strdup_printf(format.c_str(), argument.c_str());
  std::string result(text);
  g_free(text);
  return result;
}

class MySQLInspectorServer : public orvandel::tests::ServerTest {
protected:
  // Runs a choice query; every one must run, and each row is one choice.
  std::vector<std::string> choices(const std::string& query) {
    std::vector<std::string> rows;
    std::string output = sql(query);
    std::size_t start = 0;
    while (start < output.size()) {
      std::size_t end = output.find('\n', start);
      // A last line without a line end still counts as a row: "a\nb" and "a\nb\n" both give a and
      // b. Empty output gives no rows.
      if (end == std::string::npos) end = output.size();
      rows.push_back(output.substr(start, end - start));
      start = end + 1;
    }
    return rows;
  }

  std::shared_ptr<MySQLInspector> m_inspector = [] {
    auto inspector = std::make_shared<MySQLInspector>();
    // Selects the tablespace query written for MariaDB's system tables.
    inspector->set_mariadb(true);
    return inspector;
  }();
};

TEST_F(MySQLInspectorServer, EveryChoiceQueryFillsItsList) {
  // The tablespace query needs something to find: this table's tablespace is named after the
  // database and the table.
  sql("CREATE TABLE t_items (id INT PRIMARY KEY) ENGINE=InnoDB");
  struct Query {
    DbMetaType kind;
    std::size_t entry;
    const char* filter;  // nullptr: run as it is
  };
  const Query queries[] = {
      {DbMetaType::CHARSET, 0, nullptr},     {DbMetaType::CHARSET, 1, "utf8"},
      {DbMetaType::COLLATION, 0, nullptr},   {DbMetaType::COLLATION, 1, "utf8mb4"},
      {DbMetaType::PLUGIN_AUTH, 0, nullptr}, {DbMetaType::TABLE_ENGINE, 0, nullptr},
      {DbMetaType::USER, 0, nullptr},        {DbMetaType::TABLE_TABLESPACE, 0, "t_items"},
  };
  for (const auto& q : queries) {
    std::string text = m_inspector->support(q.kind).at(q.entry);
    if (q.filter) text = format(text, literal(q.filter));
    EXPECT_FALSE(choices(text).empty()) << text;
  }
  // Filtering by the full name must leave exactly one row, which also shows that the slash passes
  // through the literal unchanged.
  EXPECT_EQ(choices(format(m_inspector->support(DbMetaType::TABLE_TABLESPACE)[0], literal(database() + "/t_items"))),
            std::vector<std::string>{database() + "/t_items"});
  auto engines = choices(m_inspector->support(DbMetaType::TABLE_ENGINE)[0]);
  EXPECT_NE(std::find(engines.begin(), engines.end(), "InnoDB"), engines.end());
  auto collations = choices(format(m_inspector->support(DbMetaType::COLLATION)[1], literal("utf8mb4")));
  for (const auto& row : collations) EXPECT_EQ(row.find("utf8mb4_"), 0u) << row;
}

TEST_F(MySQLInspectorServer, ParserQueryRuns) {
  // No full-text parser plugin is installed by default here, so the list may rightly be empty.
  choices(m_inspector->support(DbMetaType::INDEX_PARSER)[0]);
}

TEST_F(MySQLInspectorServer, FilterCannotBreakOutOfItsLiteral) {
  const char* hostile[] = {"x' OR '1'='1", "x\\' OR 1=1 -- ", "utf8%'; DROP TABLE t_keep; -- "};
  sql("CREATE TABLE t_keep (id INT)");
  for (const char* filter : hostile) {
    for (auto kind : {DbMetaType::CHARSET, DbMetaType::COLLATION, DbMetaType::TABLE_TABLESPACE}) {
      auto entries = m_inspector->support(kind);
      // The last entry is the one with the filter, also for a kind that has a single entry.
      std::string text = format(entries.back(), literal(filter));
      EXPECT_TRUE(choices(text).empty()) << text;
    }
  }
  // The count can run only if the table still exists, so "0\n" shows that the DROP TABLE inside
  // the filter was not executed.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM t_keep"), "0\n");
}

}  // namespace
}  // namespace mysql_inspector_server_test
