/*
 * Turns meta objects into MySQL and MariaDB DDL by switching on the object's kind, casting it to
 * the matching class and handing it to that kind's own builder. Creating, dropping and patching
 * each have such a switch, and a kind without a case gives an empty list of statements. Beneath
 * them lie the shared parts: which server is spoken to, how names, accounts and option values are
 * quoted, and how text is escaped. Escaping depends on a per-thread setting that a LiteralsOf
 * guard holds for as long as it lives, so an object's literals must be built inside that scope.
 */
#include "vossa/supports/database/mysql/mysql_builder.hpp"

#include <cstdio>

#include <glib.h>

#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_external.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_relation.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_view.hpp"
#include "qandro/supports/literal_escape.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/mysql/mysql_inspector.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database::mysql {

using model::meta::DbObject;
using model::meta::MetaObject;

const model::core::ClassInfo& MySQLBuilder::class_info() {
  // Built on the first call and shared by later ones. The property names given here are the public
  // ones, so "server-version" is spelt with a dash although the member uses an underscore.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<MySQLBuilder, SqlBuilder>("OrvandelVossaSupportsDatabaseMySQLBuilder")
          .property("mariadb", &MySQLBuilder::get_mariadb, &MySQLBuilder::set_mariadb)
          .property("server-version", &MySQLBuilder::get_server_version, &MySQLBuilder::set_server_version)
          .build();
  return info;
}

std::shared_ptr<MySQLBuilder> MySQLBuilder::create(
    const std::shared_ptr<contracts::database::IConnection>& connection) {
  // A null connection is reported through GLib as a failed precondition and the caller gets null,
  // so the result has to be checked.
  if (!connection) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "connection != NULL");
    return nullptr;
  }
  auto builder = std::make_shared<MySQLBuilder>();
  builder->set_connection(connection);
  return builder;
}

// ---- the server ---------------------------------------------------------------------------------

MySQLBuilder::Server MySQLBuilder::server() const {
  auto conn = connection();
  // A live connection's version text wins over the "server-version" property, and in that case the
  // "mariadb" property is ignored as well.
  std::string version = conn ? conn->get_version() : get_server_version();
  Server facts;
  // The version probe tells MariaDB apart: its version text names it.
  facts.mariadb = version.find("MariaDB") != std::string::npos || (!conn && get_mariadb());
  // Reads the leading numbers and stops at the first character that does not fit: "8.0.36-log"
  // gives 8, 0, 36, while "8.0" leaves the patch at 0. An empty text leaves all three at 0, so
  // at_least() then fails for every real version.
  std::sscanf(version.c_str(), "%u.%u.%u", &facts.major, &facts.minor, &facts.patch);
  return facts;
}

std::shared_ptr<contracts::database::IInspectable> MySQLBuilder::inspector() const {
  if (auto conn = connection())
    if (auto own = conn->inspector()) return own;
  // Without a connection, or with one that has no inspector, all builders share this single
  // instance.
  static const auto standalone = std::make_shared<MySQLInspector>();
  return standalone;
}

std::shared_ptr<contracts::database::IBuildable> MySQLBuilder::for_script() const {
  auto copy = std::make_shared<MySQLBuilder>();
  copy->take_script_form(*this);
  // Both properties are copied so that server() can tell the dialect in the copy too when there is
  // no connection to ask.
  copy->set_mariadb(get_mariadb());
  copy->set_server_version(get_server_version());
  return copy;
}

std::optional<bool>& MySQLBuilder::object_without_escapes() {
  // Three states: empty outside any object, true when only the quote is doubled, false when
  // backslash escapes apply. Being thread-local, a guard on one thread leaves the literals written
  // on another alone.
  thread_local std::optional<bool> without;
  return without;
}

MySQLBuilder::LiteralsOf::LiteralsOf(const MetaObject& object) : m_before(object_without_escapes()) {
  // Commas are put round the list so that a whole mode name has to match:
  // "ANSI_QUOTES,no_backslash_escapes" becomes ",ANSI_QUOTES,NO_BACKSLASH_ESCAPES," and is found.
  // An object without "SQL_MODE" changes nothing, so an enclosing guard's setting stays in force.
  if (auto mode = object.get_attribute("SQL_MODE"))
    object_without_escapes() =
        ("," + builder_text::upper(*mode) + ",").find(",NO_BACKSLASH_ESCAPES,") != std::string::npos;
}

// Puts back the value found at construction rather than clearing it, so guards can be nested as
// long as they end in reverse order, as scoped locals do.
MySQLBuilder::LiteralsOf::~LiteralsOf() { object_without_escapes() = m_before; }

std::string MySQLBuilder::escape_text(std::string_view text) const {
  auto conn = connection();
  // An object's statements run in the mode it was made in, whatever this session's or a script's.
  if (const auto& without = object_without_escapes()) {
    // The object's mode is tested before anything else, so it overrides both the session's rules
    // and the script form below.
    if (*without) return providers::supports::escape_literal(text, true);
    std::string escaped;
    // With backslash escapes in force the object's text takes the same form as a script's, even
    // when the builder is not writing a script.
    if (conn) conn->append_escaped_script(escaped, text);
    else providers::supports::append_script_literal(escaped, text);
    return escaped;
  }
  // A script's text is read later by a session whose mode its head sets; a statement for this
  // session follows its own rules (its character set, NO_BACKSLASH_ESCAPES).
  if (!get_for_script()) return conn ? conn->escape_string(text) : SqlText::escape_string(text);
  std::string escaped;
  if (conn) conn->append_escaped_script(escaped, text);
  else providers::supports::append_script_literal(escaped, text);
  return escaped;
}

// ---- quoting -----------------------------------------------------------------------------------

std::string MySQLBuilder::quote_id_object(const MetaObject& object, bool with_database) const {
  // The qualifier here is the object's database, unlike qualified(), which prefers the schema and
  // falls back to the database.
  if (with_database) return quote_id_names({object.get_database(), object.get_name()}, ".");
  return quote_id_names({object.get_name()}, "");
}

std::string MySQLBuilder::quote_account(const std::string& name) const {
  // The last "@" is the separator because a user name may hold one itself: "a@b@localhost" becomes
  // 'a@b'@'localhost'.
  std::size_t at = name.rfind('@');
  if (at == std::string::npos) return literal(name);
  std::string user = name.substr(0, at);
  std::string host = name.substr(at + 1);
  // MariaDB keeps its roles as accounts with an empty host, and names them without one.
  if (host.empty() && server().mariadb) return literal(user);
  return literal(user) + "@" + literal(host);
}

std::string MySQLBuilder::quote_role(const std::string& name) const {
  if (!server().mariadb) return quote_account(name);
  // Only a trailing "@" is cut: "ops@" gives 'ops', while "a@b" stays one name, 'a@b', where
  // quote_account() would split it.
  if (!name.empty() && name.back() == '@') return literal(name.substr(0, name.size() - 1));
  return literal(name);
}

std::string MySQLBuilder::option_format(const std::string& key, const std::string& value) const {
  namespace text = builder_text;
  // These options take string literals, so any value is acceptable once quoted. The remaining
  // options are written bare, which is why each branch below checks the value and gives the empty
  // text when it does not fit.
  if (text::one_of(
          key, {"COMPRESSION", "DATA DIRECTORY", "INDEX DIRECTORY", "ENCRYPTION", "CONNECTION", "PASSWORD", "COMMENT"}))
    return literal(value);
  // The upper-cased form is what the checked branches return, so "dynamic" for ROW_FORMAT comes
  // out as "DYNAMIC".
  const std::string word = text::upper(text::trim(value));
  // Signs, decimal points and the empty text all fail this test, so "-1" and "1.5" are refused
  // where a plain count is wanted.
  const bool digits = !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
  if (key == "UNION") {
    // The tables of a merge table, each a quoted name.
    std::string list = text::trim(value);
    // The outer parentheses are optional in the stored value; they are taken off here and put back
    // once the names are quoted.
    if (list.size() >= 2 && list.front() == '(' && list.back() == ')') list = list.substr(1, list.size() - 2);
    std::vector<std::string> names;
    for (auto name : text::split_list(list)) {
      if (name.size() >= 2 && name.front() == '`' && name.back() == '`') {
        std::string plain;
        // Undoes the quoting so that quote_id_names() does not quote twice. For `b``c` the loop
        // copies b, then one back quote while skipping its twin, then c, giving b`c. The bounds
        // leave out the first and last characters, which are the enclosing quotes.
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
          plain += name[i];
          if (name[i] == '`' && name[i + 1] == '`') ++i;
        }
        name = plain;
      }
      names.push_back(name);
    }
    // An empty list gives the empty text instead of a bare "()".
    return names.empty() ? std::string() : "(" + quote_id_names(names, ",") + ")";
  }
  if (key == "KEY_BLOCK_SIZE") return text::one_of(word, {"0", "1", "2", "4", "8", "16"}) ? word : "";
  if (text::one_of(key, {"AUTO_INCREMENT", "AVG_ROW_LENGTH", "MAX_ROWS", "MIN_ROWS", "AUTOEXTEND_SIZE",
                         "ENCRYPTION_KEY_ID", "PAGE_COMPRESSION_LEVEL"}))
    return digits ? word : "";
  if (text::one_of(key, {"CHECKSUM", "DELAY_KEY_WRITE", "PAGE_CHECKSUM", "PAGE_COMPRESSED", "TRANSACTIONAL"}))
    return text::one_of(word, {"0", "1"}) ? word : "";
  if (text::one_of(key, {"PACK_KEYS", "STATS_AUTO_RECALC", "STATS_PERSISTENT"}))
    return text::one_of(word, {"0", "1", "DEFAULT"}) ? word : "";
  // The condition groups as (digits or DEFAULT), so a whole number and the keyword both pass.
  if (key == "STATS_SAMPLE_PAGES") return digits || word == "DEFAULT" ? word : "";
  if (key == "INSERT_METHOD") return text::one_of(word, {"NO", "FIRST", "LAST"}) ? word : "";
  if (key == "ROW_FORMAT")
    return text::one_of(word, {"DEFAULT", "DYNAMIC", "FIXED", "COMPRESSED", "REDUNDANT", "COMPACT", "PAGE"}) ? word
                                                                                                             : "";
  if (key == "ENCRYPTED") return text::one_of(word, {"YES", "NO"}) ? word : "";
  // Everything else is a keyword, a name or a number; anything else would be SQL of its own.
  if (text::is_word(value) || text::is_number(value)) return value;
  return {};
}

// ---- dispatch ----------------------------------------------------------------------------------

namespace {

template <class T> T* as(MetaObject& object) {
  // The kind an object reports and its C++ class are separate facts. When they disagree, a
  // critical message is logged and null returned, and the callers then produce no statement for
  // it.
  auto* typed = dynamic_cast<T*>(&object);
  if (!typed)
    g_critical("a %s meta object is not of its kind's class", model::meta::to_string(object.character()).c_str());
  return typed;
}

// The cast away from const just reuses the version above; the object is not modified and the
// result is const again.
template <class T> const T* as(const MetaObject& object) { return as<T>(const_cast<MetaObject&>(object)); }

}  // namespace

MySQLBuilder::Strings MySQLBuilder::create_statements(MetaObject& meta_object, bool raw_types) const {
  switch (meta_object.character()) {
    case DbObject::DATABASE:
      if (auto* database = as<model::meta::MetaDatabase>(meta_object)) return create_database(*database, raw_types);
      break;
    case DbObject::SCHEMA:
      if (auto* schema = as<model::meta::MetaSchema>(meta_object)) return build_schema(*schema, raw_types);
      break;
    case DbObject::TABLE:
      if (auto* table = as<model::meta::MetaTable>(meta_object)) return build_table(*table, raw_types);
      break;
    case DbObject::VIEW:
      if (auto* view = as<model::meta::MetaView>(meta_object)) {
        // The USE statement stands outside the SQL mode wrapping and comes first, so the view's
        // query already finds its schema when CREATE VIEW runs.
        Strings statements = {use_schema(*view)};
        for (auto& statement : in_sql_mode(*view, {build_view_script(*view, false)}))
          statements.push_back(std::move(statement));
        return statements;
      }
      break;
    case DbObject::INDEX:
      if (auto* index = as<model::meta::MetaIndex>(meta_object)) return {build_index(*index)};
      break;
    case DbObject::TRIGGER:
      if (auto* trigger = as<model::meta::MetaTrigger>(meta_object))
        return in_sql_mode(*trigger, {build_trigger(*trigger)});
      break;
    case DbObject::EVENT:
      // Two wrappings are nested: event_statements() deals with the time zone first, and
      // in_sql_mode() then goes round that whole list.
      if (auto* event = as<model::meta::MetaEvent>(meta_object))
        return in_sql_mode(*event, event_statements(*event, build_event(*event)));
      break;
    case DbObject::EXTERNAL:
    case DbObject::FUNCTION:
    case DbObject::PROCEDURE:
      if (auto* routine = as<model::meta::MetaRoutine>(meta_object))
        return in_sql_mode(*routine, {build_routine(*routine)});
      break;
    case DbObject::USER:
      if (auto* user = as<model::meta::MetaRelation>(meta_object)) return build_user(*user);
      break;
    case DbObject::ROLE:
      if (auto* role = as<model::meta::MetaRelation>(meta_object)) return build_role(*role);
      break;
    default: break;
  }
  return {};
}

std::string MySQLBuilder::use_schema(const MetaObject& object) const {
  // An object without a schema of its own falls back to its database name, the same choice
  // qualified() makes.
  return "USE " + quote_id_names({object.get_schema().empty() ? object.get_database() : object.get_schema()}, "");
}

std::string MySQLBuilder::qualified(const MetaObject& object, const std::string& name) const {
  const std::string& schema = object.get_schema().empty() ? object.get_database() : object.get_schema();
  // With neither a schema nor a database the name stands alone, since an empty quoted qualifier
  // would not be valid SQL.
  if (schema.empty()) return quote_id_names({name}, "");
  return quote_id_names({schema, name}, ".");
}

// The name is passed apart from the object so that a caller can drop it under a name other than
// its current one; the schema still comes from the object.
MySQLBuilder::Strings MySQLBuilder::drop_statement(const MetaObject& object, const std::string& name) const {
  switch (object.character()) {
    case DbObject::DATABASE: return {"DROP DATABASE IF EXISTS " + quote_id_names({name}, "")};
    case DbObject::TABLE: return {"DROP TABLE IF EXISTS " + qualified(object, name)};
    case DbObject::VIEW: return {"DROP VIEW IF EXISTS " + qualified(object, name)};
    // An index is dropped through its table, named after ON. There is no IF EXISTS here, so unlike
    // the other kinds a missing index makes the statement fail.
    case DbObject::INDEX:
      if (auto* index = as<model::meta::MetaIndex>(object))
        return {"DROP INDEX " + quote_id_names({name}, "") + " ON " + qualified(object, index->get_entity())};
      return {};
    case DbObject::TRIGGER: return {"DROP TRIGGER IF EXISTS " + qualified(object, name)};
    case DbObject::EVENT: return {"DROP EVENT IF EXISTS " + qualified(object, name)};
    case DbObject::EXTERNAL:
      // Loadable functions belong to the server, not to a schema.
      return {"DROP FUNCTION IF EXISTS " + quote_id_names({name}, "")};
    case DbObject::FUNCTION: return {"DROP FUNCTION IF EXISTS " + qualified(object, name)};
    case DbObject::PROCEDURE: return {"DROP PROCEDURE IF EXISTS " + qualified(object, name)};
    case DbObject::USER: return {"DROP USER IF EXISTS " + quote_account(name)};
    case DbObject::ROLE: return {"DROP ROLE IF EXISTS " + quote_role(name)};
    default: return {};
  }
}

MySQLBuilder::Strings MySQLBuilder::delete_statements(const MetaObject& meta_object) const {
  // Schemas have their own routine and are taken out first, because drop_statement() has no case
  // for them and would return nothing.
  if (meta_object.character() == DbObject::SCHEMA) {
    if (auto* schema = as<model::meta::MetaSchema>(meta_object)) return drop_schema(*schema);
    return {};
  }
  return drop_statement(meta_object, meta_object.get_name());
}

std::string MySQLBuilder::loaded_name(const MetaObject& object) const {
  // The diff tells that the name changed and the slice holds the old value: a table loaded as
  // "orders" and renamed to "sales" gives "orders". If no old name was kept, or it is empty, the
  // current one is used.
  if (!object.diff().count("name")) return object.get_name();
  auto old = object.slice().find("name");
  return old == object.slice().end() || old->second.empty() ? object.get_name() : old->second;
}

MySQLBuilder::Strings MySQLBuilder::patch_statements(MetaObject& meta_object, bool) const {
  // The flag argument is not used. A schema has no case here and so yields no statements, while
  // loadable functions share the routine path with functions and procedures.
  switch (meta_object.character()) {
    case DbObject::DATABASE:
      if (auto* database = as<model::meta::MetaDatabase>(meta_object)) return patch_database(*database);
      break;
    case DbObject::TABLE:
      if (auto* table = as<model::meta::MetaTable>(meta_object)) return patch_table(*table);
      break;
    case DbObject::VIEW:
      if (auto* view = as<model::meta::MetaView>(meta_object)) return patch_view(*view);
      break;
    case DbObject::INDEX:
      if (auto* index = as<model::meta::MetaIndex>(meta_object)) return patch_index(*index);
      break;
    case DbObject::TRIGGER:
      if (auto* trigger = as<model::meta::MetaTrigger>(meta_object)) return patch_trigger(*trigger);
      break;
    case DbObject::EVENT:
      if (auto* event = as<model::meta::MetaEvent>(meta_object)) return patch_event(*event);
      break;
    case DbObject::EXTERNAL:
    case DbObject::FUNCTION:
    case DbObject::PROCEDURE:
      if (auto* routine = as<model::meta::MetaRoutine>(meta_object)) return patch_routine(*routine);
      break;
    case DbObject::USER:
      if (auto* user = as<model::meta::MetaRelation>(meta_object)) return patch_user(*user);
      break;
    case DbObject::ROLE:
      if (auto* role = as<model::meta::MetaRelation>(meta_object)) return patch_role(*role);
      break;
    default: break;
  }
  return {};
}

}  // namespace orvandel::vossa::supports::database::mysql
