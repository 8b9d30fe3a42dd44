// The one statement an import sends per row, and the imports that cannot start.

#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/supports/data/extractors/import_statements.hpp"

namespace orvandel::vossa::supports::data::extractors::import_statements_test {
namespace {

using Values = std::vector<std::optional<std::string>>;
using Names = std::vector<std::string>;

enum class Key { PRIMARY, UNIQUE, NONE };

// items(id INT, name VARCHAR, note VARCHAR, extra INT): id and name mapped from ID and Name, note
// from Note when `note` is set, extra never.
std::shared_ptr<model::meta::MetaTable> items(Key key, bool note = true) {
  auto table = model::meta::MetaTable::create_with_names("shop", "shop", "items");
  auto id = table->new_column("id", 6);
  id->set_data_text(model::meta::MetaObject::SOURCE, "ID");
  table->new_column("name", 24)->set_data_text(model::meta::MetaObject::SOURCE, "Name");
  if (note) table->new_column("note", 24)->set_data_text(model::meta::MetaObject::SOURCE, "Note");
  table->new_column("extra", 6);
  if (key == Key::PRIMARY) id->set_is_primary_key(true);
  if (key == Key::UNIQUE) {
    auto index = model::meta::MetaIndex::create_with_names("shop", "shop", "items", "uk");
    index->set_kind("UNIQUE");
    index->append("`id`");
    table->get_indexes().push_back(index);
  }
  return table;
}

const Names source = {"ID", "Name", "Extra", "Note"};
const Values row = {"7", "O'Brien", "x", std::nullopt};

std::string build(const std::shared_ptr<model::meta::MetaTable>& table, const char* action,
                  std::optional<Names> names = source) {
  return ImportStatements(*table, action, names).build(source, row);
}

TEST(ImportStatements, OneStatementPerAction) {
  const struct {
    Key key;
    const char* action;
    const char* sql;
  } cases[] = {
      {Key::PRIMARY, "append", "INSERT INTO `shop`.`items`(`id`, `name`, `note`) VALUES(7, 'O\\'Brien', NULL);"},
      {Key::NONE, "append", "INSERT INTO `shop`.`items`(`id`, `name`, `note`) VALUES(7, 'O\\'Brien', NULL);"},
      {Key::PRIMARY, "replace", "REPLACE INTO `shop`.`items`(`id`, `name`, `note`) VALUES(7, 'O\\'Brien', NULL);"},
      {Key::PRIMARY, "update", "UPDATE `shop`.`items` SET `name`='O\\'Brien', `note`=NULL WHERE `id`=7;"},
      {Key::UNIQUE, "update", "UPDATE `shop`.`items` SET `name`='O\\'Brien', `note`=NULL WHERE `id`=7;"},
      {Key::PRIMARY, "merge",
       "INSERT INTO `shop`.`items`(`id`, `name`, `note`) VALUES(7, 'O\\'Brien', NULL) ON DUPLICATE KEY UPDATE "
       "`name`=VALUES(`name`), `note`=VALUES(`note`);"},
      {Key::PRIMARY, "delete", "DELETE FROM `shop`.`items` WHERE `id`=7;"},
      // Without a key one row is found by every mapped column; NULL compares with IS NULL.
      {Key::NONE, "delete",
       "DELETE FROM `shop`.`items` WHERE `id`=7 AND `name`='O\\'Brien' AND CAST(CONCAT(`name`) AS "
       "BINARY)=CAST(CONCAT(LEFT(`name`, 0), 'O\\'Brien') AS BINARY) AND `note` IS NULL LIMIT 1;"},
  };
  for (const auto& c : cases) EXPECT_EQ(build(items(c.key), c.action), c.sql) << c.action;
}

TEST(ImportStatements, SourcesMissingFromARow) {
  // Rows that name their own sources (JSON, XML): a mapped source the row lacks is NULL.
  ImportStatements own(*items(Key::PRIMARY), "append", std::nullopt);
  EXPECT_EQ(own.build({"Name", "ID"}, {"a", "1"}),
            "INSERT INTO `shop`.`items`(`id`, `name`, `note`) VALUES(1, 'a', NULL);");
  // Fixed sources (delimited text): a mapped source that is not among them leaves its column out.
  ImportStatements fixed(*items(Key::PRIMARY), "append", Names{"ID", "Name"});
  EXPECT_EQ(fixed.build({"ID", "Name"}, {"1", "a"}), "INSERT INTO `shop`.`items`(`id`, `name`) VALUES(1, 'a');");
}

TEST(ImportStatements, ValuesCheckedForTheirColumn) {
  auto table = model::meta::MetaTable::create_with_names("shop", "shop", "places");
  table->new_column("id", 6)->set_data_text(model::meta::MetaObject::SOURCE, "id");
  table->new_column("at", 29)->set_data_text(model::meta::MetaObject::SOURCE, "at");
  ImportStatements statements(*table, "append", Names{"id", "at"});
  // A geometry's well-known text goes in as the bytes the server stores for it, as do its stored bytes.
  EXPECT_EQ(
      statements.build({"id", "at"}, {" 1 ", "POINT(1 2)"}),
      "INSERT INTO `shop`.`places`(`id`, `at`) VALUES(1, X'000000000101000000000000000000F03F0000000000000040');");
  EXPECT_EQ(statements.build({"id", "at"}, {"TRUE", "0x000000000101000000000000000000F03F0000000000000040"}),
            "INSERT INTO `shop`.`places`(`id`, `at`) VALUES(TRUE, "
            "X'000000000101000000000000000000F03F0000000000000040');");
  EXPECT_EQ(statements.build({"id", "at"}, {"", " "}), "INSERT INTO `shop`.`places`(`id`, `at`) VALUES(NULL, NULL);");
  // A text is not a number: the server would read it as 0.
  for (const char* text : {"abc", "1 2", "0x10", "12abc"})
    EXPECT_THROW(statements.build({"id", "at"}, {text, std::nullopt}), Glib::Error) << text;

  // A geometry's SRID: its "SRID=n;" start, else the field an export writes beside it. Text the server
  // cannot read would be NULL there: refused.
  ImportStatements with_srid(*table, "append", Names{"id", "at", "at.srid"});
  const std::string point_4326 = "X'E61000000101000000000000000000F03F0000000000000040'";
  EXPECT_EQ(with_srid.build({}, {"1", "POINT(1 2)", "4326"}),
            "INSERT INTO `shop`.`places`(`id`, `at`) VALUES(1, " + point_4326 + ");");
  EXPECT_EQ(statements.build({"id", "at"}, {"1", "SRID=4326;POINT(1 2)"}),
            "INSERT INTO `shop`.`places`(`id`, `at`) VALUES(1, " + point_4326 + ");");
  for (const char* text : {"SRID=4326;", "SRID=-1;POINT(1 1)", "SRID=4294967296;POINT(1 1)", "POINT(1 2", "PIONT(1 2)"})
    EXPECT_THROW(statements.build({"id", "at"}, {"1", text}), Glib::Error) << text;
  for (const char* srid : {"-1", "4294967296", "x"})
    EXPECT_THROW(with_srid.build({}, {"1", "POINT(1 2)", srid}), Glib::Error) << srid;

  // A BIT takes a decimal number, 0x... or b'...', within its width.
  auto flags = model::meta::MetaTable::create_with_names("shop", "shop", "flags");
  auto bits = flags->new_column("b", static_cast<int>(model::data::DataType::BIT));
  bits->set_raw_type("bit");
  bits->set_length(8);
  bits->set_data_text(model::meta::MetaObject::SOURCE, "b");
  ImportStatements bit_statements(*flags, "append", Names{"b"});
  for (const auto& [text, literal] : std::vector<std::pair<const char*, const char*>>{
           {"10", "b'1010'"}, {"0x0A", "b'1010'"}, {"b'101'", "b'101'"}, {"255", "b'11111111'"}, {" ", "NULL"}})
    EXPECT_EQ(bit_statements.build({"b"}, {text}),
              std::string("INSERT INTO `shop`.`flags`(`b`) VALUES(") + literal + ");")
        << text;
  for (const char* text : {"256", "0A", "-1", "b'2'"})
    EXPECT_THROW(bit_statements.build({"b"}, {text}), Glib::Error) << text;
}

// A FLOAT goes in as typed, is found by the DOUBLE the server compares it as, and takes no text
// the server would read as 0.
TEST(ImportStatements, AFloatIsWrittenAsTypedAndFoundExactly) {
  auto table = model::meta::MetaTable::create_with_names("shop", "shop", "weights");
  table->new_column("label", 24)->set_data_text(model::meta::MetaObject::SOURCE, "label");
  table->new_column("w", 17)->set_data_text(model::meta::MetaObject::SOURCE, "w");
  const Names names = {"label", "w"};
  EXPECT_EQ(ImportStatements(*table, "append", names).build(names, {"a", "0.10000000149011612"}),
            "INSERT INTO `shop`.`weights`(`label`, `w`) VALUES('a', 0.1);");
  EXPECT_EQ(ImportStatements(*table, "delete", names).build(names, {"a", "0.1"}),
            "DELETE FROM `shop`.`weights` WHERE `label`='a' AND CAST(CONCAT(`label`) AS "
            "BINARY)=CAST(CONCAT(LEFT(`label`, 0), "
            "'a') AS BINARY) AND `w`=0.10000000149011612 LIMIT 1;");
  for (const char* text : {"NaN", "inf", "0x1p3", "1); DROP TABLE v; --"})
    EXPECT_THROW(ImportStatements(*table, "append", names).build(names, {"a", text}), Glib::Error) << text;
}

TEST(ImportStatements, ImportsThatCannotStart) {
  const struct {
    std::shared_ptr<model::meta::MetaTable> table;
    const char* action;
    Names names;
  } cases[] = {
      {items(Key::PRIMARY), "insert", source},    // unknown action
      {items(Key::PRIMARY), "Append", source},    // actions are exact
      {items(Key::PRIMARY), "", source},          // none
      {items(Key::PRIMARY), "update", {"Name"}},  // the key is not mapped
      {items(Key::PRIMARY), "delete", {"Name"}},
      {items(Key::UNIQUE), "merge", {"Name"}},
      {items(Key::NONE), "update", source},  // nothing to find rows by
      {items(Key::NONE), "merge", source},
      {items(Key::PRIMARY, false), "update", {"ID"}},  // only the key: nothing to set
      {items(Key::PRIMARY), "append", {"Other"}},      // no column mapped
  };
  for (const auto& c : cases) {
    try {
      ImportStatements(*c.table, c.action, c.names);
      ADD_FAILURE() << c.action << " started";
    } catch (const Glib::Error& error) {
      EXPECT_EQ(error.domain(), g_quark_from_static_string("default")) << c.action;
    }
  }
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::import_statements_test
