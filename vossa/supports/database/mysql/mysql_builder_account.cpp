// Users and roles: CREATE USER and CREATE ROLE with their grants, and the statements that turn an
// account as loaded into the account as edited.
#include <algorithm>
#include <map>

#include <glib.h>

#include "marnel/meta/meta_relation.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"
#include "vossa/supports/database/privilege_key.hpp"

namespace orvandel::vossa::supports::database::mysql {

using model::meta::MetaRelation;
namespace text = builder_text;
using builder_text::one_of;

namespace {

// The privileges of one object. Lists come as loaded ("SELECT,INSERT,GRANT OPTION") or as the
// privilege pages write them ("SELECT=G,INSERT=W,UPDATE=D": granted, with grant option, not
// granted). The grant option belongs to the object, not to one privilege.
struct Privileges {
  // Upper-cased and without duplicates, in list order. USAGE and the grant option are kept out, so
  // an empty list means that no actual privilege is held.
  std::vector<std::string> names;
  bool grant_option = false;

  bool has(const std::string& name) const { return std::find(names.begin(), names.end(), name) != names.end(); }
};

// Privilege names are words and spaces ("CREATE TEMPORARY TABLES"); anything else is left out.
bool is_privilege_name(const std::string& name) {
  // The empty name needs its own test, because the loop below would accept it. Names are written
  // into GRANT and REVOKE unquoted, which is why the permitted characters are so few.
  if (name.empty()) return false;
  for (char c : name)
    if (!g_ascii_isalnum(c) && c != '_' && c != ' ') return false;
  return true;
}

Privileges parse_privileges(const std::string& list) {
  Privileges privileges;
  for (const auto& entry : text::split_list(list)) {
    // Without "=" the position is npos, so substr() takes the whole entry as the name and the flag
    // defaults to "G", granted.
    std::size_t equals = entry.rfind('=');
    std::string name = text::upper(text::trim(entry.substr(0, equals)));
    std::string flag = equals == std::string::npos ? "G" : text::upper(text::trim(entry.substr(equals + 1)));
    // A denied entry is skipped before anything is recorded, so "GRANT OPTION=D" does not set the
    // option either.
    if (flag == "D") continue;
    // One "W" is enough for the whole object: "SELECT=G,INSERT=W" gives the names SELECT and
    // INSERT with the grant option set.
    if (flag == "W") privileges.grant_option = true;
    if (name == "GRANT OPTION" || name == "GRANT") {
      privileges.grant_option = true;
      continue;
    }
    // USAGE stands for no privileges at all, so it is not kept as a name; the statement builders
    // write it themselves where the syntax needs a word.
    if (name == "USAGE" || !is_privilege_name(name) || privileges.has(name)) continue;
    privileges.names.push_back(name);
  }
  return privileges;
}

// Keeps the order of `from`. Called both ways round, it gives what to revoke (before minus after)
// and what to grant (after minus before).
std::vector<std::string> minus(const std::vector<std::string>& from, const Privileges& other) {
  std::vector<std::string> rest;
  for (const auto& name : from)
    if (!other.has(name)) rest.push_back(name);
  return rest;
}

// Role relations: an account name and whether it goes with the admin option ("r1=true,r2=false").
using Relations = std::vector<std::pair<std::string, bool>>;

Relations parse_relations(const std::string& list) {
  Relations relations;
  for (const auto& entry : text::split_list(list)) {
    std::size_t equals = entry.rfind('=');
    std::string name = text::trim(entry.substr(0, equals));
    // Just the exact lower-case text "true" gives the admin option; a bare name or any other value
    // means without it.
    bool admin = equals != std::string::npos && text::trim(entry.substr(equals + 1)) == "true";
    if (!name.empty()) relations.emplace_back(name, admin);
  }
  return relations;
}

// The result points into the list passed in, so it is valid as long as that list lives unchanged.
// Names are compared as written, not in their quoted form.
const std::pair<std::string, bool>* find_relation(const Relations& relations, const std::string& name) {
  for (const auto& relation : relations)
    if (relation.first == name) return &relation;
  return nullptr;
}

// A key with no old value reads as empty, which the parsers turn into an empty list, so everything
// now present counts as newly added.
std::string slice_value(const MetaRelation& account, const std::string& key) {
  auto found = account.slice().find(key);
  return found == account.slice().end() ? std::string() : found->second;
}

// Each word serves both as the attribute's key and as the SQL keyword in the WITH clause, so the
// spelling must suit both.
constexpr const char* LIMITS[] = {"MAX_QUERIES_PER_HOUR", "MAX_UPDATES_PER_HOUR", "MAX_CONNECTIONS_PER_HOUR",
                                  "MAX_USER_CONNECTIONS"};

}  // namespace

// ---- objects of privileges ---------------------------------------------------------------------

namespace {

// Where a privilege object name points: "SERVER", or an object key ("DATABASE:shop.*",
// "TABLE:shop.orders", "FUNCTION:shop.total", "PROCEDURE:shop.place", "COLUMN:shop.orders.status").
PrivilegeKey parse_object(const std::string& name) {
  // "SERVER" is not in the type:name form that PrivilegeKey::read() takes, so its key is put
  // together by hand.
  if (name == "SERVER") return {"", "*", "*", {}, true};
  return PrivilegeKey::read(name);
}

}  // namespace

std::string MySQLBuilder::privilege_target(const std::string& object_name) const {
  // Returned early because the code below would back-quote the database part, and the global level
  // needs bare stars.
  if (object_name == "SERVER") return "*.*";
  const PrivilegeKey target = parse_object(object_name);
  const std::string object = target.wildcard ? std::string("*") : quote_id_names({target.name}, "");
  const std::string level = quote_id_names({target.database}, "") + "." + object;
  if (target.wildcard) return level;
  // The type word goes in front of a single object: "TABLE:shop.orders" gives TABLE
  // `shop`.`orders`, while "DATABASE:shop.*" has already returned `shop`.* without one.
  if (one_of(target.type, {"TABLE", "FUNCTION", "PROCEDURE"})) return target.type + " " + level;
  // A column privilege is granted on its table; the column itself is added to the privilege list
  // by the callers.
  if (target.type == "COLUMN") return "TABLE " + level;
  return level;
}

MySQLBuilder::Strings MySQLBuilder::build_permission_sql(const MetaRelation& account,
                                                         const std::string& object_name) const {
  Privileges privileges = parse_privileges(account.get_privilege(object_name).value_or(""));
  if (privileges.names.empty() && !privileges.grant_option) return {};
  // A grant option held without any privilege still needs a privilege word, hence GRANT USAGE ...
  // WITH GRANT OPTION.
  std::string list = privileges.names.empty() ? "USAGE" : text::join(privileges.names, ", ");
  if (parse_object(object_name).type == "COLUMN") {
    // Column privileges are written with their column; the grant option is the table's.
    std::string column = " (" + quote_id_names({parse_object(object_name).column}, "") + ")";
    // The USAGE placeholder cannot take a column, so a column entry without named privileges gives
    // no statement.
    if (privileges.names.empty()) return {};
    // The separator carries the column, and the last name gets it from the final append: SELECT
    // and UPDATE on `status` become SELECT (`status`), UPDATE (`status`).
    list = text::join(privileges.names, column + ", ") + column;
    privileges.grant_option = false;
  }
  return {"GRANT " + list + " ON " + privilege_target(object_name) + " TO " + quote_grantee(account) +
          (privileges.grant_option ? " WITH GRANT OPTION" : "")};
}

MySQLBuilder::Strings MySQLBuilder::patch_privileges_sql(const MetaRelation& account,
                                                         const std::string& object_name) const {
  // The old list comes from the slice under "privileges." plus the object name, the new one from
  // the account itself.
  Privileges before = parse_privileges(slice_value(account, "privileges." + object_name));
  Privileges after = parse_privileges(account.get_privilege(object_name).value_or(""));
  std::string target = privilege_target(object_name);
  std::string grantee = quote_grantee(account);
  std::string column;
  if (parse_object(object_name).type == "COLUMN") {
    column = " (" + quote_id_names({parse_object(object_name).column}, "") + ")";
    // Cleared on both sides so that neither comparison of the grant option below can fire for a
    // column.
    before.grant_option = after.grant_option = false;
  }
  // For anything but a column the suffix is empty and this is a plain comma-separated list. It is
  // captured by reference and so must have its value before the lambda is called.
  auto list = [&column](const std::vector<std::string>& names) { return text::join(names, column + ", ") + column; };
  Strings statements;
  // From "SELECT,INSERT" to "INSERT,UPDATE" this yields a REVOKE of SELECT and a GRANT of UPDATE;
  // INSERT is in both and is left untouched.
  std::vector<std::string> revoked = minus(before.names, after);
  std::vector<std::string> granted = minus(after.names, before);
  if (!revoked.empty()) statements.push_back("REVOKE " + list(revoked) + " ON " + target + " FROM " + grantee);
  // The option is not among the names, so losing it takes a REVOKE of its own, and the privileges
  // themselves stay.
  if (before.grant_option && !after.grant_option)
    statements.push_back("REVOKE GRANT OPTION ON " + target + " FROM " + grantee);
  if (after.grant_option && !before.grant_option) {
    // Granting the option again grants it for everything held at this level.
    statements.push_back("GRANT " + (after.names.empty() ? std::string("USAGE") : list(after.names)) + " ON " + target +
                         " TO " + grantee + " WITH GRANT OPTION");
  } else if (!granted.empty()) {
    // Reached when the option is not newly given; otherwise the statement above already lists
    // every current privilege, the new ones included.
    statements.push_back("GRANT " + list(granted) + " ON " + target + " TO " + grantee);
  }
  return statements;
}

std::string MySQLBuilder::quote_grantee(const MetaRelation& account) const {
  // Roles and users are quoted differently on MariaDB, where a role has no host, so the account's
  // kind decides which way its name is written.
  if (account.character() == model::meta::DbObject::ROLE) return quote_role(account.get_name());
  return quote_account(account.get_name());
}

// ---- role relations ----------------------------------------------------------------------------

MySQLBuilder::Strings MySQLBuilder::patch_relation_sql(const MetaRelation& account, const std::string& key,
                                                       bool members) const {
  Relations before = parse_relations(slice_value(account, "attributes." + key));
  Relations after = parse_relations(account.get_attribute_or(key));
  // Exactly one of the two is filled. For "ROLES" the account receives the listed roles, and for
  // "MEMBERS" it is the role that the listed accounts receive, so the same loops write both
  // directions.
  std::string self = members ? quote_grantee(account) : std::string();
  std::string grantee = members ? std::string() : quote_grantee(account);
  // With `members` the account is the role and the listed accounts receive it.
  auto role_of = [&](const std::string& other) { return members ? self : quote_account(other); };
  auto holder_of = [&](const std::string& other) { return members ? quote_account(other) : grantee; };
  Strings statements;
  // A relation that is gone is revoked as a whole, whether or not it had the admin option.
  for (const auto& [name, admin] : before)
    if (!find_relation(after, name)) statements.push_back("REVOKE " + role_of(name) + " FROM " + holder_of(name));
  for (const auto& [name, admin] : after) {
    const auto* old = find_relation(before, name);
    if (old && old->second == admin) continue;
    // A plain GRANT would not take the admin option away. For "r1=true" edited to "r1=false",
    // MariaDB revokes just the option, while MySQL revokes the role and grants it again below.
    // Gaining the option needs no REVOKE, since the GRANT with it is enough.
    if (old && old->second && !admin) {
      if (server().mariadb) {
        statements.push_back("REVOKE ADMIN OPTION FOR " + role_of(name) + " FROM " + holder_of(name));
        continue;
      }
      statements.push_back("REVOKE " + role_of(name) + " FROM " + holder_of(name));
    }
    statements.push_back("GRANT " + role_of(name) + " TO " + holder_of(name) + (admin ? " WITH ADMIN OPTION" : ""));
  }
  return statements;
}

MySQLBuilder::Strings MySQLBuilder::default_roles_sql(const MetaRelation& account) const {
  bool mariadb = server().mariadb;
  std::string grantee = quote_grantee(account);
  // The two servers use a different word before the account: FOR on MariaDB, TO on MySQL.
  std::string to = mariadb ? " FOR " : " TO ";
  Relations roles = parse_relations(account.get_attribute_or("ROLES"));
  std::vector<std::string> defaults;
  for (const auto& name : text::split_list(account.get_attribute_or("DEFAULTS"))) {
    if (name == account.get_name()) continue;
    // A default role must be one of the account's roles; compared as the server would name them.
    bool granted = false;
    // Comparing quoted forms lets two spellings of one role match: on MariaDB both "ops" and
    // "ops@" become 'ops'.
    for (const auto& role : roles)
      if (quote_account(role.first) == quote_account(name)) granted = true;
    if (granted) defaults.push_back(quote_account(name));
  }
  // When no listed default is among the roles, the setting is cleared explicitly. build_grants()
  // looks for this NONE form to leave it out.
  if (defaults.empty()) return {"SET DEFAULT ROLE NONE" + to + grantee};
  // MariaDB keeps one default role.
  if (mariadb) defaults.resize(1);
  return {"SET DEFAULT ROLE " + text::join(defaults, ", ") + to + grantee};
}

// ---- grants of a new account -------------------------------------------------------------------

MySQLBuilder::Strings MySQLBuilder::build_grants(const MetaRelation& account) const {
  std::string self = quote_grantee(account);
  Strings statements;
  // WITH ADMIN OPTION applies to a whole GRANT, so relations with and without it need separate
  // statements. "r1=true,r2=false" gives a GRANT of r2 first and then one of r1 with the option.
  auto grant_lists = [&](const Relations& relations, bool members) {
    std::vector<std::string> plain;
    std::vector<std::string> admin;
    for (const auto& [name, with_admin] : relations) (with_admin ? admin : plain).push_back(quote_account(name));
    for (const auto* list : {&plain, &admin}) {
      if (list->empty()) continue;
      std::string others = text::join(*list, ", ");
      statements.push_back("GRANT " + (members ? self : others) + " TO " + (members ? others : self) +
                           (list == &admin ? " WITH ADMIN OPTION" : ""));
    }
  };
  Relations roles = parse_relations(account.get_attribute_or("ROLES"));
  // The roles must be granted before the default role is set below, because a default has to be a
  // role the account already holds.
  grant_lists(roles, false);
  // MariaDB's roles have no default roles of their own.
  bool mariadb_role = server().mariadb && account.character() == model::meta::DbObject::ROLE;
  if (!roles.empty() && !account.get_attribute_or("DEFAULTS").empty() && !mariadb_role) {
    Strings defaults = default_roles_sql(account);
    // A new account has no default role to clear, so a NONE statement is dropped. The spaces round
    // the word match because FOR or TO follows it.
    if (defaults.front().find(" NONE ") == std::string::npos)
      for (auto& statement : defaults) statements.push_back(std::move(statement));
  }
  // Here the direction turns: the account itself is the role, and the listed members receive it.
  grant_lists(parse_relations(account.get_attribute_or("MEMBERS")), true);

  // Global privileges, then each object in the order of "OBJECT", then objects it does not list.
  for (auto& statement : build_permission_sql(account, "SERVER")) statements.push_back(std::move(statement));
  std::vector<std::string> objects = text::split_list(account.get_privilege("OBJECT").value_or(""));
  // "SERVER" has been dealt with above and "OBJECT" is the ordering list rather than an object, so
  // both are skipped, as are objects already in the list.
  for (const auto& [key, value] : account.get_privileges())
    if (key != "SERVER" && key != "OBJECT" && std::find(objects.begin(), objects.end(), key) == objects.end())
      objects.push_back(key);
  for (const auto& object : objects)
    for (auto& statement : build_permission_sql(account, object)) statements.push_back(std::move(statement));
  return statements;
}

// ---- users -------------------------------------------------------------------------------------

std::string MySQLBuilder::account_clauses(const MetaRelation& user, bool patch) const {
  Server facts = server();
  const auto& diff = user.diff();
  // For a new account every clause is considered; for a patch just those whose key is in the diff.
  auto changed = [&](const std::string& key) { return !patch || diff.count(key) > 0; };
  // The clauses are appended in the order the account statements expect: authentication, REQUIRE,
  // WITH limits, password expiry, then the comment. Moving a block below would break the syntax.
  std::string clauses;

  // The plugin name is written unquoted, so anything that is not a single word counts as no
  // plugin.
  std::string plugin = text::is_word(user.get_attribute_or("PLUGIN")) ? user.get_attribute_or("PLUGIN") : "";
  const std::string& password = user.get_password();
  bool native = plugin.empty() || plugin == "mysql_native_password";
  // A stored hash goes after AS, which takes it as it stands; BY would treat it as a plain
  // password and hash it again.
  if (!patch && user.is_filled()) {
    // An account read from the server carries its stored hash: it keeps its authentication as it is.
    if (!plugin.empty() && !password.empty()) clauses += " IDENTIFIED WITH " + plugin + " AS " + literal(password);
    else if (!plugin.empty() && !(native && password.empty())) clauses += " IDENTIFIED WITH " + plugin;
    else if (!password.empty()) clauses += " IDENTIFIED WITH mysql_native_password AS " + literal(password);
  } else if (changed("password") && !password.empty()) {
    // From here the password is plain text. MySQL uses the short form when no plugin is named, but
    // a stated mysql_native_password must be written out, as the server's default plugin may be
    // another. MariaDB takes the short form in both cases.
    if (native && (facts.mariadb || plugin.empty())) clauses += " IDENTIFIED BY " + literal(password);
    else if (facts.mariadb) clauses += " IDENTIFIED VIA " + plugin + " USING PASSWORD(" + literal(password) + ")";
    else clauses += " IDENTIFIED WITH " + plugin + " BY " + literal(password);
  } else if (changed("attributes.PLUGIN") && !plugin.empty()) {
    // Reached when the plugin is to be set with no new password, so the method is named alone.
    clauses += (facts.mariadb ? " IDENTIFIED VIA " : " IDENTIFIED WITH ") + plugin;
  }

  // A change to any of the four rewrites the whole requirement. With just the cipher edited, the
  // issuer and subject are written again too, so that they are not lost.
  if (changed("attributes.SSL_TYPE") || changed("attributes.X509_CIPHER") || changed("attributes.X509_ISSUER") ||
      changed("attributes.X509_SUBJECT")) {
    std::string type = text::upper(user.get_attribute_or("SSL_TYPE"));
    if (type == "ANY") {
      clauses += " REQUIRE SSL";
    } else if (type == "X509") {
      clauses += " REQUIRE X509";
    } else if (type == "SPECIFIED") {
      std::vector<std::string> conditions;
      // The attribute is the keyword with a prefix: a value under "X509_CIPHER" is written as
      // CIPHER and its literal. Empty ones are passed over.
      for (const char* key : {"CIPHER", "ISSUER", "SUBJECT"}) {
        std::string value = user.get_attribute_or(std::string("X509_") + key);
        if (!value.empty()) conditions.push_back(std::string(key) + " " + literal(value));
      }
      if (!conditions.empty()) clauses += " REQUIRE " + text::join(conditions, " AND ");
    } else if (patch) {
      // A patch has to state the absence of a requirement to remove an old one; a new account
      // starts without one and needs no clause.
      clauses += " REQUIRE NONE";
    }
  }

  std::vector<std::string> limits;
  for (const char* key : LIMITS) {
    // A missing or non-numeric limit is read as 0, which the server takes as no limit.
    std::string value = user.get_attribute_or(key, "0");
    if (!text::is_number(value)) value = "0";
    // On creation a 0 is left out as the default. In a patch a changed limit is written even when
    // it is 0, since that is how an old one is lifted: 100 edited to 0 gives MAX_QUERIES_PER_HOUR
    // 0.
    if (patch ? diff.count(std::string("attributes.") + key) > 0 : value != "0")
      limits.push_back(std::string(key) + " " + value);
  }
  if (!limits.empty()) clauses += " WITH " + text::join(limits, " ");

  // The number of days has a key of its own, so editing 30 to 60 under an unchanged INTERVAL
  // policy must lead here as well.
  if (changed("attributes.PASSWORD_POLICY") || (patch && diff.count("attributes.PASSWORD_INTERVAL"))) {
    std::string policy = text::upper(user.get_attribute_or("PASSWORD_POLICY"));
    std::string days = user.get_attribute_or("PASSWORD_INTERVAL");
    // An INTERVAL policy without a numeric day count matches none of these branches: a patch then
    // falls back to DEFAULT and a new account gets no expiry clause.
    if (policy == "IMMEDIATE") clauses += " PASSWORD EXPIRE";
    else if (policy == "INTERVAL" && text::is_number(days)) clauses += " PASSWORD EXPIRE INTERVAL " + days + " DAY";
    else if (policy == "NEVER") clauses += " PASSWORD EXPIRE NEVER";
    else if (patch) clauses += " PASSWORD EXPIRE DEFAULT";
  }
  // Account comments came with MySQL 8.0.21; MariaDB has none.
  bool comments = !facts.mariadb && facts.at_least(8, 0, 21);
  // A patch writes an empty comment too, as that is what clears the old one.
  if (comments && changed("comment") && (patch || !user.get_comment().empty()))
    clauses += " COMMENT " + literal(user.get_comment());
  return clauses;
}

MySQLBuilder::Strings MySQLBuilder::build_user(const MetaRelation& user) const {
  // The account has to exist before the grants can name it, so this statement leads the list.
  Strings statements = {"CREATE USER " + quote_account(user.get_name()) + account_clauses(user, false)};
  for (auto& statement : build_grants(user)) statements.push_back(std::move(statement));
  return statements;
}

MySQLBuilder::Strings MySQLBuilder::build_role(const MetaRelation& role) const {
  // quote_grantee() chooses the role form of the name, which the grants that follow use as well.
  Strings statements = {"CREATE ROLE " + quote_grantee(role)};
  for (auto& statement : build_grants(role)) statements.push_back(std::move(statement));
  return statements;
}

MySQLBuilder::Strings MySQLBuilder::patch_relations(const MetaRelation& account) const {
  const auto& diff = account.diff();
  Strings statements;
  auto append = [&statements](Strings more) {
    for (auto& statement : more) statements.push_back(std::move(statement));
  };
  // Roles come before defaults for the same reason as in build_grants(): SET DEFAULT ROLE needs
  // them granted already.
  if (diff.count("attributes.ROLES")) append(patch_relation_sql(account, "ROLES", false));
  if (diff.count("attributes.DEFAULTS") && !(server().mariadb && account.character() == model::meta::DbObject::ROLE))
    append(default_roles_sql(account));
  if (diff.count("attributes.MEMBERS")) append(patch_relation_sql(account, "MEMBERS", true));
  for (const auto& [key, value] : diff) {
    // The diff mixes all kinds of keys. "privileges.TABLE:shop.orders" is passed on as
    // "TABLE:shop.orders", whereas a change of "privileges.OBJECT" merely alters the listing and
    // needs no SQL.
    if (key.rfind("privileges.", 0) != 0 || key == "privileges.OBJECT") continue;
    append(patch_privileges_sql(account, key.substr(std::string("privileges.").size())));
  }
  return statements;
}

MySQLBuilder::Strings MySQLBuilder::patch_user(const MetaRelation& user) const {
  Strings statements;
  std::string old_name = loaded_name(user);
  // The rename goes first because every later statement names the account by its new name.
  if (old_name != user.get_name())
    statements.push_back("RENAME USER " + quote_account(old_name) + " TO " + quote_account(user.get_name()));
  std::string clauses = account_clauses(user, true);
  // With no clause changed, ALTER USER would have nothing to say, so it is left out.
  if (!clauses.empty()) statements.push_back("ALTER USER " + quote_account(user.get_name()) + clauses);
  for (auto& statement : patch_relations(user)) statements.push_back(std::move(statement));
  return statements;
}

// Authentication, limits and expiry belong to users, so a role's patch consists of its relations
// and privileges.
MySQLBuilder::Strings MySQLBuilder::patch_role(const MetaRelation& role) const { return patch_relations(role); }

}  // namespace orvandel::vossa::supports::database::mysql
