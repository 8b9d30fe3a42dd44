// Tables: the CREATE TABLE script and the ALTER TABLE patch.
#include <algorithm>
#include <functional>
#include <map>

#include <glib.h>

#include "marnel/data/data_type.hpp"
#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"

namespace orvandel::vossa::supports::database::mysql {

using model::meta::MetaCheck;
using model::meta::MetaColumn;
using model::meta::MetaForeignKey;
using model::meta::MetaIndex;
using model::meta::MetaTable;
using model::meta::MetaTrigger;
namespace text = builder_text;
using builder_text::one_of;

namespace {

// An index names at least one column (or expression) before the server takes it.
bool has_parts(const MetaIndex& index) {
  return std::any_of(index.get_columns().begin(), index.get_columns().end(),
                     [](const std::string& part) { return !text::trim(part).empty(); });
}

bool is_temporal_column(const MetaColumn& column, const std::string& word) {
  int code = column.get_data_type();
  return (code >= 19 && code <= 22) || one_of(word, {"DATE", "TIME", "DATETIME", "TIMESTAMP"});
}

bool is_numeric_column(const MetaColumn& column, const std::string& word) {
  auto code = static_cast<model::data::DataType>(column.get_data_type());
  return model::data::is_integer_type(code) || model::data::is_numeric_type(code) ||
         one_of(word, {"TINYINT", "SMALLINT", "MEDIUMINT", "INT", "INTEGER", "BIGINT", "DECIMAL", "NUMERIC", "DEC",
                       "FIXED", "FLOAT", "DOUBLE", "REAL", "BIT", "YEAR", "BOOL", "BOOLEAN"});
}

// CURRENT_TIMESTAMP, NOW(), CURRENT_TIMESTAMP(3) and their kin.
bool is_current_time(const std::string& value) {
  std::string name = text::upper(value);
  std::size_t open = name.find('(');
  if (open != std::string::npos) {
    if (name.back() != ')') return false;
    std::string inside = text::trim(std::string_view(name).substr(open + 1, name.size() - open - 2));
    if (!inside.empty() && !text::is_number(inside)) return false;
    name = text::trim(std::string_view(name).substr(0, open));
  }
  return one_of(name, {"CURRENT_TIMESTAMP", "NOW", "LOCALTIME", "LOCALTIMESTAMP", "CURRENT_DATE", "CURDATE",
                       "CURRENT_TIME", "CURTIME", "UTC_TIMESTAMP", "UTC_DATE", "UTC_TIME", "SYSDATE"});
}

// b'0101', 0x1F, X'1F': literals that a bit or binary column's default keeps as written.
bool is_bit_or_hex_literal(const std::string& value) {
  if (value.size() >= 3 && (value[0] == 'b' || value[0] == 'B') && value[1] == '\'' && value.back() == '\'')
    return value.find_first_not_of("01", 2) == value.size() - 1;
  if (value.size() >= 3 && (value[0] == 'x' || value[0] == 'X') && value[1] == '\'' && value.back() == '\'')
    return text::is_hex(std::string_view(value).substr(2, value.size() - 3));
  if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
    return value.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
  return false;
}

// One entry of an index's column list ("name", "name(10)", "name DESC") as a key part; an entry in
// parentheses is an expression (a functional key part) and stays as it is.
std::string key_part(const MySQLBuilder& builder, const std::string& entry) {
  std::string rest = text::trim(entry);
  std::string order;
  for (std::string_view word : {" ASC", " DESC"}) {
    if (rest.size() > word.size() && text::iequals(std::string_view(rest).substr(rest.size() - word.size()), word)) {
      order = std::string(word);
      rest = text::trim(std::string_view(rest).substr(0, rest.size() - word.size()));
      break;
    }
  }
  std::string prefix;
  if (!rest.empty() && rest.back() == ')') {
    std::size_t open = rest.rfind('(');
    std::string digits = open == std::string::npos ? "" : rest.substr(open + 1, rest.size() - open - 2);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) {
      prefix = "(" + digits + ")";
      rest = text::trim(std::string_view(rest).substr(0, open));
    }
  }
  if (rest.size() >= 2 && rest.front() == '`' && rest.back() == '`') {
    std::string name;
    for (std::size_t i = 1; i + 1 < rest.size(); ++i) {
      name += rest[i];
      if (rest[i] == '`') ++i;
    }
    rest = name;
  } else if (!rest.empty() && rest.front() == '(' && prefix.empty()) {
    return rest + order;
  }
  return builder.quote_id_names({rest}, "") + prefix + order;
}

// The default's text as the column definition takes it.
std::string default_text(const MetaColumn& column, const std::string& word, bool mariadb,
                         const std::function<std::string(std::string_view)>& literal) {
  const std::string& value = column.get_default_value();
  if (contracts::database::is_empty_string_default(value)) return "''";
  std::string kind = column.get_attribute_or("DEFAULT_EXPRESSION");
  if (kind == "true") {
    // MySQL takes an expression only in parentheses, the current-time functions and NULL excepted.
    if (mariadb || is_current_time(value) || text::iequals(value, "NULL") || value.front() == '(' ||
        is_bit_or_hex_literal(value))
      return value;
    return "(" + value + ")";
  }
  if (kind == "false") return is_numeric_column(column, word) && text::is_number(value) ? value : literal(value);
  if (text::iequals(value, "NULL")) return "NULL";
  if (is_temporal_column(column, word) && is_current_time(value)) return value;
  if (is_numeric_column(column, word) && (text::is_number(value) || is_bit_or_hex_literal(value))) return value;
  if (word == "BIT" && is_bit_or_hex_literal(value)) return value;
  return literal(value);
}

constexpr std::string_view PRIMARY_KEYS[] = {"is-primary-key", "primary-ordinal", "primary-order"};

}  // namespace

// ---- column clause -----------------------------------------------------------------------------

std::string MySQLBuilder::build_column_body(const MetaTable& table, const MetaColumn& column,
                                            const MetaColumn* previous, bool raw_types, bool with_position) const {
  Server facts = server();
  std::string type = raw_types ? column.get_raw_type() : std::string();
  if (type.empty()) type = inspector()->get_sql_type(column.get_data_type());
  // The size goes after the type's first word ("INT" of "INT UNSIGNED"), whose family decides it; a
  // type that carries its own size keeps it.
  std::size_t head = 0;
  while (head < type.size() && (g_ascii_isalnum(type[head]) || type[head] == '_')) ++head;
  const std::string word = text::upper(std::string_view(type).substr(0, head));
  std::string upper_type = text::upper(type);
  long long length = column.get_length();
  unsigned scale = column.get_scale();

  std::string clause = quote_id_names({column.get_name()}, "") + " " + type.substr(0, head);
  if (type.find('(') == std::string::npos) {
    if (one_of(word, {"ENUM", "SET"})) {
      // Each value a literal of its own, whatever quoting the text came with.
      std::vector<std::string> values;
      for (const auto& value : text::value_list(column.get_enum_values())) values.push_back(literal(value));
      if (!values.empty()) clause += "(" + text::join(values, ",") + ")";
    } else if (one_of(word, {"DECIMAL", "NUMERIC", "DEC", "FIXED"})) {
      if (length > 0) clause += "(" + std::to_string(length) + "," + std::to_string(scale) + ")";
    } else if (one_of(word, {"FLOAT", "DOUBLE", "REAL"})) {
      // A size as declared, FLOAT(12,0) too: the catalogue gives none to a plain FLOAT, whose result
      // columns carry a scale of 31 and over.
      if (length > 0 && scale < 31) clause += "(" + std::to_string(length) + "," + std::to_string(scale) + ")";
    } else if (one_of(word, {"CHAR", "VARCHAR", "BINARY", "VARBINARY", "NCHAR", "NVARCHAR"})) {
      // No length is the editor's default of 32; a column read as CHAR(0) or BINARY(0) keeps its 0.
      const bool zero = length <= 0 && column.get_attribute_or("ZERO_LENGTH") == "true";
      clause += "(" + std::to_string(length > 0 ? length : zero ? 0 : 32) + ")";
    } else if (one_of(word, {"DATETIME", "TIMESTAMP", "TIME"})) {
      if (scale > 0) clause += "(" + std::to_string(scale) + ")";
    } else if (one_of(word, {"TINYTEXT",      "TEXT",       "MEDIUMTEXT",      "LONGTEXT",     "TINYBLOB",
                             "BLOB",          "MEDIUMBLOB", "LONGBLOB",        "LONG",         "JSON",
                             "DATE",          "BOOL",       "BOOLEAN",         "SERIAL",       "UUID",
                             "INET4",         "INET6",      "GEOMETRY",        "POINT",        "LINESTRING",
                             "POLYGON",       "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION",
                             "GEOMCOLLECTION"})) {
      // The TEXT and BLOB families take no size: a size would choose a smaller type.
    } else if (length > 0) {
      clause += "(" + std::to_string(length) + ")";
    }
  }
  clause += type.substr(head);
  if (column.get_is_unsigned() && upper_type.find("UNSIGNED") == std::string::npos) clause += " UNSIGNED";
  if (column.get_is_fill_zero() && upper_type.find("ZEROFILL") == std::string::npos) clause += " ZEROFILL";
  // A geometry column written without its spatial reference system loses it.
  if (const std::string srid = column.get_attribute_or("SRID"); text::is_number(srid) && srid != "0") {
    if (facts.mariadb) clause += " REF_SYSTEM_ID=" + srid;
    else if (facts.at_least(8, 0, 3)) clause += " SRID " + srid;
  }
  if (column.get_is_binary()) clause += " BINARY";
  if (text::is_word(column.get_charset())) clause += " CHARACTER SET " + column.get_charset();
  if (text::is_word(column.get_collation())) clause += " COLLATE " + column.get_collation();

  // Virtual ticked before its expression is typed is still being edited: "AS ()" is no column the
  // server takes, so the column stays as it is declared until the expression comes.
  bool generated = !text::trim(column.get_expression()).empty();
  // The start and end of a MariaDB system-versioned row's life.
  const std::string period = text::upper(text::trim(column.get_expression()));
  if (facts.mariadb && (period == "ROW START" || period == "ROW END")) {
    clause += " GENERATED ALWAYS AS " + period;
  } else if (generated) {
    if (column.get_is_generated_always()) clause += " GENERATED ALWAYS";
    clause += " AS (" + column.get_expression() + ")";
    std::string storage = text::upper(column.get_virtual_type());
    if (one_of(storage, {"VIRTUAL", "STORED", "PERSISTENT"})) clause += " " + storage;
    // MariaDB takes no NULL or NOT NULL on a generated column.
    if (column.get_not_null() && !facts.mariadb) clause += " NOT NULL";
  } else {
    clause += column.get_not_null() ? " NOT NULL" : " NULL";
    if (!column.get_default_value().empty()) {
      auto given = default_text(column, word, facts.mariadb, [this](std::string_view value) { return literal(value); });
      // A nullable column's NULL default stays with it when the column is made NOT NULL, and the
      // server refuses the two together.
      if (!(column.get_not_null() && text::iequals(given, "NULL"))) clause += " DEFAULT " + given;
    }
    if (column.get_update_timestamp()) {
      clause += " ON UPDATE CURRENT_TIMESTAMP";
      if (scale > 0) clause += "(" + std::to_string(scale) + ")";
    }
    if (column.get_auto_increment()) clause += " AUTO_INCREMENT";
  }
  if (facts.mariadb && column.get_attribute_or("WITHOUT_SYSTEM_VERSIONING") == "true")
    clause += " WITHOUT SYSTEM VERSIONING";
  // Hidden from SELECT * (MariaDB, MySQL 8.0.23 and later).
  if (column.get_attribute_or("INVISIBLE") == "true" && (facts.mariadb || facts.at_least(8, 0, 23)))
    clause += " INVISIBLE";
  if (facts.mariadb) {
    // A MariaDB column check stays with its column.
    for (const auto& constraint : table.get_constraints()) {
      auto* check = dynamic_cast<const MetaCheck*>(constraint.get());
      if (check && check->get_name() == column.get_name() && text::iequals(check->get_attribute_or("LEVEL"), "Column"))
        clause += " CHECK (" + check->get_check() + ")";
    }
  }
  if (!column.get_comment().empty()) clause += " COMMENT " + literal(column.get_comment());
  if (with_position)
    clause += previous ? " AFTER " + quote_id_names({previous->get_name()}, "") : std::string(" FIRST");
  return clause;
}

// ---- keys and constraints ----------------------------------------------------------------------

std::string MySQLBuilder::build_table_primary(const MetaTable& table, bool alter) const {
  std::vector<const MetaColumn*> keys;
  for (const auto& column : table.get_columns())
    if (column->get_is_primary_key()) keys.push_back(column.get());
  if (keys.empty()) return {};
  std::stable_sort(keys.begin(), keys.end(), [](const MetaColumn* a, const MetaColumn* b) {
    return a->get_primary_ordinal() < b->get_primary_ordinal();
  });
  std::string clause = alter ? "ADD PRIMARY KEY (" : "PRIMARY KEY (";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) clause += ", ";
    clause += quote_id_names({keys[i]->get_name()}, "");
    if (keys[i]->get_primary_length() > 0) clause += "(" + std::to_string(keys[i]->get_primary_length()) + ")";
    if (keys[i]->get_primary_order() > 1) clause += " DESC";
  }
  clause += ")";
  // The columns say nothing of the key's method: a MEMORY table's BTREE key would become a HASH one.
  const std::string method = text::upper(table.get_attribute_or("PRIMARY_USING"));
  if (one_of(method, {"BTREE", "HASH"})) clause += " USING " + method;
  return clause;
}

std::string MySQLBuilder::index_kind(const MetaIndex& index) {
  std::string kind = text::upper(index.get_kind());
  if (one_of(kind, {"UNIQUE", "FULLTEXT", "SPATIAL"})) return kind;
  std::string method = text::upper(index.get_method());
  if (one_of(method, {"FULLTEXT", "SPATIAL"})) return method;
  return {};
}

std::string MySQLBuilder::index_parts(const MetaIndex& index) const {
  std::vector<std::string> parts;
  for (const auto& entry : index.get_columns()) parts.push_back(key_part(*this, entry));
  return "(" + text::join(parts, ", ") + ")";
}

std::string MySQLBuilder::index_options(const MetaIndex& index, const std::string& engine) const {
  Server facts = server();
  std::string kind = index_kind(index);
  std::string options;
  std::string method = text::upper(index.get_method().empty() ? index.get_attribute_or("USING") : index.get_method());
  // The engine's own method is left unsaid, as the server shows it when it was not asked for.
  std::string own = one_of(text::upper(engine), {"MEMORY", "HEAP"}) ? "HASH" : "BTREE";
  // A method the definition stated is written even where it is the engine's own, so that the key
  // stays as it was declared when the table moves to another engine.
  const bool declared = index.get_attribute_or("DECLARED_USING") == "true";
  if (kind != "FULLTEXT" && kind != "SPATIAL" && one_of(method, {"BTREE", "HASH"}) && (declared || method != own))
    options += " USING " + method;
  std::string block = index.get_key_block_size() ? std::to_string(index.get_key_block_size())
                                                 : index.get_attribute_or("KEY_BLOCK_SIZE");
  if (text::is_number(block) && block != "0") options += " KEY_BLOCK_SIZE = " + block;
  std::string parser = index.get_parser().empty() ? index.get_attribute_or("PARSER") : index.get_parser();
  if (kind == "FULLTEXT" && !parser.empty()) options += " WITH PARSER " + quote_id_names({parser}, "");
  if (!index.get_comment().empty()) options += " COMMENT " + literal(index.get_comment());
  if (index.get_attribute_or("VISIBLE") == "false") {
    if (facts.mariadb && facts.at_least(10, 6, 0)) options += " IGNORED";
    else if (!facts.mariadb && facts.major >= 8) options += " INVISIBLE";
  }
  if (!facts.mariadb && facts.major >= 8) {
    for (const char* key : {"ENGINE_ATTRIBUTE", "SECONDARY_ENGINE_ATTRIBUTE"}) {
      std::string value = index.get_attribute_or(key);
      if (!value.empty()) options += std::string(" ") + key + " = " + literal(value);
    }
  }
  return options;
}

std::string MySQLBuilder::build_index_clause(const MetaTable& table, const MetaIndex& index) const {
  std::string kind = index_kind(index);
  std::string clause =
      (kind.empty() ? "" : kind + " ") + "INDEX " + quote_id_names({index.get_name()}, "") + " " + index_parts(index);
  return clause + index_options(index, table.get_attribute_or("ENGINE", "InnoDB"));
}

MySQLBuilder::Strings MySQLBuilder::build_foreign_clauses(const MetaTable& table, const std::set<std::string>& names,
                                                          bool only_names) const {
  static const std::set<std::string> actions = {"RESTRICT", "CASCADE", "SET NULL", "NO ACTION", "SET DEFAULT"};
  // A key over several columns may come as one object per column: they make one clause.
  std::vector<std::string> order;
  std::map<std::string, std::vector<const MetaForeignKey*>> keys;
  for (const auto& constraint : table.get_constraints()) {
    auto* key = dynamic_cast<const MetaForeignKey*>(constraint.get());
    if (!key || names.count(key->get_name()) != (only_names ? 1u : 0u)) continue;
    if (!keys.count(key->get_name())) order.push_back(key->get_name());
    keys[key->get_name()].push_back(key);
  }
  Strings clauses;
  for (const auto& name : order) {
    const auto& parts = keys[name];
    const MetaForeignKey& first = *parts.front();
    Strings local;
    Strings refer;
    for (const auto* part : parts) {
      for (const auto& column : text::split_list(part->get_local_columns())) local.push_back(column);
      for (const auto& column : text::split_list(part->get_refer_columns())) refer.push_back(column);
    }
    std::string clause = (name.empty() ? std::string() : "CONSTRAINT " + quote_id_names({name}, "") + " ") +
                         "FOREIGN KEY (" + quote_id_names(local, ", ") + ") REFERENCES ";
    // A table of the same schema is named alone, so that a copy in another schema refers to its
    // own tables.
    const std::string& schema = first.get_refer_schema();
    if (!schema.empty() && schema != first.get_schema() && schema != table.get_schema())
      clause += quote_id_names({schema}, "") + ".";
    // A key made before its table had a name refers to it by a mark.
    const bool self = first.get_refer_table().empty() && first.get_attribute_or("__self__") == "true";
    clause += quote_id_names({self ? table.get_name() : first.get_refer_table()}, "") + " (" +
              quote_id_names(refer, ", ") + ")";
    std::string match = text::upper(first.get_match_method());
    if (one_of(match, {"FULL", "PARTIAL", "SIMPLE"})) clause += " MATCH " + match;
    std::string on_delete = text::upper(first.get_delete_action());
    std::string on_update = text::upper(first.get_update_action());
    // MariaDB reads a key without a rule as RESTRICT, and an ALTER TABLE made with key checks off
    // stores a RESTRICT it is given as NO ACTION: its RESTRICT goes unwritten.
    const bool mariadb = server().mariadb;
    if (actions.count(on_delete) && !(mariadb && on_delete == "RESTRICT")) clause += " ON DELETE " + on_delete;
    if (actions.count(on_update) && !(mariadb && on_update == "RESTRICT")) clause += " ON UPDATE " + on_update;
    clauses.push_back(clause);
  }
  return clauses;
}

std::string MySQLBuilder::build_check_clause(const model::meta::MetaObject& constraint) const {
  auto* check = dynamic_cast<const MetaCheck*>(&constraint);
  if (!check) return {};
  Server facts = server();
  std::string clause =
      check->get_name().empty() ? std::string() : "CONSTRAINT " + quote_id_names({check->get_name()}, "") + " ";
  clause += "CHECK (" + check->get_check() + ")";
  bool enforcing = !facts.mariadb && facts.at_least(8, 0, 16);
  if (enforcing && !check->get_enforced()) clause += " NOT ENFORCED";
  return clause;
}

// ---- table options -----------------------------------------------------------------------------

namespace {

// Attribute keys that are table options, and the option each one writes.
const std::map<std::string, std::string>& table_options() {
  static const std::map<std::string, std::string> options = {
      {"AUTO_INCREMENT", "AUTO_INCREMENT"},
      {"AUTOEXTEND_SIZE", "AUTOEXTEND_SIZE"},
      {"AVG_ROW_LENGTH", "AVG_ROW_LENGTH"},
      {"CHARACTER SET", "DEFAULT CHARSET"},
      {"CHARSET", "DEFAULT CHARSET"},
      {"CHECKSUM", "CHECKSUM"},
      {"COLLATE", "COLLATE"},
      {"COMPRESSION", "COMPRESSION"},
      {"CONNECTION", "CONNECTION"},
      {"DATA DIRECTORY", "DATA DIRECTORY"},
      {"DELAY_KEY_WRITE", "DELAY_KEY_WRITE"},
      {"ENCRYPTED", "ENCRYPTED"},
      {"ENCRYPTION", "ENCRYPTION"},
      {"ENCRYPTION_KEY_ID", "ENCRYPTION_KEY_ID"},
      {"ENGINE", "ENGINE"},
      {"INDEX DIRECTORY", "INDEX DIRECTORY"},
      {"INSERT_METHOD", "INSERT_METHOD"},
      {"KEY_BLOCK_SIZE", "KEY_BLOCK_SIZE"},
      {"MAX_ROWS", "MAX_ROWS"},
      {"MIN_ROWS", "MIN_ROWS"},
      {"PACK_KEYS", "PACK_KEYS"},
      {"PAGE_CHECKSUM", "PAGE_CHECKSUM"},
      {"PAGE_COMPRESSED", "PAGE_COMPRESSED"},
      {"PAGE_COMPRESSION_LEVEL", "PAGE_COMPRESSION_LEVEL"},
      {"ROW_FORMAT", "ROW_FORMAT"},
      {"SECONDARY_ENGINE", "SECONDARY_ENGINE"},
      {"STATS_AUTO_RECALC", "STATS_AUTO_RECALC"},
      {"STATS_PERSISTENT", "STATS_PERSISTENT"},
      {"STATS_SAMPLE_PAGES", "STATS_SAMPLE_PAGES"},
      {"TABLESPACE", "TABLESPACE"},
      {"TRANSACTIONAL", "TRANSACTIONAL"},
      {"UNION", "UNION"},
  };
  return options;
}

// Options that can be set back to the server's choice when they are removed.
bool resettable(const std::string& key) {
  return one_of(key, {"ROW_FORMAT", "PACK_KEYS", "STATS_AUTO_RECALC", "STATS_PERSISTENT", "STATS_SAMPLE_PAGES"});
}

std::string unquoted_key(const std::string& key) {
  std::string plain;
  for (char c : key)
    if (c != '`') plain += c;
  return plain;
}

// A status value that the server chose for a table read from it ("IMPLICIT_OPTIONS" lists them with
// the values read): left out while the table still holds that value.
bool implicit(const MetaTable& table, const std::string& key, const std::string& value) {
  for (const auto& item : text::split_list(table.get_attribute_or("IMPLICIT_OPTIONS")))
    if (item == key + "=" + value) return true;
  return false;
}

}  // namespace

std::string MySQLBuilder::build_table_options(const MetaTable& table) const {
  std::vector<std::string> options;
  for (const auto& [raw_key, value] : table.get_attributes()) {
    std::string key = unquoted_key(raw_key);
    auto option = table_options().find(key);
    if (option == table_options().end() || value.empty()) continue;
    if ((key == "AUTO_INCREMENT" && value == "0") || implicit(table, raw_key, value)) continue;
    std::string formatted = option_format(key, value);
    if (!formatted.empty()) options.push_back(option->second + "=" + formatted);
  }
  if (!table.get_comment().empty()) options.push_back("COMMENT=" + literal(table.get_comment()));
  return text::join(options, " ");
}

// ---- CREATE TABLE ------------------------------------------------------------------------------

std::string MySQLBuilder::build_trigger_on(const MetaTable& table, const MetaTrigger& trigger,
                                           const std::string& placement) const {
  const LiteralsOf literals(trigger);
  std::string sql = "CREATE ";
  sql += definer_clause(trigger.get_definer());
  sql += "TRIGGER " + quote_id_names({table.get_schema(), trigger.get_name()}, ".") + " " +
         text::upper(trigger.get_timing()) + " " + text::upper(trigger.get_event()) + " ON " +
         quote_id_names({table.get_schema(), table.get_name()}, ".") + " FOR EACH ROW";
  if (!placement.empty()) sql += " " + placement;
  return sql + "\n" + text::stored_body(trigger.get_attribute_or("BODY"), trigger.get_body());
}

MySQLBuilder::Strings MySQLBuilder::build_table(MetaTable& table, bool raw_types,
                                                const std::set<std::string>& left_out_keys) const {
  Server facts = server();
  std::vector<std::string> clauses;
  for (const auto& column : table.get_columns())
    clauses.push_back(build_column_body(table, *column, nullptr, raw_types, false));
  std::string primary = build_table_primary(table, false);
  if (!primary.empty()) clauses.push_back(primary);
  for (const auto& index : table.get_indexes())
    if (has_parts(*index)) clauses.push_back(build_index_clause(table, *index));
  std::string row_start;
  std::string row_end;
  for (const auto& column : table.get_columns()) {
    const std::string period = text::upper(text::trim(column->get_expression()));
    if (period == "ROW START") row_start = column->get_name();
    if (period == "ROW END") row_end = column->get_name();
  }
  if (facts.mariadb && !row_start.empty() && !row_end.empty())
    clauses.push_back("PERIOD FOR SYSTEM_TIME (" + quote_id_names({row_start, row_end}, ", ") + ")");
  for (auto& clause : build_foreign_clauses(table, left_out_keys, false)) clauses.push_back(std::move(clause));
  for (const auto& constraint : table.get_constraints()) {
    // A column's own check went with its column (it carries the column's name).
    const bool with_column =
        std::any_of(table.get_columns().begin(), table.get_columns().end(),
                    [&](const auto& column) { return column->get_name() == constraint->get_name(); });
    if (facts.mariadb && with_column && text::iequals(constraint->get_attribute_or("LEVEL"), "Column")) continue;
    std::string check = build_check_clause(*constraint);
    if (!check.empty()) clauses.push_back(check);
  }

  std::string sql = "CREATE TABLE IF NOT EXISTS " + quote_id_names({table.get_schema(), table.get_name()}, ".") + " (";
  for (std::size_t i = 0; i < clauses.size(); ++i) sql += (i ? ",\n    " : "\n    ") + clauses[i];
  sql += "\n)";
  std::string options = build_table_options(table);
  if (!options.empty()) sql += " " + options;
  if (facts.mariadb && table.get_attribute_or("SYSTEM_VERSIONING") == "true") sql += " WITH SYSTEM VERSIONING";
  // As the adapter stated it from the partition catalogue.
  std::string partitions = text::trim(table.get_attribute_or("PARTITION_BY"));
  if (text::istarts_with(partitions, "PARTITION BY ")) sql += "\n" + partitions;

  // Triggers of one timing and event run in the order they were created: the list's order.
  Strings statements = {sql};
  for (const auto& trigger : table.get_triggers())
    for (auto& statement : in_sql_mode(*trigger, {build_trigger_on(table, *trigger, {})}))
      statements.push_back(std::move(statement));
  return statements;
}

// ---- ALTER TABLE -------------------------------------------------------------------------------

namespace {

std::string key_name(const std::string& key, std::string_view prefix) { return key.substr(prefix.size()); }

bool starts_with(const std::string& key, std::string_view prefix) {
  return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
}

// The name a changed foreign key has until it takes its own back: its name with "__new", cut so
// that it stays within the 64 characters of a name.
std::string interim_name(const std::string& name) {
  constexpr long LIMIT = 64 - 5;
  std::string kept = name;
  if (g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr) &&
      g_utf8_strlen(name.c_str(), -1) > LIMIT)
    kept = name.substr(0, static_cast<std::size_t>(g_utf8_offset_to_pointer(name.c_str(), LIMIT) - name.c_str()));
  return kept + "__new";
}

// The columns a key leads with, as a foreign key can use them: an entry with a prefix length or an
// expression ends the list, since no foreign key can use it.
std::vector<std::string> leading_columns(const std::vector<std::string>& entries) {
  std::vector<std::string> columns;
  for (const auto& entry : entries) {
    std::string name = text::trim(entry);
    for (std::string_view word : {" ASC", " DESC"})
      if (name.size() > word.size() && text::iequals(std::string_view(name).substr(name.size() - word.size()), word))
        name = text::trim(std::string_view(name).substr(0, name.size() - word.size()));
    if (name.empty() || name.back() == ')') break;
    if (name.size() >= 2 && name.front() == '`' && name.back() == '`') name = name.substr(1, name.size() - 2);
    columns.push_back(text::upper(name));
  }
  return columns;
}

bool leads_with(const std::vector<std::string>& key, const std::vector<std::string>& columns) {
  return !columns.empty() && key.size() >= columns.size() && std::equal(columns.begin(), columns.end(), key.begin());
}

int slice_number(const model::meta::SliceMap& slice, const std::string& key, int fallback) {
  auto found = slice.find(key);
  if (found == slice.end() || !text::is_number(found->second)) return fallback;
  return std::atoi(found->second.c_str());
}

struct PrimaryPart {
  std::string name;
  int ordinal;
  bool descending;
  bool operator==(const PrimaryPart& other) const {
    return name == other.name && ordinal == other.ordinal && descending == other.descending;
  }
};

std::vector<PrimaryPart> sorted(std::vector<PrimaryPart> parts) {
  std::stable_sort(parts.begin(), parts.end(),
                   [](const PrimaryPart& a, const PrimaryPart& b) { return a.ordinal < b.ordinal; });
  // Only the order of the columns counts, not the numbers that give it.
  for (std::size_t i = 0; i < parts.size(); ++i) parts[i].ordinal = static_cast<int>(i);
  return parts;
}

}  // namespace

// The patch of one table, built clause by clause in the order the server runs them: the rename,
// one ALTER TABLE (constraints and columns dropped, columns changed and added, the primary key, the
// indexes, the foreign keys, the checks and the options), the second step of the changed foreign
// keys, and the triggers.
class MySQLBuilder::TablePatch {
public:
  TablePatch(const MySQLBuilder& builder, MetaTable& table)
      : m_builder(builder),
        m_table(table),
        m_facts(builder.server()),
        m_diff(table.diff()),
        m_slice(table.slice()),
        m_target(builder.quote_id_names({table.get_schema(), table.get_name()}, ".")) {}

  Strings statements() {
    rename_table();
    find_renamed_columns();
    drop_constraints();
    drop_columns();
    change_columns();
    add_columns();
    replace_primary_key();
    drop_indexes();
    add_indexes();
    add_foreign_keys(drop_key_indexes());
    add_checks();
    set_options();
    if (!m_body.empty()) m_statements.push_back("ALTER TABLE " + m_target + "\n    " + text::join(m_body, ",\n    "));
    for (auto& rename : m_renames) m_statements.push_back(std::move(rename));
    patch_triggers();
    return std::move(m_statements);
  }

private:
  int state(const std::string& key) const {
    auto found = m_diff.find(key);
    return found == m_diff.end() ? 0 : found->second;
  }

  std::string quoted(const std::string& name) const { return m_builder.quote_id_names({name}, ""); }

  bool is_added(const MetaColumn& column) const {
    return state("columns." + column.get_name()) == model::meta::ADDED && !m_renamed.count(column.get_name());
  }

  void rename_table() {
    std::string old_name = m_builder.loaded_name(m_table);
    if (old_name != m_table.get_name())
      m_statements.push_back("RENAME TABLE " + m_builder.quote_id_names({m_table.get_schema(), old_name}, ".") +
                             " TO " + m_target);
  }

  // Renamed columns: the editor keeps the old name in the attribute "__name__"; the comparison sees
  // the old name removed and the new one added.
  void find_renamed_columns() {
    for (const auto& [key, value] : m_diff) {
      if (!starts_with(key, "columns.") || value != model::meta::REMOVED) continue;
      std::string name = key_name(key, "columns.");
      bool found = false;
      for (const auto& column : m_table.get_columns()) {
        if (column->get_attribute_or("__name__") == name && column->get_name() != name &&
            state("columns." + column->get_name()) == model::meta::ADDED) {
          m_renamed[column->get_name()] = name;
          found = true;
          break;
        }
      }
      if (!found) m_dropped.insert(name);
    }
  }

  // Constraints: a removed or changed one is dropped within the ALTER TABLE, so that a statement the
  // server refuses leaves every one of them in place.
  void drop_constraints() {
    for (const auto& [key, value] : m_diff) {
      if (!starts_with(key, "constraints.")) continue;
      std::string name = key_name(key, "constraints.");
      if (value == model::meta::ADDED || value == model::meta::CHANGED) m_added_keys.insert(name);
      if (value != model::meta::REMOVED && value != model::meta::CHANGED) continue;
      m_body.push_back("DROP " + dropped_kind(key, name, value) + quoted(name));
    }
  }

  // A constraint no longer in the list is dropped by its name alone where the server can; a MySQL
  // before 8.0.19 cannot, and before 8.0.16 it had only foreign keys to drop. MariaDB ignores a DROP
  // CONSTRAINT of a foreign key beside a constraint added: a removed constraint is named by the kind
  // it was loaded as.
  std::string dropped_kind(const std::string& key, const std::string& name, int value) {
    bool by_name = m_facts.mariadb || m_facts.at_least(8, 0, 19);
    std::string what = by_name ? "CONSTRAINT " : "FOREIGN KEY ";
    auto loaded = m_slice.find(key);
    if (loaded != m_slice.end() && loaded->second == model::meta::to_string(model::meta::DbObject::FOREIGN_KEY))
      what = "FOREIGN KEY ";
    else if (loaded != m_slice.end() && loaded->second == model::meta::to_string(model::meta::DbObject::CHECK))
      what = m_facts.mariadb ? "CONSTRAINT " : "CHECK ";
    for (const auto& constraint : m_table.get_constraints()) {
      if (constraint->get_name() != name) continue;
      if (dynamic_cast<const MetaForeignKey*>(constraint.get())) {
        what = "FOREIGN KEY ";
        if (value == model::meta::CHANGED) m_changed_keys.insert(name);
      } else if (dynamic_cast<const MetaCheck*>(constraint.get()) && !m_facts.mariadb) {
        what = "CHECK ";
      }
      break;
    }
    return what;
  }

  void drop_columns() {
    for (const auto& name : m_dropped) m_body.push_back("DROP COLUMN " + quoted(name));
  }

  // Changed columns first, each placed after the nearest column that is already there; the new
  // columns follow, so that every AFTER names a column that exists when its clause runs.
  void change_columns() {
    const MetaColumn* standing = nullptr;
    for (const auto& column : m_table.get_columns()) {
      if (is_added(*column)) continue;
      auto old = m_renamed.find(column->get_name());
      if (old != m_renamed.end()) {
        m_body.push_back("CHANGE COLUMN " + quoted(old->second) + " " +
                         m_builder.build_column_body(m_table, *column, standing, true, true));
      } else if (state("columns." + column->get_name()) == model::meta::CHANGED) {
        bool changed = false;
        for (const auto& [key, value] : column->diff()) {
          if (key == "attributes.__name__") continue;
          if (std::find(std::begin(PRIMARY_KEYS), std::end(PRIMARY_KEYS), key) != std::end(PRIMARY_KEYS)) continue;
          changed = true;
        }
        if (changed)
          m_body.push_back("MODIFY COLUMN " + m_builder.build_column_body(m_table, *column, standing, true, true));
      }
      standing = column.get();
    }
  }

  void add_columns() {
    const MetaColumn* previous = nullptr;
    for (const auto& column : m_table.get_columns()) {
      if (is_added(*column))
        m_body.push_back("ADD COLUMN " + m_builder.build_column_body(m_table, *column, previous, true, true));
      previous = column.get();
    }
  }

  // The primary key as loaded (from the loaded values of the columns that were there) against the
  // primary key as edited.
  void replace_primary_key() {
    std::vector<PrimaryPart> loaded_key;
    for (const auto& column : m_table.get_columns()) {
      if (column->get_is_primary_key())
        m_edited_key.push_back({column->get_name(), column->get_primary_ordinal(), column->get_primary_order() > 1});
      if (is_added(*column)) continue;
      const auto& own = column->diff();
      const auto& loaded = column->slice();
      bool was_key = own.count("is-primary-key")
                         ? loaded.count("is-primary-key") && loaded.at("is-primary-key") == "true"
                         : column->get_is_primary_key();
      if (!was_key) continue;
      int ordinal =
          own.count("primary-ordinal") ? slice_number(loaded, "primary-ordinal", 0) : column->get_primary_ordinal();
      int order = own.count("primary-order") ? slice_number(loaded, "primary-order", 0) : column->get_primary_order();
      loaded_key.push_back({column->get_name(), ordinal, order > 1});
    }
    if (!(sorted(loaded_key) == sorted(m_edited_key)) ||
        (m_diff.count("options.PRIMARY_USING") && !m_edited_key.empty())) {
      if (!loaded_key.empty()) m_body.push_back("DROP PRIMARY KEY");
      if (!m_edited_key.empty()) m_body.push_back(m_builder.build_table_primary(m_table, true));
    }
  }

  static std::string plain_entry(const std::string& entry) {
    std::string name = text::trim(entry);
    if (name.size() > 4 && text::iequals(std::string_view(name).substr(name.size() - 4), " ASC"))
      name = text::trim(std::string_view(name).substr(0, name.size() - 4));
    if (name.size() >= 2 && name.front() == '`' && name.back() == '`') name = name.substr(1, name.size() - 2);
    return name;
  }

  // Indexes: a changed one is dropped and added again, but for one that changed only as its renamed
  // columns did: the server renames those with their columns, where a new one would be built again
  // and placed after the others.
  bool follows_renames(const std::string& name) const {
    if (m_renamed.empty()) return false;
    for (const auto& index : m_table.get_indexes()) {
      if (index->get_name() != name) continue;
      const auto& own = index->diff();
      auto loaded = index->slice().find("columns");
      if (own.size() != 1 || !own.count("columns") || loaded == index->slice().end()) return false;
      std::vector<std::string> was;
      std::vector<std::string> now;
      for (const auto& entry : text::split_list(loaded->second)) was.push_back(plain_entry(entry));
      for (const auto& entry : index->get_columns()) {
        std::string column = plain_entry(entry);
        auto old = m_renamed.find(column);
        now.push_back(old == m_renamed.end() ? column : old->second);
      }
      return was == now;
    }
    return false;
  }

  // One without a column is still being edited: the server would refuse it, and the index as it
  // stands stays.
  bool unfinished(const std::string& name) const {
    return std::any_of(m_table.get_indexes().begin(), m_table.get_indexes().end(),
                       [&name](const auto& index) { return index->get_name() == name && !has_parts(*index); });
  }

  void drop_indexes() {
    for (const auto& [key, value] : m_diff)
      if (starts_with(key, "indexes.") && (value == model::meta::REMOVED || value == model::meta::CHANGED) &&
          !(value == model::meta::CHANGED && follows_renames(key_name(key, "indexes."))) &&
          !unfinished(key_name(key, "indexes.")))
        m_body.push_back("DROP INDEX " + quoted(key_name(key, "indexes.")));
  }

  void add_indexes() {
    for (const auto& [key, value] : m_diff) {
      if (!starts_with(key, "indexes.") || (value != model::meta::ADDED && value != model::meta::CHANGED)) continue;
      if (value == model::meta::CHANGED && follows_renames(key_name(key, "indexes."))) continue;
      for (const auto& index : m_table.get_indexes())
        if (index->get_name() == key_name(key, "indexes.") && has_parts(*index))
          m_body.push_back("ADD " + m_builder.build_index_clause(m_table, *index));
    }
  }

  // No server drops a foreign key and adds one of the same name in one statement: a changed key is
  // added under an interim name beside the drop, and takes its own name back in a second ALTER
  // TABLE, once the server has taken the new definition.
  // A key made without an index of its own got one of its name from the server; when the key's
  // columns change, that index goes with it (the name is the key's again at the second step), and
  // so does the one the server makes for the interim key. Returns the keys whose interim index goes.
  std::set<std::string> drop_key_indexes() {
    std::vector<std::string> primary_columns;
    for (const auto& part : sorted(m_edited_key)) primary_columns.push_back(text::upper(part.name));
    std::set<std::string> interim_indexes;
    for (const auto& name : m_changed_keys) {
      std::string loaded_columns;
      std::string edited_columns;
      for (const auto& constraint : m_table.get_constraints()) {
        auto* key = dynamic_cast<const MetaForeignKey*>(constraint.get());
        if (!key || key->get_name() != name) continue;
        auto loaded = key->slice().find("local-columns");
        loaded_columns += (loaded_columns.empty() ? "" : ",") +
                          (loaded != key->slice().end() ? loaded->second : key->get_local_columns());
        edited_columns += (edited_columns.empty() ? "" : ",") + key->get_local_columns();
      }
      const auto was = leading_columns(text::split_list(loaded_columns));
      const auto now = leading_columns(text::split_list(edited_columns));
      if (was == now) continue;
      const MetaIndex* own = nullptr;
      for (const auto& index : m_table.get_indexes())
        if (index->get_name() == name && !state("indexes." + name) && leading_columns(index->get_columns()) == was &&
            text::upper(index->get_kind()).empty())
          own = index.get();
      if (own) m_body.push_back("DROP INDEX " + quoted(name));
      bool served = leads_with(primary_columns, now);
      for (const auto& index : m_table.get_indexes())
        if (index.get() != own && leads_with(leading_columns(index->get_columns()), now)) served = true;
      if (!served) interim_indexes.insert(name);
    }
    return interim_indexes;
  }

  void add_foreign_keys(const std::set<std::string>& interim_indexes) {
    for (auto& clause : m_builder.build_foreign_clauses(m_table, m_added_keys, true)) {
      for (const auto& name : m_changed_keys) {
        const std::string named = "CONSTRAINT " + quoted(name) + " ";
        if (clause.rfind(named, 0) != 0) continue;
        const std::string interim = quoted(interim_name(name));
        m_renames.push_back("ALTER TABLE " + m_target + " DROP FOREIGN KEY " + interim +
                            (interim_indexes.count(name) ? ", DROP INDEX " + interim : std::string()) + ", ADD " +
                            clause);
        clause = "CONSTRAINT " + interim + " " + clause.substr(named.size());
        break;
      }
      m_body.push_back("ADD " + clause);
    }
  }

  void add_checks() {
    std::set<std::string> checks_added;
    for (const auto& constraint : m_table.get_constraints()) {
      if (!m_added_keys.count(constraint->get_name()) || checks_added.count(constraint->get_name())) continue;
      std::string check = m_builder.build_check_clause(*constraint);
      if (check.empty()) continue;
      checks_added.insert(constraint->get_name());
      m_body.push_back("ADD " + check);
    }
  }

  // Options and comment.
  void set_options() {
    std::vector<std::string> options;
    for (const auto& [raw, value] : m_diff) {
      if (!starts_with(raw, "options.")) continue;
      std::string key = unquoted_key(key_name(raw, "options."));
      auto option = table_options().find(key);
      if (option == table_options().end()) continue;
      std::string current = m_table.get_attribute_or(key_name(raw, "options."));
      if (value == model::meta::REMOVED || current.empty()) {
        if (resettable(key)) options.push_back(option->second + "=DEFAULT");
        continue;
      }
      if (key == "AUTO_INCREMENT" && current == "0" && !m_slice.count(raw)) continue;
      std::string formatted = m_builder.option_format(key, current);
      if (!formatted.empty()) options.push_back(option->second + "=" + formatted);
    }
    if (!options.empty()) m_body.push_back(text::join(options, " "));
    if (m_diff.count("comment")) m_body.push_back("COMMENT=" + m_builder.literal(m_table.get_comment()));
  }

  int trigger_state(const MetaTrigger& trigger) const { return state("triggers." + trigger.get_name()); }

  static bool same_group(const MetaTrigger& a, const MetaTrigger& b) {
    return text::iequals(a.get_timing(), b.get_timing()) && text::iequals(a.get_event(), b.get_event());
  }

  // One that is there when `trigger` is made: a trigger kept, or on MariaDB one still to be replaced.
  bool there(const MetaTrigger& trigger) const {
    const int value = trigger_state(trigger);
    return value != model::meta::ADDED && (m_facts.mariadb || value != model::meta::CHANGED);
  }

  // Triggers. MariaDB replaces a changed one in one statement, which leaves the old one in place
  // when the server refuses the new; MySQL drops it first. A new one is made before a removed one
  // goes, so that a trigger renamed is never missing.
  void patch_triggers() {
    const auto& triggers = m_table.get_triggers();
    if (!m_facts.mariadb)
      for (const auto& trigger : triggers)
        if (trigger_state(*trigger) == model::meta::CHANGED)
          m_statements.push_back(m_builder.drop_statement(*trigger, trigger->get_name()).front());
    // Made in the table's order, each placed among the triggers of its timing and event as the list
    // has it: after the nearest one before it, or else before the nearest standing one after it (a
    // trigger made anew would otherwise run last).
    for (std::size_t i = 0; i < triggers.size(); ++i) {
      const int value = trigger_state(*triggers[i]);
      if (value != model::meta::ADDED && value != model::meta::CHANGED) continue;
      std::string placement;
      for (std::size_t j = i; j-- > 0 && placement.empty();)
        if (same_group(*triggers[j], *triggers[i])) placement = "FOLLOWS " + quoted(triggers[j]->get_name());
      for (std::size_t j = i + 1; j < triggers.size() && placement.empty(); ++j)
        if (same_group(*triggers[j], *triggers[i]) && there(*triggers[j]))
          placement = "PRECEDES " + quoted(triggers[j]->get_name());
      std::string created = m_builder.build_trigger_on(m_table, *triggers[i], placement);
      if (m_facts.mariadb && value == model::meta::CHANGED)
        created.insert(std::string("CREATE ").size(), "OR REPLACE ");
      for (auto& statement : m_builder.in_sql_mode(*triggers[i], {created}))
        m_statements.push_back(std::move(statement));
    }
    for (const auto& [key, value] : m_diff)
      if (starts_with(key, "triggers.") && value == model::meta::REMOVED)
        m_statements.push_back("DROP TRIGGER IF EXISTS " + m_builder.qualified(m_table, key_name(key, "triggers.")));
  }

  const MySQLBuilder& m_builder;
  MetaTable& m_table;
  const Server m_facts;
  // A copy: the patch may be built again from the same comparison.
  const model::meta::DiffMap m_diff;
  const model::meta::SliceMap& m_slice;
  const std::string m_target;
  Strings m_statements;
  // The ALTER TABLE's clauses, and the statements that give changed foreign keys their names back.
  std::vector<std::string> m_body;
  Strings m_renames;
  std::map<std::string, std::string> m_renamed;  // current name -> old name
  std::set<std::string> m_dropped;
  std::set<std::string> m_added_keys;
  std::set<std::string> m_changed_keys;
  std::vector<PrimaryPart> m_edited_key;
};

MySQLBuilder::Strings MySQLBuilder::patch_table(MetaTable& table) const {
  return TablePatch(*this, table).statements();
}

}  // namespace orvandel::vossa::supports::database::mysql
