#include "interface/objects/privileges/privilege_texts.hpp"

#include <tuple>

#include <gtest/gtest.h>

namespace orvandel::interface::objects::privilege_texts_test {
namespace {

using Texts = PrivilegeTexts;

// Look-alike account names: one name inside another, at its start or end, or differing in case.
TEST(PrivilegeTextsTest, MembershipsCompareWholeAccounts) {
  struct Case {
    std::string text;
    std::string name;
    std::optional<bool> membership;
  };
  const std::vector<Case> cases = {
      {"root@localhost=true", "t@localhost", std::nullopt},
      {"root@localhost=true", "root@localhost", true},
      {"root@localhost=false", "root@localhost", false},
      {"root@localhost=true", "root@local", std::nullopt},
      {"a@b.com@%=true", "b.com@%", std::nullopt},
      {"a@b.com@%=false,b.com@%=true", "b.com@%", true},
      {"a@b.com@%=false,b.com@%=true", "a@b.com@%", false},
      {"Bob@%=true", "bob@%", std::nullopt},
      {"reader@%=falsetrue", "reader@%", false},
      {"", "reader@%", std::nullopt},
      {"reader@%", "reader@%", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Texts::membership_of(c.text, c.name), c.membership) << c.text << " " << c.name;

  struct NameCase {
    std::string text;
    std::string name;
    bool present;
  };
  const std::vector<NameCase> names = {
      {"reader", "reader", true},         {"reader@%", "der@%", false},     {"areader@%,b@%", "reader@%", false},
      {"a@%,reader@%", "reader@%", true}, {"reader@%x", "reader@%", false}, {"", "", false},
  };
  for (const auto& c : names) EXPECT_EQ(Texts::has_name(c.text, c.name), c.present) << c.text << " " << c.name;

  // A role some servers name without its empty host is the same account; another host is not.
  EXPECT_TRUE(Texts::same_account("reader", "reader@"));
  EXPECT_TRUE(Texts::same_account("reader@", "reader"));
  EXPECT_FALSE(Texts::same_account("reader", "reader@%"));
  EXPECT_FALSE(Texts::same_account("t@localhost", "root@localhost"));

  const std::vector<Texts::Membership> written = {{"analyst@%", true}, {"reader@%", false}};
  EXPECT_EQ(Texts::write_memberships(written), "analyst@%=true,reader@%=false");
  EXPECT_EQ(Texts::read_memberships("analyst@%=true,reader@%=false"), written);
  EXPECT_EQ(Texts::write_memberships({}), "");
}

TEST(PrivilegeTextsTest, PrivilegeStatesCompareWholeNames) {
  struct Case {
    std::string text;
    std::string privilege;
    std::string state;
    bool granted;
  };
  const std::vector<Case> cases = {
      {"SELECT=W,INSERT=G", "Select", "W", true},
      {"SELECT=W,INSERT=G", "Insert", "G", true},
      {"SELECT=W,INSERT=G", "Update", "", false},
      // "CREATE" is in "CREATE VIEW", "ALTER" in "ALTER ROUTINE": neither is granted by the other.
      {"CREATE VIEW=G,ALTER ROUTINE=W", "Create", "", false},
      {"CREATE VIEW=G,ALTER ROUTINE=W", "Alter", "", false},
      {"CREATE VIEW=G,ALTER ROUTINE=W", "Create view", "G", true},
      {"select=G", "Select", "G", true},
      {"SELECT=D", "Select", "D", false},
      // Bare lists, as the server's grants load.
      {"SELECT,INSERT", "insert", "", true},
      {"SHOW VIEW,DELETE HISTORY", "Delete", "", false},
      {"GRANT OPTION,SELECT", "Grant option", "", true},
      {"", "Select", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Texts::state_of(c.text, c.privilege), c.state) << c.text << " " << c.privilege;
    EXPECT_EQ(Texts::has_privilege(c.text, c.privilege), c.granted) << c.text << " " << c.privilege;
  }
}

// An object's list is a state list when the grid wrote it and a bare list when the server's grants
// loaded it; the grant option of a bare list belongs to every privilege it holds.
TEST(PrivilegeTextsTest, ObjectStatesReadBothForms) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"SELECT=W,UPDATE=G", "Select", "W"},  {"SELECT=W,UPDATE=G", "update", "G"},
      {"SELECT,INSERT", "Insert", "G"},      {"SELECT,GRANT OPTION,INSERT", "Select", "W"},
      {"SELECT,GRANT OPTION", "Insert", ""}, {"CREATE VIEW,ALTER ROUTINE", "Create", ""},
      {"SELECT=D", "Select", "D"},           {"", "Select", ""},
  };
  for (const auto& [text, privilege, state] : cases)
    EXPECT_EQ(Texts::object_state(text, privilege), state) << text << " " << privilege;
}

TEST(PrivilegeTextsTest, StatesAndObjectKeys) {
  EXPECT_EQ(Texts::state_letters(false), (std::vector<std::string>{"", "G", "W"}));
  EXPECT_EQ(Texts::state_position("W", false), 2u);
  EXPECT_EQ(Texts::state_position("D", false), std::nullopt);
  EXPECT_EQ(Texts::state_position("D", true), 3u);
  EXPECT_EQ(Texts::state_position("g", true), std::nullopt);

  // Each name part stays apart: a "." (or a "," of the lists keys travel in) inside a name is escaped.
  struct Case {
    std::string key;
    Texts::ObjectKey read;
  };
  const std::vector<Case> cases = {
      {"TABLE:shop.orders", {"TABLE", "shop", "orders", "", false}},
      {"DATABASE:shop.*", {"DATABASE", "shop", "*", "", true}},
      {"COLUMN:shop.orders.note", {"COLUMN", "shop", "orders", "note", false}},
      {"PROCEDURE:shop.place order", {"PROCEDURE", "shop", "place order", "", false}},
      {"DATABASE:a%2Eb.*", {"DATABASE", "a.b", "*", "", true}},
      {"TABLE:shop.x%2Ey", {"TABLE", "shop", "x.y", "", false}},
      {"COLUMN:a%2Eb.x%2Ey.c%2Ed", {"COLUMN", "a.b", "x.y", "c.d", false}},
      {"TABLE:shop.%2A", {"TABLE", "shop", "*", "", false}},
      {"TABLE:s%2C1.a%3Db%25", {"TABLE", "s,1", "a=b%", "", false}},
      {"FUNCTION:shop.%20padded%20", {"FUNCTION", "shop", " padded ", "", false}},
  };
  for (const auto& c : cases) {
    const auto read = Texts::read_key(c.key);
    EXPECT_EQ(read.type, c.read.type) << c.key;
    EXPECT_EQ(read.database, c.read.database) << c.key;
    EXPECT_EQ(read.name, c.read.name) << c.key;
    EXPECT_EQ(read.column, c.read.column) << c.key;
    EXPECT_EQ(read.wildcard, c.read.wildcard) << c.key;
    EXPECT_EQ(Texts::write_key(c.read), c.key);
    // A key is one item of the "OBJECT" list.
    EXPECT_EQ(Texts::items(c.key + "," + c.key), (std::vector<std::string>{c.key, c.key}));
  }
}

}  // namespace
}  // namespace orvandel::interface::objects::privilege_texts_test
