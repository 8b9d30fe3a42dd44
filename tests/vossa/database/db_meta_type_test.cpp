#include "vossa/contracts/database/db_meta_type.hpp"

#include <gtest/gtest.h>

namespace db_meta_type_test {
namespace {

using orvandel::vossa::contracts::database::db_meta_type_from_nick;
using orvandel::vossa::contracts::database::db_meta_type_nick;
using orvandel::vossa::contracts::database::DbMetaType;

TEST(DbMetaType, NumbersAndNicks) {
  struct Expected {
    int number;
    DbMetaType kind;
    const char* nick;
  };
  const Expected table[] = {
      {0, DbMetaType::NONE, "none"},
      {4, DbMetaType::CHARSET, "charset"},
      {6, DbMetaType::COLUMN_DEFAULT, "column-default"},
      {21, DbMetaType::FOREIGNKEY_ACTION, "foreignkey-action"},
      {33, DbMetaType::INSERT_METHOD, "insert-method"},
      {34, DbMetaType::USER_LANGUAGE, "user-language"},
      {35, DbMetaType::LOCK_ESCALATION, "lock-escalation"},
      {73, DbMetaType::TABLE_ENGINE, "table-engine"},
      {101, DbMetaType::USER, "user"},
      {110, DbMetaType::YESNO_DEFAULT, "yesno-default"},
  };
  for (const auto& e : table) {
    EXPECT_EQ(static_cast<int>(e.kind), e.number) << e.nick;
    EXPECT_EQ(db_meta_type_nick(e.kind), e.nick);
    EXPECT_EQ(db_meta_type_from_nick(e.nick), e.kind);
  }
  EXPECT_EQ(db_meta_type_nick(static_cast<DbMetaType>(111)), "");
  EXPECT_EQ(db_meta_type_nick(static_cast<DbMetaType>(-1)), "");
  EXPECT_EQ(db_meta_type_from_nick("user_language"), std::nullopt);
}

TEST(DbMetaType, EveryNickIsDistinctAndRoundTrips) {
  for (int i = 0; i <= 110; ++i) {
    auto kind = static_cast<DbMetaType>(i);
    auto nick = db_meta_type_nick(kind);
    ASSERT_FALSE(nick.empty()) << i;
    EXPECT_EQ(db_meta_type_from_nick(nick), kind) << nick;
  }
}

}  // namespace
}  // namespace db_meta_type_test
