/*
 * Runs the SQL text that a MySQL statement object builds against a live server and compares the
 * outcome with what the server itself reports. The fixture loads the shop schema, opens a
 * connection and takes the statement object from it. Tests ask that object for query text, run it
 * through the same connection and usually reduce one result column to a set of strings. Effects
 * are then checked by a second route, the `sql` helper or a client run, so a wrong builder is not
 * its own witness. Accounts, roles and extra databases live outside the test's database, so tests
 * create and drop these themselves.
 */
#include "vossa/supports/database/mysql/mysql_statement.hpp"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/value_object.hpp"
#include "marnel/meta/meta_user.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace mysql_statement_server_test {
namespace {

using orvandel::model::data::TableModel;
using orvandel::model::meta::DbObject;
using orvandel::model::meta::MetaUser;
using orvandel::vossa::contracts::database::IStatement;
using orvandel::vossa::supports::database::SqlText;
using orvandel::vossa::supports::database::mysql::MySQLConnection;
using Names = std::set<std::string>;

class MySQLStatementServer : public orvandel::tests::ServerTest {
protected:
  // The steps build on each other: the schema is loaded into the database the connection then
  // opens, and the statement object comes from that open connection. A fatal assertion in the base
  // class only returns from the base's own function, so it has to be asked about here before going
  // on.
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    load_shop();
    m_connection->open(orvandel::tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    m_statement = m_connection->statement();
  }

  // The values at `column` of every row the query gives (`column` is read once the query is made).
  Names names(const std::string& query, const int& column) {
    // The set drops row order and duplicates, so comparisons are about membership only; row counts
    // need the model itself. `column` is a reference because callers write
    // `names(s.show_x(&column), column)`: C++ leaves the order of argument evaluation open, and a
    // copy could be taken before the builder had stored the index.
    Names result;
    auto rows = m_connection->execute_as_model(query);
    for (guint row = 0; row < rows->get_n_rows(); ++row)
      result.insert(std::string(rows->get_text_at(static_cast<std::size_t>(column), row).value_or("<null>")));
    return result;
  }

  // A name unique to this run, for objects outside the test's database.
  static std::string unique(const std::string& stem) { return stem + std::to_string(getpid()); }

  // Members are destroyed in reverse order, so the log, whose uuid the connection was opened with,
  // outlives the fixture's hold on the statement and the connection.
  orvandel::tests::ServerLog m_log;
  std::shared_ptr<MySQLConnection> m_connection = MySQLConnection::create();
  std::shared_ptr<IStatement> m_statement;
};

TEST_F(MySQLStatementServer, ListingAndCatalogueQueriesFindTheShop) {
  ASSERT_TRUE(m_connection->get_is_mariadb());
  const std::string db = database();
  // One builder call and the names it must find. `make` returns the query and stores through its
  // pointer the index of the result column that holds the names.
  struct Listing {
    const char* name;
    std::function<std::string(int*)> make;
    Names expected;
  };
  IStatement& s = *m_statement;
  // The expected sets are exact, so an object added to the shop schema must be added here too.
  // Index names carry their table, as in `orders.PRIMARY`, because several tables have an index
  // called PRIMARY.
  const std::vector<Listing> listings = {
      {"tables", [&](int* c) { return s.show_tables(db, db, c); }, {"customers", "order_items", "orders", "products"}},
      {"views", [&](int* c) { return s.show_views(db, db, c); }, {"customer_sales"}},
      {"schemas", [&](int* c) { return s.show_table_schemas(db, c); }, {db}},
      {"table spaces", [&](int* c) { return s.show_table_spaces(db, c); }, {db}},
      {"checks", [&](int* c) { return s.show_checks(db, db, c); }, {"ck_products_price"}},
      {"foreign keys",
       [&](int* c) { return s.show_foreigns(db, db, c); },
       {"fk_order_items_order", "fk_order_items_product", "fk_orders_customer"}},
      {"uniques", [&](int* c) { return s.show_uniques(db, db, c); }, {"uq_customers_email", "uq_products_sku"}},
      {"indexes",
       [&](int* c) { return s.show_indexes(db, db, c); },
       {"customers.PRIMARY", "customers.uq_customers_email", "customers.ix_customers_country", "orders.PRIMARY",
        "orders.ix_orders_customer", "order_items.PRIMARY", "order_items.ix_order_items_product", "products.PRIMARY",
        "products.uq_products_sku"}},
      {"triggers", [&](int* c) { return s.show_triggers(db, db, c); }, {"order_items_before_insert"}},
      {"functions", [&](int* c) { return s.show_functions(db, db, c); }, {"order_total"}},
      {"procedures", [&](int* c) { return s.show_procedures(db, db, c); }, {"place_order"}},
      {"structure",
       [&](int* c) { return s.show_structure(db, db, "customers", c); },
       {"id", "email", "full_name", "country", "created_at", "notes"}},
  };
  for (const auto& listing : listings) {
    // Starts at -1, which is no column index, so the check relies on the builder having stored a
    // real one. The query is built first and kept, as the failure message prints it.
    int column = -1;
    const std::string query = listing.make(&column);
    EXPECT_EQ(names(query, column), listing.expected) << listing.name << ": " << query;
  }

  // One object of each kind whose source text can be asked for.
  const std::vector<std::pair<DbObject, std::string>> sources = {
      {DbObject::TABLE, "customers"},
      {DbObject::VIEW, "customer_sales"},
      {DbObject::FUNCTION, "order_total"},
      {DbObject::PROCEDURE, "place_order"},
      {DbObject::TRIGGER, "order_items_before_insert"},
      {DbObject::EVENT, "purge_cancelled_orders"},
  };
  for (const auto& [kind, name] : sources) {
    int column = -1;
    const auto texts = names(s.show_source(kind, db, db, name, &column), column);
    // Must be fatal: the next two checks dereference `begin()`, which an empty set does not allow.
    ASSERT_EQ(texts.size(), 1u) << name;
    // `rfind` with position 0 can match only at the very start, which makes this a "starts with"
    // test.
    EXPECT_EQ(texts.begin()->rfind("CREATE", 0), 0u) << name << ": " << *texts.begin();
    EXPECT_NE(texts.begin()->find(name), std::string::npos) << name;
  }

  EXPECT_EQ(m_connection->execute_as_scalar(s.active_database())->to_string(), db);
  // An empty last argument means no filter, so the count must equal that of the whole table.
  EXPECT_EQ(m_connection->execute_as_scalar(s.show_effected(db, db, "products", ""))->to_string(),
            m_connection->execute_as_scalar("SELECT COUNT(*) FROM products")->to_string());
  // With 1 and 2 as the last arguments two rows come back; the filter test below passes 0, 0 where
  // it wants all matches.
  EXPECT_EQ(m_connection->execute_as_model(s.show_content(db, db, "products", "*", "", "id", 1, 2))->get_n_rows(), 2u);
  // Column 3 is fixed here because this builder reports no index. It gives `customers` for the
  // table `orders` refers to, and NULL, shown as `<null>`, where a row has no such table.
  EXPECT_EQ(names(s.show_relations(db, db, "orders"), 3), (Names{"<null>", "customers"}));
  // Only checks that the call is accepted by the server; the returned total is not compared.
  EXPECT_NO_THROW(m_connection->execute_as_scalar(s.call_function(db, db, "order_total", "(1)")));
  int name_column = -1, context_column = -1;
  EXPECT_GT(m_connection->execute_as_model(s.show_privileges(&name_column, &context_column))->get_n_rows(), 10u);
  // Looks for one name rather than comparing the full set, since the server holds other databases
  // as well.
  EXPECT_EQ(names(s.show_databases(&name_column), name_column).count(db), 1u);
}

TEST_F(MySQLStatementServer, AccountQueriesWorkOnMariaDB) {
  // Accounts and roles belong to the whole server, so the process id keeps parallel runs apart:
  // process 4711 uses `ot_user_4711`. The DROP ... IF EXISTS that follows clears leftovers of an
  // earlier run with the same id.
  const std::string user = unique("ot_user_"), role = unique("ot_role_");
  sql("DROP USER IF EXISTS '" + user + "'@'localhost'; DROP ROLE IF EXISTS " + role + ";");
  sql("CREATE USER '" + user + "'@'localhost' IDENTIFIED BY 'pw'; CREATE ROLE " + role + ";");
  const std::string account = user + "@localhost";
  IStatement& s = *m_statement;
  int column = -1;
  EXPECT_EQ(names(s.show_users("", "", &column), column).count(account), 1u);
  // MariaDB keeps roles in the same table as users, with an empty host. A role that slipped into
  // the user list would show as its name followed by a bare "@".
  EXPECT_EQ(names(s.show_users("", "", &column), column).count(role + "@"), 0u);
  {
    // Tests beside this one create and drop roles of their own: the list must hold every role that
    // stood before and after it was read, and nothing that stood at neither time.
    const std::string roles_sql = "SELECT user FROM mysql.user WHERE is_role = 'Y'";
    // The three reads must stay in this order. A role created between the first and second read is
    // missing from `before` but found in `after`, so its presence in `shown` is accepted.
    const auto before = names(roles_sql, 0);
    const auto shown = names(s.show_roles("", "", &column), column);
    const auto after = names(roles_sql, 0);
    for (const auto& name : before) {
      if (after.count(name)) {
        EXPECT_EQ(shown.count(name), 1u) << name;
      }
    }
    for (const auto& name : shown) EXPECT_TRUE(before.count(name) || after.count(name)) << name;
  }
  EXPECT_EQ(names(s.show_roles("", "", &column), column).count(role), 1u);

  // The detail row in the columns of MySQL's mysql.user.
  auto detail = m_connection->execute_as_model(s.show_user_detail("", "", account));
  // Fatal, because the cells below are read from row 0 by position; a different column count would
  // shift their meaning.
  ASSERT_EQ(detail->get_n_rows(), 1u);
  ASSERT_EQ(detail->get_n_columns(), 16u);
  EXPECT_EQ(detail->get_text_at(0, 0).value_or(""), "localhost");
  EXPECT_EQ(detail->get_text_at(1, 0).value_or(""), user);
  EXPECT_FALSE(detail->get_text_at(12, 0));  // the default lifetime
  EXPECT_EQ(detail->get_text_at(13, 0).value_or(""), "N");
  EXPECT_TRUE(detail->get_text_at(14, 0));
  EXPECT_EQ(detail->get_text_at(15, 0).value_or(""), "N");
  // Changes two cells of the detail row: column 12 goes from NULL to 30 and column 15 from N to Y.
  // The query is run again because the earlier model holds the old values.
  sql("ALTER USER '" + user + "'@'localhost' ACCOUNT LOCK PASSWORD EXPIRE INTERVAL 30 DAY");
  detail = m_connection->execute_as_model(s.show_user_detail("", "", account));
  EXPECT_EQ(detail->get_text_at(12, 0).value_or(""), "30");
  EXPECT_EQ(detail->get_text_at(15, 0).value_or(""), "Y");
  EXPECT_EQ(m_connection->execute_as_model(s.show_role_detail("", "", role))->get_n_rows(), 1u);

  const std::string object = SqlText::quote_identifier(database()) + ".*";
  // GRANT OPTION is passed like an ordinary privilege, yet the server reports it as a trailing
  // WITH GRANT OPTION, which is what the check below looks for.
  m_connection->execute_no_query(s.grant_user_rights("", "", account, object, "SELECT, GRANT OPTION"));
  auto grants = names(s.show_user_rights("", "", account), 0);
  // One matching line is enough, since the server also lists a USAGE grant for the account.
  EXPECT_TRUE(std::any_of(grants.begin(), grants.end(), [](const std::string& grant) {
    return grant.find("GRANT SELECT ON") == 0 && grant.find("WITH GRANT OPTION") != std::string::npos;
  }));
  m_connection->execute_no_query(s.revoke_user_rights("", "", account, object, "SELECT"));
  EXPECT_NO_THROW(m_connection->execute_as_model(s.show_role_rights("", "", role)));
  EXPECT_NE(names(s.show_source(DbObject::USER, "", "", account, &column), column).begin()->find("CREATE USER"),
            std::string::npos);

  const std::string renamed = unique("ot_renamed_") + "@localhost";
  // The drop after this uses the new name, so it depends on the rename having worked. The final
  // count of 0 covers the old user name, the new one and the role, which also shows that nothing
  // is left on the server.
  m_connection->execute_no_query(s.rename_object(DbObject::USER, "", "", account, renamed));
  m_connection->execute_no_query(s.drop_object(DbObject::USER, "", "", renamed, ""));
  m_connection->execute_no_query(s.drop_object(DbObject::ROLE, "", "", role, ""));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM mysql.user WHERE user IN ('" + user + "', '" + role + "', '" +
                SqlText::split_account(renamed).first + "')"),
            "0\n");
}

TEST_F(MySQLStatementServer, AnAccountWhoseUserHoldsAnAtIsTheOneActedOn) {
  // 'a@b…'@'%' beside 'a'@'b…', the account a cut at the first "@" would reach.
  const std::string user = unique("ot_a@b");
  // For process 4711 this is `ot_a@b4711@%`: only a cut at the last "@" gives user `ot_a@b4711`
  // and host `%`.
  const std::string account = user + "@%";
  const std::string renamed_user = unique("ot_r@s");
  const std::string renamed = renamed_user + "@%";
  // Built by cutting at the first "@", giving `'ot_a'@'b4711'` in the same example. It has to
  // exist, or a wrongly cut name would hit nothing and leave no trace.
  const std::string decoy = "'" + user.substr(0, user.find('@')) + "'@'" + user.substr(user.find('@') + 1) + "'";
  sql("DROP USER IF EXISTS '" + user + "'@'%', '" + renamed_user + "'@'%', " + decoy + "; CREATE USER '" + user +
      "'@'%'; CREATE USER " + decoy);
  IStatement& s = *m_statement;
  const std::string object = SqlText::quote_identifier(database()) + ".*";

  m_connection->execute_no_query(s.grant_user_rights("", "", account, object, "SELECT, INSERT"));
  m_connection->execute_no_query(s.revoke_user_rights("", "", account, object, "INSERT"));
  // Granting two rights and revoking one shows that both statements reached this account: SELECT
  // stays at Y and INSERT is back at N. Reading the grant table directly keeps the builder's own
  // queries out of the check.
  EXPECT_EQ(sql("SELECT Select_priv, Insert_priv FROM mysql.db WHERE User = '" + user + "' AND Host = '%'"), "Y\tN\n");
  auto grants = names(s.show_user_rights("", "", account), 0);
  EXPECT_TRUE(std::any_of(grants.begin(), grants.end(), [&](const std::string& grant) {
    return grant.find("GRANT SELECT ON") == 0 && grant.find("`" + user + "`@`%`") != std::string::npos;
  })) << *grants.begin();

  // The adapter must split the account the same way when it loads the user's rights. The privilege
  // is filed under the object's kind and unquoted name, and SELECT alone remains after the revoke.
  auto loaded = MetaUser::create_with_names("", "", account);
  m_connection->adapter()->fill_meta_object(*loaded, false, true);
  EXPECT_EQ(loaded->get_privilege("DATABASE:" + database() + ".*"), "SELECT");

  m_connection->execute_no_query(s.rename_object(DbObject::USER, "", "", account, renamed));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM mysql.user WHERE User = '" + renamed_user + "' AND Host = '%'"), "1\n");
  m_connection->execute_no_query(s.drop_object(DbObject::USER, "", "", renamed, ""));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM mysql.user WHERE User = '" + renamed_user + "'"), "0\n");

  // The builder's DROP reaches the same account.
  sql("CREATE USER '" + user + "'@'%'");
  // The first user was renamed and dropped above, so a new one was created for this second route.
  // The object carries only the account name, which is all the builder is given to work from.
  auto again = MetaUser::create_with_names("", "", account);
  for (const auto& statement : m_connection->builder()->delete_statements(*again))
    m_connection->execute_no_query(statement);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM mysql.user WHERE User = '" + user + "'"), "0\n");
  // The neighbour was never touched.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM mysql.user WHERE User = '" + user.substr(0, user.find('@')) + "'"), "1\n");
  // The decoy lives outside the test's database and has to be removed by hand.
  sql("DROP USER " + decoy);
}

TEST_F(MySQLStatementServer, DropsAndRenamesHitOnlyTheirSchema) {
  // The session's current database holds objects of the same names as the test's database.
  const std::string other = unique("ot_other_");
  // Runs statements in the other database through a separate client, so the session under test
  // keeps its own current database.
  auto in_other = [&](const std::string& statements) {
    auto result = orvandel::tests::run_client(account(), other, statements);
    EXPECT_TRUE(result.ok) << result.error;
    return result.output;
  };
  orvandel::tests::run_client(account(), "", "DROP DATABASE IF EXISTS " + other + "; CREATE DATABASE " + other);
  in_other(
      "CREATE TABLE customers (id INT, KEY ix_x (id)); CREATE TABLE kept (id INT); CREATE VIEW customer_sales AS "
      "SELECT 1 AS one; CREATE FUNCTION order_total(p INT) RETURNS INT RETURN p; CREATE PROCEDURE place_order() "
      "BEGIN END; CREATE TRIGGER order_items_before_insert BEFORE INSERT ON customers FOR EACH ROW SET @x = 1;");
  // From here on a name without a schema resolves to the other database. A builder that left the
  // schema out would hit the twin objects there, which the counts at the end would reveal.
  m_connection->execute_no_query(m_statement->change_database(other));

  const std::string db = database();
  IStatement& s = *m_statement;
  // Only the index needs a target, the table it belongs to; the other kinds pass an empty one.
  for (const auto& [kind, name, target] : std::vector<std::tuple<DbObject, std::string, std::string>>{
           {DbObject::TRIGGER, "order_items_before_insert", ""},
           {DbObject::VIEW, "customer_sales", ""},
           {DbObject::FUNCTION, "order_total", ""},
           {DbObject::PROCEDURE, "place_order", ""},
           {DbObject::EVENT, "purge_cancelled_orders", ""},
           {DbObject::INDEX, "ix_customers_country", "customers"},
       })
    m_connection->execute_no_query(s.drop_object(kind, db, db, name, target));
  // Has to come before the rename, after which no `order_items` exists. The emptiness is checked
  // later under the new name `order_lines`.
  m_connection->execute_no_query(s.empty_table(db, db, "order_items"));
  m_connection->execute_no_query(s.rename_object(DbObject::TABLE, db, db, "order_items", "order_lines"));
  // `orders` has a foreign key to `customers`, so the server would refuse the drop. The setting
  // holds for one session only and must therefore go through the connection that runs the drop.
  m_connection->execute_no_query("SET foreign_key_checks = 0");
  m_connection->execute_no_query(s.drop_object(DbObject::TABLE, db, db, "customers", ""));

  // `DATABASE()` here is the test's database, as `sql` does not share the switched session. The
  // list includes views, so it also shows that `customer_sales` is gone; BINARY keeps the order
  // independent of collation.
  EXPECT_EQ(sql("SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() ORDER BY BINARY "
                "table_name"),
            "order_lines\norders\nproducts\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM order_lines"), "0\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM information_schema.routines WHERE routine_schema = DATABASE()"), "0\n");
  // Everything created in the other database must still be there: 2 routines, 1 trigger, 1 index
  // row for `ix_x`, then two tables and the view.
  EXPECT_EQ(in_other("SELECT COUNT(*) FROM information_schema.routines WHERE routine_schema = DATABASE(); "
                     "SELECT COUNT(*) FROM information_schema.triggers WHERE trigger_schema = DATABASE(); "
                     "SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE(); "
                     "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() ORDER BY BINARY "
                     "table_name"),
            "2\n1\n1\ncustomer_sales\ncustomers\nkept\n");
  m_connection->execute_no_query(s.drop_object(DbObject::DATABASE, "", "", other, ""));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = '" + other + "'"), "0\n");
}

TEST_F(MySQLStatementServer, HostileNamesAndFilterValuesReachTheServerAsNamesAndValues) {
  // After C++ unescaping the name holds a single quote, a backtick and one backslash, characters
  // that matter inside quoted names or string values.
  const std::string odd = unique("ot_q'`\\x_");
  const std::string quoted = SqlText::quote_identifier(odd);
  m_connection->execute_no_query("DROP DATABASE IF EXISTS " + quoted);
  m_connection->execute_no_query("CREATE DATABASE " + quoted);
  m_connection->execute_no_query("CREATE TABLE " + quoted + ".`t'``x` (name VARCHAR(40))");
  // Rows come in pairs that differ only where a wildcard would match, such as `50%` and `50x`, or
  // `a_b` and `axb`. The four backslashes become two in SQL and one in the stored value. With the
  // NULL there are eight rows.
  m_connection->execute_no_query(
      "INSERT INTO " + quoted +
      ".`t'``x` VALUES ('50%'), ('50x'), ('a_b'), ('axb'), ('O''Brien'), ('back\\\\slash'), ('it''s'), (NULL)");
  IStatement& s = *m_statement;
  int column = -1;
  // The catalogue must return the bare name, with the doubled backtick of the CREATE statement
  // read as one.
  EXPECT_EQ(names(s.show_tables(odd, odd, &column), column), (Names{"t'`x"}));
  EXPECT_EQ(names(s.show_structure(odd, odd, "t'`x", &column), column), (Names{"name"}));

  // Each filter is field, operator and value, joined by `<;>`. CONTAINS `50%` must not find `50x`,
  // which a live wildcard would. `!CONTAINS` leaves six names, as a comparison with NULL is never
  // true. IN and BETWEEN split their value at the comma, and `back\slash` sorts after `b`, so it
  // falls outside the range. CUSTOMIZE passes its text on as SQL, so there `%` does act as a
  // wildcard.
  const std::vector<std::pair<std::string, Names>> filters = {
      {"name<;>CONTAINS<;>50%", {"50%"}},
      {"name<;>PREFIX<;>a_", {"a_b"}},
      {"name<;>SUFFIX<;>_b", {"a_b"}},
      {"name<;>!CONTAINS<;>%", {"50x", "a_b", "axb", "O'Brien", "back\\slash", "it's"}},
      {"name<;>CONTAINS<;>\\", {"back\\slash"}},
      {"name<;>=<;>O'Brien", {"O'Brien"}},
      {"name<;>IN<;>it's,50x", {"it's", "50x"}},
      {"name<;>=<;>x' OR '1'='1", {}},
      {"name<;>REGEXP<;>^a.b$", {"a_b", "axb"}},
      {"name<;>NULL<;>", {"<null>"}},
      {"name<;>BETWEEN<;>a,b", {"a_b", "axb"}},
      {"name<;>CUSTOMIZE<;>name LIKE 'O%'", {"O'Brien"}},
  };
  for (const auto& [expression, expected] : filters) {
    const std::string where = s.parse_expression(0, expression);
    // Only `name` is selected, so it is column 0. The generated condition is printed on failure.
    EXPECT_EQ(names(s.show_content(odd, odd, "t'`x", "name", where, "", 0, 0), 0), expected) << where;
  }
  // Counts rows, the one holding NULL included.
  EXPECT_EQ(m_connection->execute_as_scalar(s.show_effected(odd, odd, "t'`x", ""))->to_string(), "8");
  m_connection->execute_no_query(s.drop_object(DbObject::DATABASE, "", "", odd, ""));
  // Listing the tables of a dropped database gives an empty result, not an error.
  EXPECT_TRUE(names(s.show_tables(odd, odd, &column), column).empty());
}

}  // namespace
}  // namespace mysql_statement_server_test
