/*
 * Checks the mapping between DbObject values, their numbers and their texts against a table
 * written out by hand. The first two tests walk kKinds in opposite directions: from kind and
 * number to text, then from text back to kind. The last test takes numbers that no row has.
 * Renumbering a kind or changing its text therefore means changing its row as well, or these tests
 * fail.
 */
#include "marnel/meta/db_object.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace db_object_test {
namespace {

using orvandel::model::meta::DB_OBJECT_COUNT;
using orvandel::model::meta::db_object_from_string;
using orvandel::model::meta::DbObject;
using orvandel::model::meta::to_string;

// Every kind with its number and text; menus, icons and option keys depend on all three.
struct Kind {
  // Written out rather than cast from the enumerator, so an enumerator that shifts shows up as a
  // mismatch.
  int number;
  DbObject kind;
  // Not derivable from the enumerator's name: FOREIGN_KEY has the text FOREIGN.
  const char* text;
};

const Kind kKinds[] = {
    {0, DbObject::UNKNOWN, "UNKNOWN"},
    {1, DbObject::AGGREGATE, "AGGREGATE"},
    {2, DbObject::ASSEMBLY, "ASSEMBLY"},
    {3, DbObject::BACKUP, "BACKUP"},
    {4, DbObject::CHECK, "CHECK"},
    {5, DbObject::CAST, "CAST"},
    {6, DbObject::CLASS, "CLASS"},
    {7, DbObject::CLASSIFIER, "CLASSIFIER"},
    {8, DbObject::COLUMN, "COLUMN"},
    {9, DbObject::CONSTRAINT, "CONTRAINT"},
    {10, DbObject::CONVERSION, "CONVERSION"},
    {11, DbObject::DATABASE, "DATABASE"},
    {12, DbObject::DEVICE, "DEVICE"},
    {13, DbObject::DOMAIN, "DOMAIN"},
    {14, DbObject::ENDPOINT, "ENDPOINT"},
    {15, DbObject::EVENT, "EVENT"},
    {16, DbObject::EXCLUDE, "EXCLUDE"},
    {17, DbObject::EXTERNAL, "EXTERNAL"},
    {18, DbObject::FOREIGN_KEY, "FOREIGN"},
    {19, DbObject::FUNCTION, "FUNCTION"},
    {20, DbObject::INDEX, "INDEX"},
    {21, DbObject::JOB, "JOB"},
    {22, DbObject::LANGUAGE, "LANGUAGE"},
    {23, DbObject::MATERIALIZED, "MATERIALIZED"},
    {24, DbObject::OPERATOR, "OPERATOR"},
    {25, DbObject::PACKAGE, "PACKAGE"},
    {26, DbObject::PARTITION, "PARTITION"},
    {27, DbObject::PRIMARY, "PRIMARY"},
    {28, DbObject::PROCEDURE, "PROCEDURE"},
    {29, DbObject::QUERY, "QUERY"},
    {30, DbObject::REPORT, "REPORT"},
    {31, DbObject::ROLE, "ROLE"},
    {32, DbObject::ROUTINE, "ROUTINE"},
    {33, DbObject::RULE, "RULE"},
    {34, DbObject::SCHEMA, "SCHEMA"},
    {35, DbObject::SEQUENCE, "SEQUENCE"},
    {36, DbObject::SERVER, "SERVER"},
    {37, DbObject::STATISTICS, "STATISTICS"},
    {38, DbObject::SYNONYM, "SYNONYM"},
    {39, DbObject::TABLE, "TABLE"},
    {40, DbObject::TABLESPACE, "TABLESPACE"},
    {41, DbObject::TRIGGER, "TRIGGER"},
    {42, DbObject::TYPE, "TYPE"},
    {43, DbObject::UNIQUE, "UNIQUE"},
    {44, DbObject::USER, "USER"},
    {45, DbObject::VIEW, "VIEW"},
    {46, DbObject::WRAPPER, "WRAPPER"},
};

TEST(DbObject, EveryKindHasItsNumberAndText) {
  // Stops the test when a kind is added without a row: the 47 rows, 0 to 46, must match the count.
  ASSERT_EQ(std::size(kKinds), static_cast<std::size_t>(DB_OBJECT_COUNT));
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(static_cast<int>(k.kind), k.number);
    EXPECT_EQ(to_string(k.kind), k.text);
    EXPECT_EQ(to_string(static_cast<DbObject>(k.number)), k.text);
  }
}

TEST(DbObject, TextReadsBackInAnyCase) {
  for (const Kind& k : kKinds) {
    std::string lower = k.text;
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(db_object_from_string(k.text), k.kind) << k.text;
    EXPECT_EQ(db_object_from_string(lower), k.kind) << lower;
  }
  // One letter more than TABLE, so matching on a prefix would fail here.
  EXPECT_FALSE(db_object_from_string("TABLES").has_value());
  // Unreadable text gives an empty optional, which differs from the text UNKNOWN: that reads back
  // as a real kind.
  EXPECT_FALSE(db_object_from_string("").has_value());
}

TEST(DbObject, NumberOutsideTheEnumerationReadsAsUnknown) {
  // 47 is one past the last kind, WRAPPER at 46.
  EXPECT_EQ(to_string(static_cast<DbObject>(47)), "UNKNOWN");
  EXPECT_EQ(to_string(static_cast<DbObject>(-1)), "UNKNOWN");
}

}  // namespace
}  // namespace db_object_test
