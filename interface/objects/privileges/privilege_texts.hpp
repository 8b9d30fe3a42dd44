#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vossa/supports/database/privilege_key.hpp"

namespace orvandel::interface::objects {

// The texts in which the account editors keep what their membership and privilege pages edit, in
// the attribute map ("ROLES", "DEFAULTS", "MEMBERS") and the privilege map ("SERVER", "OBJECT" and
// one entry per object key) of a user or role:
//   membership list   "reader@%=true,writer@%=false"  (true: with the admin option)
//   name list         "reader@%,writer@%"
//   state list        "SELECT=G,INSERT=W"              (G granted, W with grant option, D denied)
//   bare list         "SELECT,INSERT"
//   object key        "TABLE:shop.orders", "DATABASE:shop.*", "COLUMN:shop.orders.note"
//                     (a "." or "," inside a name written "%2E", "%2C")
// Lists are joined by "," without blanks and without a trailing comma. Every reader compares whole
// items, never pieces of text: "t@localhost" is not in "root@localhost=true". Account names compare
// exactly (the server tells "Bob" from "bob"), privilege names ignoring letter case.
class PrivilegeTexts {
public:
  PrivilegeTexts() = delete;

  struct Membership {
    std::string name;
    bool admin = false;
    bool operator==(const Membership& other) const { return name == other.name && admin == other.admin; }
  };

  static std::vector<Membership> read_memberships(const std::string& text);
  static std::string write_memberships(const std::vector<Membership>& memberships);
  // The account's membership in the list (its admin option), or nothing.
  static std::optional<bool> membership_of(const std::string& text, const std::string& name);

  static std::vector<std::string> read_names(const std::string& text);
  static std::string write_names(const std::vector<std::string>& names);
  static bool has_name(const std::string& text, const std::string& name);
  // Whether two account texts name one account: exactly, or a role written with and without the
  // empty host some servers give roles ("reader" and "reader@").
  static bool same_account(const std::string& left, const std::string& right);

  // The state letter of `privilege` in a state list, "" when it has none.
  static std::string state_of(const std::string& text, const std::string& privilege);
  // The state letter of `privilege` in a per-object list of either form: its own letter in a state
  // list; in a bare list "G", or "W" when the list also holds GRANT OPTION (as the server loads it).
  static std::string object_state(const std::string& text, const std::string& privilege);
  // Whether a bare list (or a state list with a granting state) holds `privilege`.
  static bool has_privilege(const std::string& text, const std::string& privilege);

  // The state letters in choice order: "", "G", "W" and, with deny, "D".
  static std::vector<std::string> state_letters(bool with_deny);
  // The choice position of a letter; nothing for a letter the choices lack.
  static std::optional<unsigned> state_position(const std::string& letter, bool with_deny);

  // "TYPE:database.name" ("COLUMN:database.table.column"), each name part kept apart (see
  // `PrivilegeKey`): a database or table named "a.b" stays one name.
  using ObjectKey = vossa::supports::database::PrivilegeKey;
  static ObjectKey read_key(const std::string& key) { return ObjectKey::read(key); }
  static std::string write_key(const ObjectKey& key) { return key.write(); }

  // The items of a list, split at ",", each trimmed, empty ones dropped.
  static std::vector<std::string> items(const std::string& text);
  static std::string upper(const std::string& text);
};

}  // namespace orvandel::interface::objects
