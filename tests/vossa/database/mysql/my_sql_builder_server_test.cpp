#include "vossa/supports/database/mysql/my_sql_builder.hpp"

#include <map>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_view.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/supports/database/mysql/my_sql_connection.hpp"

namespace {

using namespace orvandel::model::meta;
using orvandel::tests::ServerLog;
using orvandel::vossa::contracts::database::IBuildable;
using orvandel::vossa::supports::database::mysql::MySQLConnection;

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A trigger's statement with the words before FOR EACH ROW in one case and spacing, without quotes.
std::string trigger_words(const std::string& create) {
  std::size_t body = create.find("FOR EACH ROW");
  if (body == std::string::npos) return create;
  std::string words;
  for (char c : create.substr(0, body)) {
    if (c == '`') continue;
    if (g_ascii_isspace(c)) {
      if (!words.empty() && words.back() != ' ') words += ' ';
      continue;
    }
    words += g_ascii_toupper(c);
  }
  return words + create.substr(body);
}

// A routine's CREATE text without what stands between the parentheses after its name.
std::string without_parameters(const std::string& create) {
  std::size_t open = create.find("`(");
  std::size_t close = create.find(")\n", open);
  if (close == std::string::npos) close = create.find(") RETURNS", open);
  if (open == std::string::npos || close == std::string::npos) return create;
  return create.substr(0, open + 2) + create.substr(close);
}

// The objects of a schema moved to another one, as a copy made elsewhere would be.
void move_schema(MetaDatabase& database, const std::string& to) {
  const std::string from = database.get_name();
  auto move = [&](MetaObject& object) {
    object.set_database(to);
    object.set_schema(to);
  };
  move(database);
  database.set_name(to);
  for (const auto& schema : database.get_schemas()) {
    move(*schema);
    schema->set_name(to);
    for (const auto& table : schema->get_tables()) {
      move(*table);
      for (const auto& column : table->get_columns()) move(*column);
      for (const auto& index : table->get_indexes()) move(*index);
      for (const auto& trigger : table->get_triggers()) move(*trigger);
      for (const auto& constraint : table->get_constraints()) {
        move(*constraint);
        if (auto key = std::dynamic_pointer_cast<MetaForeignKey>(constraint); key && key->get_refer_schema() == from)
          key->set_refer_schema(to);
      }
    }
    for (const auto& view : schema->get_views()) move(*view);
    for (const auto& routine : schema->get_routines()) move(*routine);
    for (const auto& event : schema->get_events()) move(*event);
  }
}


class MySQLBuilderServer : public orvandel::tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_connection = MySQLConnection::create();
    m_connection->open(orvandel::tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    m_builder = m_connection->builder();
  }

  void TearDown() override {
    for (const auto& drop : m_cleanup) sql(drop);
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }

  // A second database, dropped after the test.
  std::string copy_database() {
    std::string name = database() + "_copy";
    m_cleanup.push_back("DROP DATABASE IF EXISTS `" + name + "`");
    return name;
  }

  std::shared_ptr<MetaDatabase> fill_database(const std::string& name) {
    auto database = MetaDatabase::create_with_name(name);
    m_connection->adapter()->fill_meta_object(*database, true, true);
    return database;
  }

  // One cell of a statement's first row.
  std::string cell(const std::string& sql, std::size_t column) {
    auto rows = m_connection->execute_as_model(sql);
    auto text = rows->get_text_at(column, 0);
    return text ? std::string(*text) : std::string("<none>");
  }

  std::string show(const std::string& what, const std::string& schema, const std::string& name, std::size_t column) {
    std::string target = (schema.empty() ? "" : "`" + schema + "`.") + "`" + escape_name(name) + "`";
    // A view's query is shown with the names of the session's database left bare.
    if (!schema.empty()) m_connection->execute_no_query("USE `" + schema + "`");
    return cell("SHOW CREATE " + what + " " + target, column);
  }

  static std::string escape_name(const std::string& name) {
    std::string escaped;
    for (char c : name) escaped += c == '`' ? std::string("``") : std::string(1, c);
    return escaped;
  }

  void expect_round_trip(std::size_t expected_objects, const std::function<void(MetaDatabase&)>& adjust);

  ServerLog m_log;
  std::shared_ptr<MySQLConnection> m_connection;
  std::shared_ptr<IBuildable> m_builder;
  std::vector<std::string> m_cleanup;
};

// The objects of the test's database, filled by the adapter and created from their script in an
// empty database, read back from the server as the originals do, object by object.
void MySQLBuilderServer::expect_round_trip(std::size_t expected_objects,
                                           const std::function<void(MetaDatabase&)>& adjust) {
  std::string copy = copy_database();
  auto database = fill_database(this->database());
  if (adjust) adjust(*database);
  move_schema(*database, copy);
  m_connection->execute(m_builder->build_create(*database, true));

  auto schema = database->get_schemas().front();
  std::vector<std::pair<std::string, std::string>> objects;
  for (const auto& table : schema->get_tables()) {
    objects.emplace_back("TABLE", table->get_name());
    for (const auto& trigger : table->get_triggers()) objects.emplace_back("TRIGGER", trigger->get_name());
  }
  for (const auto& view : schema->get_views()) objects.emplace_back("VIEW", view->get_name());
  for (const auto& routine : schema->get_routines())
    objects.emplace_back(to_string(routine->character()), routine->get_name());
  for (const auto& event : schema->get_events()) objects.emplace_back("EVENT", event->get_name());
  // Every object was copied, and compared below.
  auto count = [this](const std::string& schema) {
    return cell("SELECT (SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + schema +
                    "') + (SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '" + schema +
                    "') + (SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" + schema +
                    "') + (SELECT COUNT(*) FROM information_schema.EVENTS WHERE EVENT_SCHEMA = '" + schema + "')",
                0);
  };
  EXPECT_EQ(count(copy), std::to_string(expected_objects));
  EXPECT_EQ(count(this->database()), std::to_string(expected_objects));
  EXPECT_EQ(objects.size(), expected_objects);

  const std::map<std::string, std::size_t> column = {{"TABLE", 1},   {"VIEW", 1},      {"TRIGGER", 2},
                                                     {"FUNCTION", 2}, {"PROCEDURE", 2}, {"EVENT", 3}};
  for (const auto& [kind, name] : objects) {
    SCOPED_TRACE(kind + " " + name);
    std::string copied = show(kind, copy, name, column.at(kind));
    std::string original = show(kind, this->database(), name, column.at(kind));
    if (kind == "TRIGGER") {
      // The server shows a trigger's statement as it was written: the words before its body are
      // compared without their layout and quotes (ours also names the schema), the body exactly.
      copied = trigger_words(replace_all(copied, "`" + copy + "`.", ""));
      original = trigger_words(original);
    } else if (kind == "FUNCTION" || kind == "PROCEDURE") {
      // It shows the parameters as they were written too; the catalogue gives their types, which the
      // parameter rows compare.
      copied = without_parameters(copied);
      original = without_parameters(original);
      const std::string parameters =
          "SELECT GROUP_CONCAT(CONCAT_WS(' ', PARAMETER_MODE, PARAMETER_NAME, DTD_IDENTIFIER) ORDER BY "
          "ORDINAL_POSITION) FROM information_schema.PARAMETERS WHERE SPECIFIC_NAME = '" +
          name + "' AND SPECIFIC_SCHEMA = ";
      EXPECT_EQ(cell(parameters + "'" + copy + "'", 0), cell(parameters + "'" + this->database() + "'", 0));
    }
    EXPECT_EQ(copied, original);
  }
  EXPECT_EQ(replace_all(show("DATABASE", "", copy, 1), copy, "x"),
            replace_all(show("DATABASE", "", this->database(), 1), this->database(), "x"));
}

TEST_F(MySQLBuilderServer, CatalogueFixtureRoundTrips) {
  m_cleanup.push_back("DROP USER IF EXISTS 'cat_u`ser_" + database() + "'@'localhost'");
  m_cleanup.push_back("DROP ROLE IF EXISTS 'cat_r''ole_" + database() + "'");
  m_cleanup.push_back("DROP ROLE IF EXISTS 'cat_reader_" + database() + "'");
  load_sql_file(Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "support", "sql", "catalogue.sql"));
  expect_round_trip(7, [](MetaDatabase& database) {
    // The catalogue states the text NULL for a NULL default and for the string 'NULL' alike; the
    // fixture's column holding the string is marked as the literal it is.
    for (const auto& table : database.get_schemas().front()->get_tables())
      for (const auto& column : table->get_columns())
        if (column->get_name() == "word") column->set_attribute("DEFAULT_EXPRESSION", "false");
  });
}

TEST_F(MySQLBuilderServer, ShopRoundTrips) {
  load_shop();
  expect_round_trip(9, {});
}

}  // namespace
