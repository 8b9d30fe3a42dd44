/*
 * Checks the SQL text MySQLBuilder writes when tables, accounts, indexes, triggers, events and
 * loadable functions are created or changed, together with its quoting helpers. The patch tests
 * share one path: build a model, clone it, edit the clone, let Patcher::diff_model compare both,
 * then hand the clone to patch_statements. The diff has to run after the edit and before the
 * builder is asked, because the builder receives just the clone and the former state must reach it
 * through that diff. The version passed to builder_for, MARIADB or MYSQL, decides the dialect, and
 * several tests send one diffed model through both.
 */
#include "vossa/supports/database/mysql/mysql_builder.hpp"

#include <gtest/gtest.h>

#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_external.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_function.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_procedure.hpp"
#include "marnel/meta/meta_role.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_user.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/transform/patcher.hpp"
#include "tests/vossa/database/mysql/mysql_builder_test_support.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace mysql_builder_patch_test {
namespace {

using namespace orvandel::model::meta;
using orvandel::model::transform::Patcher;
using orvandel::vossa::supports::database::mysql::MySQLBuilder;
namespace text = orvandel::vossa::supports::database::builder_text;

using namespace orvandel::tests::mysql_builder;

// ---- table patches -----------------------------------------------------------------------------

std::shared_ptr<MetaTable> loaded_table() {
  // The starting point of the table tests, which address its columns by position: 0 is `id`, the
  // whole primary key, 1 is `name` and 2 is `total`. A column put in between or reordered here
  // would shift the edits of those tests.
  auto table = new_table("orders");
  auto id = add_column(*table, "id", "int");
  id->set_is_primary_key(true), id->set_primary_ordinal(1), id->set_not_null(true);
  add_column(*table, "name", "varchar", 20);
  add_column(*table, "total", "int");
  table->set_attribute("ENGINE", "InnoDB");
  table->set_filled(true);
  return table;
}

// Each case edits its own clone of one origin, so no edit leaks into the next and each expected
// list shows the effect of a single change.
TEST(MySQLBuilderTest, PatchesTables) {
  auto builder = builder_for(MARIADB);
  auto origin = loaded_table();
  // Clone, edit, diff, build: the origin is just read, which lets the cases run in any order. The
  // diff comes after the edit, as a diff of two equal tables would leave nothing to write.
  auto patch = [&](const std::function<void(MetaTable&)>& edit) {
    auto edited = origin->clone_as<MetaTable>();
    edit(*edited);
    Patcher::create()->diff_model(*origin, *edited);
    return builder->patch_statements(*edited, true);
  };
  using Strings = std::vector<std::string>;
  // An untouched clone yields an empty list, not an ALTER TABLE without clauses, which a server
  // would refuse.
  EXPECT_EQ(patch([](MetaTable&) {}), Strings{});
  EXPECT_EQ(patch([](MetaTable& t) { t.set_comment("it's"); }),
            Strings{"ALTER TABLE `shop`.`orders`\n    COMMENT='it\\'s'"});
  // A renamed column keeps its place and its data.
  EXPECT_EQ(patch([](MetaTable& t) {
              // `__name__` holds the former name next to the new one. CHANGE COLUMN needs both,
              // `name` to find the column and `title` to write, and it repeats the full definition
              // because the server takes the column's type from the clause.
              t.get_columns()[1]->set_name("title");
              t.get_columns()[1]->set_attribute("__name__", "name");
            }),
            Strings{"ALTER TABLE `shop`.`orders`\n    CHANGE COLUMN `name` `title` varchar(20) NULL AFTER `id`"});
  // A new column before a changed one: the change is placed after a column that stands already.
  EXPECT_EQ(patch([](MetaTable& t) {
              // Inserting at position 2 pushes `total` to 3, which the last edit relies on.
              // Clauses run in order: `total` goes after `name`, then `code` goes after `name` too
              // and lands between them, giving id, name, code, total. Placing `total` after `code`
              // would name a column that does not exist at that point.
              auto added = MetaColumn::create_with_type("code", 0, "char");
              added->set_length(2);
              t.get_columns().insert(t.get_columns().begin() + 2, added);
              t.get_columns()[3]->set_not_null(true);
            }),
            Strings{"ALTER TABLE `shop`.`orders`\n    MODIFY COLUMN `total` int NOT NULL AFTER `name`,\n"
                    "    ADD COLUMN `code` char(2) NULL AFTER `name`"});
  // A column joining the key replaces the key that was there.
  EXPECT_EQ(patch([](MetaTable& t) {
              // `name` gets ordinal 2 behind the 1 of `id`, so the new key reads (`id`, `name`).
              // The old key must go first within the statement, as a table holds one primary key.
              t.get_columns()[1]->set_is_primary_key(true);
              t.get_columns()[1]->set_primary_ordinal(2);
            }),
            Strings{"ALTER TABLE `shop`.`orders`\n    DROP PRIMARY KEY,\n    ADD PRIMARY KEY (`id`, `name`)"});
  EXPECT_EQ(patch([](MetaTable& t) {
              // No column is left in the key, so DROP PRIMARY KEY stands without an ADD. `total`
              // is gone from the clone, yet its drop is still written: the name comes by way of
              // the diff.
              t.get_columns()[0]->set_is_primary_key(false);
              t.get_columns().erase(t.get_columns().begin() + 2);
            }),
            Strings{"ALTER TABLE `shop`.`orders`\n    DROP COLUMN `total`,\n    DROP PRIMARY KEY"});
  EXPECT_EQ(patch([](MetaTable& t) {
              // The rename is a statement of its own and runs first, which is why the ALTER TABLE
              // after it addresses `orders2`. Swapping the two would aim the ALTER at a name that
              // is not there yet.
              t.set_name("orders2");
              t.set_attribute("ENGINE", "Aria");
              t.set_attribute("ROW_FORMAT", "PAGE");
            }),
            (Strings{"RENAME TABLE `shop`.`orders` TO `shop`.`orders2`",
                     "ALTER TABLE `shop`.`orders2`\n    ENGINE=Aria ROW_FORMAT=PAGE"}));
}

// One origin with a foreign key, a check and an index passes through four kinds of edit: all
// removed, all changed, an index without columns, and a foreign key with a very long name.
TEST(MySQLBuilderTest, PatchesConstraintsOfATable) {
  auto builder = builder_for(MARIADB);
  auto origin = loaded_table();
  // The foreign key is pushed first and the check second; the casts further down reach them as
  // constraints 0 and 1 and would yield null pointers if the order changed.
  auto key = MetaForeignKey::create_with_names("shop", "shop", "fk_total");
  key->set_local_columns("total");
  key->set_refer_table("totals");
  key->set_refer_columns("id");
  origin->get_constraints().push_back(key);
  origin->get_constraints().push_back(MetaCheck::create_with_names("shop", "shop", "ck", "`total` > 0"));
  auto index = MetaIndex::create_with_names("shop", "shop", "orders", "ix_name");
  index->set_columns({"name"});
  origin->get_indexes().push_back(index);

  auto edited = origin->clone_as<MetaTable>();
  edited->get_constraints().clear();
  edited->get_indexes().clear();
  Patcher::create()->diff_model(*origin, *edited);
  // Dropped within the one ALTER TABLE, so that a statement the server refuses drops nothing; a
  // foreign key by its kind, as MariaDB drops no key by DROP CONSTRAINT beside a constraint added.
  edited->get_constraints().push_back(MetaCheck::create_with_names("shop", "shop", "ck_name", "`name` <> ''"));
  // The same clone is compared a second time after a further edit. The expected statement has each
  // drop once, so a repeated diff must replace the earlier result and not pile up on it.
  Patcher::create()->diff_model(*origin, *edited);
  EXPECT_EQ(builder->patch_statements(*edited, true),
            (std::vector<std::string>{"ALTER TABLE `shop`.`orders`\n    DROP CONSTRAINT `ck`,\n"
                                      "    DROP FOREIGN KEY `fk_total`,\n    DROP INDEX `ix_name`,\n"
                                      "    ADD CONSTRAINT `ck_name` CHECK (`name` <> '')"}));

  // A changed check is dropped and added again in that statement; a changed foreign key, which no
  // server drops and adds under one name in one statement, is added under an interim name and
  // takes its own back once the server took it.
  edited = origin->clone_as<MetaTable>();
  // Three edits that keep their names: the delete rule, the check's expression and the index kind.
  // Each name must be freed by a drop before it is added again, which puts the drops ahead of the
  // adds in the expected text.
  std::dynamic_pointer_cast<MetaForeignKey>(edited->get_constraints()[0])->set_delete_action("CASCADE");
  std::dynamic_pointer_cast<MetaCheck>(edited->get_constraints()[1])->set_check("`total` >= 0");
  edited->get_indexes()[0]->set_kind("UNIQUE");
  Patcher::create()->diff_model(*origin, *edited);
  // Both statements carry the same clause: the first adds it as `fk_total__new`, the second drops
  // that one and adds it as `fk_total`. Should the second be refused, the reference is still held
  // under the interim name.
  const std::string key_clause = "FOREIGN KEY (`total`) REFERENCES `totals` (`id`) ON DELETE CASCADE";
  EXPECT_EQ(
      builder->patch_statements(*edited, true),
      (std::vector<std::string>{
          "ALTER TABLE `shop`.`orders`\n    DROP CONSTRAINT `ck`,\n    DROP FOREIGN KEY `fk_total`,\n"
          "    DROP INDEX `ix_name`,\n    ADD UNIQUE INDEX `ix_name` (`name`),\n"
          "    ADD CONSTRAINT `fk_total__new` " +
              key_clause + ",\n    ADD CONSTRAINT `ck` CHECK (`total` >= 0)",
          "ALTER TABLE `shop`.`orders` DROP FOREIGN KEY `fk_total__new`, ADD CONSTRAINT `fk_total` " + key_clause}));
  // MySQL names what it drops by its kind.
  EXPECT_EQ(
      builder_for(MYSQL)
          ->patch_statements(*edited, true)
          .front()
          .rfind("ALTER TABLE `shop`.`orders`\n    DROP CHECK `ck`,\n    DROP FOREIGN KEY `fk_total`,\n    DROP INDEX",
                 0),
      0u);

  // An index without a column is left out: an added one is not added, one emptied stays as it is.
  edited = origin->clone_as<MetaTable>();
  edited->get_indexes()[0]->set_columns({});
  edited->get_indexes().push_back(MetaIndex::create_with_names("shop", "shop", "orders", "ix_new"));
  // A real change beside the two incomplete indexes. Without it there would be nothing to write
  // and no statement in which to look for a stray INDEX clause.
  edited->get_columns()[1]->set_comment("named");
  Patcher::create()->diff_model(*origin, *edited);
  const auto unfinished = builder->patch_statements(*edited, true);
  // ASSERT ends the test here if the count is off, so that unfinished[0] below is not read from an
  // empty list.
  ASSERT_EQ(unfinished.size(), 1u);
  EXPECT_EQ(unfinished[0].find("INDEX"), std::string::npos) << unfinished[0];
  EXPECT_NE(unfinished[0].find("COMMENT 'named'"), std::string::npos) << unfinished[0];

  // The interim name stays within the 64 characters of a name, counted as characters.
  std::string long_name;
  // 62 characters of two bytes each, 124 bytes in all. With the five characters of `__new` the
  // name would reach 67, three above the limit, so it has to be cut.
  for (int i = 0; i < 62; ++i) long_name += "\xc3\xa9";
  // The origin itself is renamed before it is cloned. Both sides then have the long name, and the
  // delete rule is the one difference the diff can find.
  origin->get_constraints()[0]->set_name(long_name);
  edited = origin->clone_as<MetaTable>();
  std::dynamic_pointer_cast<MetaForeignKey>(edited->get_constraints()[0])->set_delete_action("CASCADE");
  Patcher::create()->diff_model(*origin, *edited);
  const auto statements = builder->patch_statements(*edited, true);
  ASSERT_EQ(statements.size(), 2u);
  // 64 less the five of `__new` leaves 59 characters, and substr counts bytes, hence 59 * 2 = 118.
  // A cut made by counting bytes would keep fewer characters and could split one in half.
  EXPECT_NE(statements[0].find("ADD CONSTRAINT `" + long_name.substr(0, 59 * 2) + "__new` FOREIGN KEY"),
            std::string::npos)
      << statements[0];
}

// ---- accounts ----------------------------------------------------------------------------------

TEST(MySQLBuilderTest, CreatesAccountsWithTheirGrants) {
  // The name holds user and host in one string, split when it is quoted: app@% becomes 'app'@'%'.
  auto user = MetaUser::create_with_names("", "", "app@%");
  user->set_password("s'cret");
  user->set_attribute("SSL_TYPE", "SPECIFIED");
  user->set_attribute("X509_CIPHER", "AES");
  user->set_attribute("MAX_QUERIES_PER_HOUR", "100");
  // A limit of 0 stands for no limit and is left out, so WITH lists just MAX_QUERIES_PER_HOUR.
  user->set_attribute("MAX_USER_CONNECTIONS", "0");
  user->set_attribute("PASSWORD_POLICY", "INTERVAL");
  user->set_attribute("PASSWORD_INTERVAL", "30");
  // The flag after each role tells whether it comes with ADMIN OPTION. The plain grants are
  // written before those with the option, so r2 precedes r1 although it is listed second.
  user->set_attribute("ROLES", "r1@%=true,r2@%=false");
  // r3 is not among the ROLES above and drops out of SET DEFAULT ROLE, since an account cannot
  // default to a role it was not granted. The statement also has to follow the role grants for
  // that reason.
  user->set_attribute("DEFAULTS", "r2@%,r3@%");
  // G grants, W grants with the grant option, and D is left out. One W is enough for WITH GRANT
  // OPTION on the whole statement: SELECT=G and PROCESS=W share one GRANT, while RELOAD=D does not
  // appear.
  user->set_privilege("SERVER", "SELECT=G,PROCESS=W,RELOAD=D");
  user->set_privilege("TABLE:shop.orders", "SELECT=G,INSERT=W,UPDATE=D");
  // Entries without a mark count as granted, and GRANT OPTION as an entry of its own turns into
  // the closing WITH GRANT OPTION instead of joining the list of privileges.
  user->set_privilege("DATABASE:shop.*", "SELECT,INSERT,GRANT OPTION");
  user->set_privilege("FUNCTION:shop.total", "Execute");
  // A column privilege is granted on its table, with the column in parentheses after each
  // privilege, so `status` is written twice.
  user->set_privilege("COLUMN:shop.orders.status", "SELECT,UPDATE");
  // The object grants come out in the order of this list. The server grant ahead of them and the
  // column grant after them are written although neither key is listed here.
  user->set_privilege("OBJECT", "TABLE:shop.orders,DATABASE:shop.*,FUNCTION:shop.total");
  user->set_comment("the app");
  EXPECT_EQ(builder_for(MYSQL)->create_statements(*user, true),
            (std::vector<std::string>{
                "CREATE USER 'app'@'%' IDENTIFIED BY 's\\'cret' REQUIRE CIPHER 'AES' WITH MAX_QUERIES_PER_HOUR 100 "
                "PASSWORD EXPIRE INTERVAL 30 DAY COMMENT 'the app'",
                "GRANT 'r2'@'%' TO 'app'@'%'", "GRANT 'r1'@'%' TO 'app'@'%' WITH ADMIN OPTION",
                "SET DEFAULT ROLE 'r2'@'%' TO 'app'@'%'", "GRANT SELECT, PROCESS ON *.* TO 'app'@'%' WITH GRANT OPTION",
                "GRANT SELECT, INSERT ON TABLE `shop`.`orders` TO 'app'@'%' WITH GRANT OPTION",
                "GRANT SELECT, INSERT ON `shop`.* TO 'app'@'%' WITH GRANT OPTION",
                "GRANT EXECUTE ON FUNCTION `shop`.`total` TO 'app'@'%'",
                "GRANT SELECT (`status`), UPDATE (`status`) ON TABLE `shop`.`orders` TO 'app'@'%'"}));

  // Read from the server, an account keeps the hash it has.
  auto copied = MetaUser::create_with_names("", "", "app@localhost");
  copied->set_password("*9DA8ACBED87917B42EF1142E29B63AB259AF9E85");
  copied->set_attribute("PLUGIN", "mysql_native_password");
  // With the filled mark and a plugin, the stored value goes after AS as it stands. The first
  // account has neither and gets IDENTIFIED BY, where the server hashes a plain password itself; a
  // hash written there would be hashed again.
  copied->set_filled(true);
  // build_create gives one string that ends in a semicolon, while create_statements gives a list
  // whose entries have none.
  EXPECT_EQ(builder_for(MARIADB)->build_create(*copied, true),
            "CREATE USER 'app'@'localhost' IDENTIFIED WITH mysql_native_password AS "
            "'*9DA8ACBED87917B42EF1142E29B63AB259AF9E85';");

  // An empty host leaves just the quoted name, 'reader'. ROLES are granted to the role and MEMBERS
  // receive it, so the two lists are written in opposite directions. DEFAULTS adds no statement
  // for a role.
  auto role = MetaRole::create_with_names("", "", "reader@");
  role->set_attribute("MEMBERS", "app@%=false,boss@%=true");
  role->set_attribute("ROLES", "base@=false");
  role->set_attribute("DEFAULTS", "base@");
  EXPECT_EQ(builder_for(MARIADB)->create_statements(*role, true),
            (std::vector<std::string>{"CREATE ROLE 'reader'", "GRANT 'base' TO 'reader'", "GRANT 'reader' TO 'app'@'%'",
                                      "GRANT 'reader' TO 'boss'@'%' WITH ADMIN OPTION"}));
}

// A name holding "." stays one name: the key keeps its parts apart.
TEST(MySQLBuilderTest, GrantsOnDottedNamesGoToTheirObject) {
  // The key is split at its dots first and %2E is turned back afterwards. shop.x%2Ey.c%2Ed thus
  // gives three parts, `shop`, `x.y` and `c.d`; decoded first, it would fall into five.
  auto user = MetaUser::create_with_names("", "", "app@%");
  user->set_privilege("DATABASE:a%2Eb.*", "SELECT");
  user->set_privilege("TABLE:shop.x%2Ey", "INSERT=G");
  user->set_privilege("COLUMN:shop.x%2Ey.c%2Ed", "UPDATE");
  user->set_privilege("OBJECT", "DATABASE:a%2Eb.*,TABLE:shop.x%2Ey,COLUMN:shop.x%2Ey.c%2Ed");
  EXPECT_EQ(builder_for(MARIADB)->create_statements(*user, true),
            (std::vector<std::string>{"CREATE USER 'app'@'%'", "GRANT SELECT ON `a.b`.* TO 'app'@'%'",
                                      "GRANT INSERT ON TABLE `shop`.`x.y` TO 'app'@'%'",
                                      "GRANT UPDATE (`c.d`) ON TABLE `shop`.`x.y` TO 'app'@'%'"}));
}

TEST(MySQLBuilderTest, PatchesAccounts) {
  // The origin mixes both ways of writing privileges, marks such as SELECT=G and plain mixed-case
  // names such as Select, so that the edits below can be compared across them.
  auto origin = MetaUser::create_with_names("", "", "app@%");
  origin->set_password("*HASH");
  origin->set_attribute("PLUGIN", "mysql_native_password");
  origin->set_attribute("ROLES", "r1@%=true,r2@%=false");
  origin->set_privilege("SERVER", "SELECT=G,INSERT=G,CREATE VIEW=G");
  origin->set_privilege("TABLE:shop.orders", "Select,Update,Grant option");
  origin->set_privilege("OBJECT", "TABLE:shop.orders");
  origin->set_filled(true);
  // The version defaults to MARIADB; the last case passes MYSQL to show where the dialects part.
  auto patch = [&](const std::function<void(MetaUser&)>& edit, const char* version = MARIADB) {
    auto edited = origin->clone_as<MetaUser>();
    edit(*edited);
    Patcher::create()->diff_model(*origin, *edited);
    return builder_for(version)->patch_statements(*edited, true);
  };
  using Strings = std::vector<std::string>;
  EXPECT_EQ(patch([](MetaUser&) {}), Strings{});
  EXPECT_EQ(patch([](MetaUser& u) { u.set_name("app@localhost"); }),
            Strings{"RENAME USER 'app'@'%' TO 'app'@'localhost'"});
  // A password changed by the edit is taken as plain text and goes after BY. The other cases leave
  // it alone, and none of their statements mentions the stored hash.
  EXPECT_EQ(patch([](MetaUser& u) { u.set_password("new"); }), Strings{"ALTER USER 'app'@'%' IDENTIFIED BY 'new'"});
  EXPECT_EQ(patch([](MetaUser& u) { u.set_attribute("MAX_USER_CONNECTIONS", "5"); }),
            Strings{"ALTER USER 'app'@'%' WITH MAX_USER_CONNECTIONS 5"});
  // Upgrade to the grant option, a removed privilege whose name is part of another one's.
  EXPECT_EQ(patch([](MetaUser& u) { u.set_privilege("SERVER", "SELECT=W,CREATE VIEW=W"); }),
            (Strings{"REVOKE INSERT ON *.* FROM 'app'@'%'",
                     "GRANT SELECT, CREATE VIEW ON *.* TO 'app'@'%' WITH GRANT OPTION"}));
  // Spelling and case do not count as a change: Select and SELECT=G match, so SELECT appears
  // nowhere. UPDATE is gone and is revoked, DELETE is new and is granted. No entry carries W any
  // longer, so the grant option is taken back by a REVOKE of its own.
  EXPECT_EQ(patch([](MetaUser& u) { u.set_privilege("TABLE:shop.orders", "SELECT=G,DELETE=G"); }),
            (Strings{"REVOKE UPDATE ON TABLE `shop`.`orders` FROM 'app'@'%'",
                     "REVOKE GRANT OPTION ON TABLE `shop`.`orders` FROM 'app'@'%'",
                     "GRANT DELETE ON TABLE `shop`.`orders` TO 'app'@'%'"}));
  // Three outcomes at once: r2 is missing and is revoked, r1 stays but loses its admin right
  // alone, and r3 is new. The default role comes last because r3 must be granted by then; MariaDB
  // writes FOR where MySQL writes TO.
  EXPECT_EQ(patch([](MetaUser& u) {
              u.set_attribute("ROLES", "r1@%=false,r3@%=true");
              u.set_attribute("DEFAULTS", "r3@%");
            }),
            (Strings{"REVOKE 'r2'@'%' FROM 'app'@'%'", "REVOKE ADMIN OPTION FOR 'r1'@'%' FROM 'app'@'%'",
                     "GRANT 'r3'@'%' TO 'app'@'%' WITH ADMIN OPTION", "SET DEFAULT ROLE 'r3'@'%' FOR 'app'@'%'"}));
  // MySQL has the role revoked and granted anew without the option, in place of REVOKE ADMIN
  // OPTION FOR. r2 is unchanged and stays out of the list.
  EXPECT_EQ(patch([](MetaUser& u) { u.set_attribute("ROLES", "r1@%=false,r2@%=false"); }, MYSQL),
            (Strings{"REVOKE 'r1'@'%' FROM 'app'@'%'", "GRANT 'r1'@'%' TO 'app'@'%'"}));
}

// An unacceptable value comes back as an empty string, refused as a whole and not trimmed to its
// valid part.
TEST(MySQLBuilderTest, FormatsOptionValues) {
  MySQLBuilder builder;
  EXPECT_EQ(builder.option_format("ENGINE", "InnoDB"), "InnoDB");
  EXPECT_EQ(builder.option_format("COMPRESSION", "zl'ib"), "'zl\\'ib'");
  // Option names are matched by case: COMPRESSION is written as a quoted string, while the
  // lower-case spelling takes the general path, where a single plain word passes unquoted.
  EXPECT_EQ(builder.option_format("compression", "zlib"), "zlib");
  EXPECT_EQ(builder.option_format("ENGINE", "InnoDB; DROP TABLE t"), "");
  // Each option by its type: numbers checked, keywords from their list, merge tables as names.
  const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> cases = {
      {{"KEY_BLOCK_SIZE", "8"}, "8"},
      {{"KEY_BLOCK_SIZE", "10"}, ""},
      {{"AUTO_INCREMENT", "18446744073709551615"}, "18446744073709551615"},
      {{"AUTO_INCREMENT", "abc"}, ""},
      {{"MAX_ROWS", "-1"}, ""},
      {{"CHECKSUM", "1"}, "1"},
      {{"CHECKSUM", "2"}, ""},
      {{"PACK_KEYS", "default"}, "DEFAULT"},
      {{"STATS_SAMPLE_PAGES", "DEFAULT"}, "DEFAULT"},
      {{"INSERT_METHOD", "last"}, "LAST"},
      {{"INSERT_METHOD", "1"}, ""},
      {{"ROW_FORMAT", "Dynamic"}, "DYNAMIC"},
      {{"ROW_FORMAT", "WIDE"}, ""},
      {{"UNION", "(t1, `we``ird`)"}, "(`t1`,`we``ird`)"},
      {{"UNION", "a,b"}, "(`a`,`b`)"},
  };
  // The pairs sit at the edges of each type. 18446744073709551615 is the largest unsigned 64-bit
  // number, which a signed parse would refuse. Keywords match in any case and come out in upper
  // case. UNION accepts its list with or without parentheses and quotes each name anew, keeping a
  // doubled backtick doubled.
  for (const auto& [option, expected] : cases)
    EXPECT_EQ(builder.option_format(option.first, option.second), expected) << option.first << "=" << option.second;
  // The last @ divides user from host, so an earlier one stays in the user name. Without an @ no
  // host part is written.
  EXPECT_EQ(builder.quote_account("we@ird@host"), "'we@ird'@'host'");
  EXPECT_EQ(builder.quote_account("plain"), "'plain'");
}

// Values are parsed and written anew, not copied. A comma inside quotes does not split, unquoted
// words are trimmed, and the list ends where something other than a comma follows a closing quote,
// so 'x'); DROP TABLE t; -- leaves just 'x'. A doubled quote comes back as a backslash and a
// quote.
TEST(MySQLBuilderTest, QuotesEveryValueOfAnEnumeration) {
  auto builder = builder_for(MARIADB);
  for (const auto& [typed, written] : std::vector<std::pair<std::string, std::string>>{
           {"'it''s','a,b'", "enum('it\\'s','a,b')"},
           {"a, b", "enum('a','b')"},
           {"'x'); DROP TABLE t; --", "enum('x')"},
           // The server's escapes in a column type are read back to their bytes.
           {"'\\0a','x\\\\y','q''r','n\\nl','c\\rr','z\\Zz'", "enum('\\0a','x\\\\y','q\\'r','n\\nl','c\\rr','z\\Zz')"},
       }) {
    auto table = new_table();
    add_column(*table, "mood", "enum")->set_enum_values(typed);
    EXPECT_NE(create_table(*builder, *table).find("`mood` " + written), std::string::npos) << typed;
  }
}

TEST(MySQLBuilderTest, WritesTheRulesOfAForeignKeyAsTheServerReadsThem) {
  auto table = new_table("kid");
  add_column(*table, "parent_id", "int");
  auto key = MetaForeignKey::create_with_names("shop", "shop", "fk");
  key->set_local_columns("parent_id");
  key->set_refer_table("parent");
  key->set_refer_columns("id");
  // The two rules mean the same to InnoDB but are kept apart in the text: RESTRICT is what
  // MariaDB's output leaves out, while NO ACTION is written for both servers.
  key->set_delete_action("RESTRICT");
  key->set_update_action("NO ACTION");
  table->get_constraints().push_back(key);
  // MariaDB's own default is RESTRICT, and an explicit one in a later ALTER can turn into NO ACTION.
  EXPECT_NE(create_table(*builder_for(MARIADB), *table).find("REFERENCES `parent` (`id`) ON UPDATE NO ACTION\n"),
            std::string::npos);
  EXPECT_NE(create_table(*builder_for(MYSQL), *table)
                .find("REFERENCES `parent` (`id`) ON DELETE RESTRICT ON UPDATE NO ACTION\n"),
            std::string::npos);
}

TEST(MySQLBuilderTest, ReplacesAnIndexAndATriggerWithoutLosingThem) {
  auto builder = builder_for(MARIADB);
  auto loaded = MetaIndex::create_with_names("shop", "shop", "orders", "ix_total");
  loaded->append("total");
  auto edited = loaded->clone_as<MetaIndex>();
  // An entry may carry a direction after the column. Just the column is quoted, giving `total`
  // DESC; quoting the whole entry would name a column that does not exist.
  edited->set_columns({"total DESC", "id"});
  Patcher::create()->diff_model(*loaded, *edited);
  // The drop and the add share one ALTER TABLE, so a refused new index leaves the old one
  // standing.
  EXPECT_EQ(builder->patch_statements(*edited, true),
            (std::vector<std::string>{
                "ALTER TABLE `shop`.`orders` DROP INDEX `ix_total`, ADD INDEX `ix_total` (`total` DESC, `id`)"}));

  auto trigger = MetaTrigger::create_with_names("shop", "shop", "trg");
  trigger->set_target("orders");
  trigger->set_timing("BEFORE");
  trigger->set_event("INSERT");
  trigger->set_body("SET NEW.total = 1");
  auto changed = trigger->clone_as<MetaTrigger>();
  changed->set_body("SET NEW.total = 2");
  Patcher::create()->diff_model(*trigger, *changed);
  auto statements = builder->patch_statements(*changed, true);
  ASSERT_EQ(statements.size(), 1u);
  // rfind with position 0 can match at the start alone, so a result of 0 means the statement
  // begins with this text.
  EXPECT_EQ(statements.front().rfind("CREATE OR REPLACE TRIGGER `shop`.`trg` BEFORE INSERT", 0), 0u);
  // A renamed trigger stands before the old one goes; MySQL has no replacing statement.
  auto renamed = trigger->clone_as<MetaTrigger>();
  renamed->set_name("trg2");
  Patcher::create()->diff_model(*trigger, *renamed);
  statements = builder->patch_statements(*renamed, true);
  // Two statements in this order: if the server refuses the new trigger, a caller that stops there
  // still has the old one.
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0].rfind("CREATE TRIGGER `shop`.`trg2`", 0), 0u);
  EXPECT_EQ(statements[1], "DROP TRIGGER IF EXISTS `shop`.`trg`");
  Patcher::create()->diff_model(*trigger, *changed);
  // The name is unchanged and thus taken, so here the drop has to come first, unlike the rename
  // above.
  statements = builder_for(MYSQL)->patch_statements(*changed, true);
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0], "DROP TRIGGER IF EXISTS `shop`.`trg`");
}

// The table designer's triggers: MariaDB replaces a changed one in one statement and keeps its place
// among the triggers of its timing and event; a renamed one is made before the old one goes. MySQL
// drops a changed one first.
TEST(MySQLBuilderTest, ReplacesTheTriggersOfATableWithoutLosingThem) {
  auto origin = loaded_table();
  for (const char* name : {"t1", "t2", "t3"}) {
    auto trigger = MetaTrigger::create_with_names("shop", "shop", name);
    trigger->set_target("orders");
    trigger->set_timing("BEFORE");
    trigger->set_event("INSERT");
    // name[1] is the digit of the name, so t3 gets the body SET NEW.total = 3, which its renamed
    // copy must still carry.
    trigger->set_body(std::string("SET NEW.total = ") + name[1]);
    origin->get_triggers().push_back(trigger);
  }
  auto edited = origin->clone_as<MetaTable>();
  // t1 changes its body and t3 its name, while t2 stays untouched and serves both as the anchor:
  // t1 has nothing before it and PRECEDES `t2`, t3b FOLLOWS it.
  edited->get_triggers()[0]->set_body("SET NEW.total = 10");
  edited->get_triggers()[2]->set_name("t3b");
  Patcher::create()->diff_model(*origin, *edited);
  using Strings = std::vector<std::string>;
  EXPECT_EQ(builder_for(MARIADB)->patch_statements(*edited, true),
            (Strings{"CREATE OR REPLACE TRIGGER `shop`.`t1` BEFORE INSERT ON `shop`.`orders` FOR EACH ROW PRECEDES "
                     "`t2`\nSET NEW.total = 10",
                     "CREATE TRIGGER `shop`.`t3b` BEFORE INSERT ON `shop`.`orders` FOR EACH ROW FOLLOWS `t2`\n"
                     "SET NEW.total = 3",
                     "DROP TRIGGER IF EXISTS `shop`.`t3`"}));
  // Just t1, whose name is taken, is dropped ahead of its creation. t3b has a free name and is
  // made before t3 goes, as on MariaDB.
  EXPECT_EQ(builder_for(MYSQL)->patch_statements(*edited, true),
            (Strings{"DROP TRIGGER IF EXISTS `shop`.`t1`",
                     "CREATE TRIGGER `shop`.`t1` BEFORE INSERT ON `shop`.`orders` FOR EACH ROW PRECEDES `t2`\n"
                     "SET NEW.total = 10",
                     "CREATE TRIGGER `shop`.`t3b` BEFORE INSERT ON `shop`.`orders` FOR EACH ROW FOLLOWS `t2`\n"
                     "SET NEW.total = 3",
                     "DROP TRIGGER IF EXISTS `shop`.`t3`"}));
  // The second of two changed ones follows the first, which stands by then.
  edited = origin->clone_as<MetaTable>();
  // With t1 and t2 both dropped first, t3 is the one left to refer to. t1 therefore PRECEDES `t3`,
  // and t2, created next, can follow t1.
  edited->get_triggers()[0]->set_body("SET NEW.total = 10");
  edited->get_triggers()[1]->set_body("SET NEW.total = 20");
  Patcher::create()->diff_model(*origin, *edited);
  const auto statements = builder_for(MYSQL)->patch_statements(*edited, true);
  ASSERT_EQ(statements.size(), 4u);
  EXPECT_NE(statements[2].find("FOR EACH ROW PRECEDES `t3`"), std::string::npos) << statements[2];
  EXPECT_NE(statements[3].find("FOR EACH ROW FOLLOWS `t1`"), std::string::npos) << statements[3];
}

// What a caller that stops at a failure still runs: the restore of each session setting saved
// before the failure (the failed statement itself when it is that restore), the inner one first,
// and nothing for a setting saved after it.
TEST(MySQLBuilderTest, NamesTheStatementsThatPutTheSessionBack) {
  auto builder = builder_for(MARIADB);
  auto event = MetaEvent::create_with_names("shop", "shop", "e");
  event->set_schedule("EVERY 1 DAY");
  event->set_body("DELETE FROM t");
  event->set_attribute("TIME_ZONE", "+05:00");
  event->set_attribute("SQL_MODE", "ANSI_QUOTES");
  auto trigger = MetaTrigger::create_with_names("shop", "shop", "tr");
  trigger->set_target("t");
  trigger->set_timing("BEFORE");
  trigger->set_event("INSERT");
  trigger->set_body("SET NEW.a = 1");
  trigger->set_attribute("SQL_MODE", "");
  auto statements = builder->create_statements(*event, true);
  for (auto& statement : builder->create_statements(*trigger, true)) statements.push_back(statement);
  // The cases below rest on these positions. In the event's part, 0 saves sql_mode and 1 sets it,
  // 2 saves time_zone and 3 sets it, 4 creates the event, 5 restores time_zone and 6 restores
  // sql_mode. The trigger's part saves at 7, sets at 8, creates at 9 and restores at 10.
  ASSERT_EQ(statements.size(), 11u);
  ASSERT_EQ(statements[4].rfind("CREATE EVENT", 0), 0u);
  ASSERT_EQ(statements[9].rfind("CREATE TRIGGER", 0), 0u);
  using Strings = std::vector<std::string>;
  const Strings both = {"SET time_zone = @saved_time_zone", "SET sql_mode = @saved_sql_mode"};
  struct Case {
    // Position of the failed statement in the list; 11, the size of the list, stands for no
    // failure.
    std::size_t failed;
    Strings restoring;
  };
  // A failed save at 0 or 2 has nothing of its own to restore, while a failed restore at 5 or 6 is
  // run again. At 9 the event's settings are already back, so just the trigger's sql_mode remains.
  // It shares @saved_sql_mode with the event, which works because the event's restore at 6 runs
  // before the save at 7.
  for (const auto& c : std::vector<Case>{{0, {}},
                                         {1, {"SET sql_mode = @saved_sql_mode"}},
                                         {2, {"SET sql_mode = @saved_sql_mode"}},
                                         {3, both},
                                         {4, both},
                                         {5, both},
                                         {6, {"SET sql_mode = @saved_sql_mode"}},
                                         {9, {"SET sql_mode = @saved_sql_mode"}},
                                         {10, {"SET sql_mode = @saved_sql_mode"}},
                                         {11, {}}})
    EXPECT_EQ(builder->restoring_statements(statements, c.failed), c.restoring) << c.failed;
}

// An event is altered in one statement that reaches every clause, its name and an emptied comment
// included; a loadable function is replaced in one statement on MariaDB.
TEST(MySQLBuilderTest, AltersEventsAndReplacesLoadableFunctions) {
  auto origin = MetaEvent::create_with_names("shop", "shop", "purge");
  origin->set_definer("app@%");
  origin->set_schedule("EVERY 1 DAY");
  origin->set_completion("PRESERVE");
  origin->set_state("ENABLED");
  origin->set_comment("daily");
  origin->set_body("DELETE FROM t WHERE a < 0");
  auto edited = origin->clone_as<MetaEvent>();
  edited->set_name("purge2");
  edited->set_schedule("EVERY 2 DAY");
  // An emptied comment must be written as COMMENT '', since ALTER EVENT keeps the old value of a
  // clause that is left out and "daily" would survive.
  edited->set_comment("");
  edited->set_state("DISABLED");
  // The statement finds the event by its former name and renames it inside, so `purge` and
  // `purge2` both appear. Definer, completion and body are written too, although they did not
  // change.
  Patcher::create()->diff_model(*origin, *edited);
  for (const char* version : {MARIADB, MYSQL})
    EXPECT_EQ(builder_for(version)->patch_statements(*edited, true),
              std::vector<std::string>{"ALTER DEFINER='app'@'%' EVENT `shop`.`purge`\n  ON SCHEDULE EVERY 2 DAY\n"
                                       "  ON COMPLETION PRESERVE\n  RENAME TO `shop`.`purge2`\n  DISABLE\n"
                                       "  COMMENT ''\n  DO DELETE FROM t WHERE a < 0"})
        << version;

  auto function = MetaExternal::create_with_names("", "", "udf");
  function->set_return_type("INTEGER");
  function->set_attribute("SONAME", "udf.so");
  auto changed = function->clone_as<MetaExternal>();
  changed->set_return_type("REAL");
  Patcher::create()->diff_model(*function, *changed);
  EXPECT_EQ(builder_for(MARIADB)->patch_statements(*changed, true),
            std::vector<std::string>{"CREATE OR REPLACE FUNCTION `udf` RETURNS REAL SONAME 'udf.so'"});
  // Without a replacing form the old function has to go first, as its name is taken; between the
  // two statements `udf` does not exist.
  EXPECT_EQ(builder_for(MYSQL)->patch_statements(*changed, true),
            (std::vector<std::string>{"DROP FUNCTION IF EXISTS `udf`",
                                      "CREATE FUNCTION `udf` RETURNS REAL SONAME 'udf.so'"}));
}

}  // namespace
}  // namespace mysql_builder_patch_test
