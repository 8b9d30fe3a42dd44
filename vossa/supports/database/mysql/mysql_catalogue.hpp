#pragma once

// Used by the catalogue readers of the MySQL back end (adapters and explorer) only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::database::mysql {

// How the MySQL back end reads the server catalogue: quoting, server tells and the rules that turn
// catalogue texts into meta-object values. Pure text functions, except where a connection is given.
class MySQLCatalogue {
public:
  MySQLCatalogue() = delete;

  // `text` without white space at both ends; in ASCII upper case.
  static std::string strip(std::string_view text);
  static std::string upper(std::string_view text);

  // A MariaDB server (its version text says so): its catalogue lacks some MySQL columns.
  static bool is_mariadb(std::string_view version);
  // The numbers of a version text "major.minor.patch..."; those not read are 0, and `read` counts
  // the numbers read.
  struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;
    int read = 0;
  };
  static Version parse_version(std::string_view version);
  // The columns the schema catalogue of a server of `version` offers beside the character set and
  // collation: none on MariaDB and on MySQL up to 8.0.15; else DEFAULT_ENCRYPTION, and the OPTIONS
  // of SCHEMATA_EXTENSIONS too where the version's third number is 22 or more (or the version
  // cannot be read: DEFAULT_ENCRYPTION alone).
  enum class Schemata { PLAIN, ENCRYPTION, OPTIONS };
  static Schemata schemata(std::string_view version);

  // The mode definitions are read in: `mode` (a session's sql_mode) without the flags that change
  // how the server prints a definition (SHOW CREATE, the expressions of the catalogue): names in
  // double quotes (ANSI_QUOTES), a view's or table's options left out (ANSI, MAXDB, NO_TABLE_OPTIONS
  // ...), function names qualified by their schema (ORACLE).
  static std::string reading_mode(std::string_view mode);

  // `text` as a quoted string literal, escaped for the connection.
  static std::string literal(contracts::database::IConnection& connection, std::string_view text);
  // The user and host of an account name user@host. A MariaDB role is named without "@": its host
  // is empty.
  static std::pair<std::string, std::string> split_account(std::string_view name, bool mariadb);

  // A column's default as the adapter stores it: nothing for no default, "EMPTY STRING" for the
  // empty string, "NULL" for a NULL default the catalogue states, the value's own text for a
  // literal, the expression text for an expression (CURRENT_TIMESTAMP in the upper-case form,
  // with its precision when it has one). MariaDB states defaults as SQL (quoted literals, NULL,
  // expressions); MySQL as the bare value, with "DEFAULT_GENERATED" in `extra` for an expression.
  struct Default {
    std::optional<std::string> value;
    // The text is to be written as it is (NULL, an expression, a bit or hex literal), never quoted.
    bool expression = false;
  };
  // MySQL 8 states the default of a binary string column (`binary`) in hexadecimal (0x616263).
  static Default column_default(std::optional<std::string_view> text, std::string_view extra, bool mariadb,
                                bool binary = false);
  // The value of a quoted SQL string literal ('it''s \n'), escapes resolved.
  static std::string unquote_literal(std::string_view literal);

  // The display width or precision written in a column type: 11 for "int(11) unsigned", 0 without.
  static long long type_width(std::string_view column_type);
  // The quoted value list of an enum or set column type ('a','b''c'), empty for other types.
  static std::string list_values(std::string_view column_type);

  // A view's CREATE text taken apart: the bare query (without the CHECK OPTION clause), the check
  // option ("CASCADED", "LOCAL" or empty), algorithm, definer (user@host, unquoted) and security.
  struct ViewSource {
    std::string definition;
    std::string check;
    std::string algorithm;
    std::string definer;
    std::string security;
  };
  static std::optional<ViewSource> parse_create_view(std::string_view create);
  // A definer as written in a CREATE text (`user`@`host`) without its quotes: user@host.
  static std::string unquote_account(std::string_view account);

  // A parameter's name as a declaration takes it: back-quoted unless it is a plain word.
  static std::string parameter_name(std::string_view name);
  // An event's interval value as a schedule takes it: a count bare, anything else ('1:30') quoted.
  static std::string interval_value(std::string_view value);

  // A routine body without the BEGIN and END that enclose all of it (upper case only), stripped.
  static std::string routine_body(std::string_view definition);
  // A trigger body without the BEGIN and END (any letter case) that enclose all of it, stripped.
  static std::string trigger_body(std::string_view statement);
  // The body of a SHOW CREATE PROCEDURE, FUNCTION, TRIGGER or EVENT text as it was written (the
  // catalogue tables hold it with the escapes of its string literals resolved); none when the text
  // is not such a statement.
  static std::optional<std::string> created_body(std::string_view create);
  // Whether a body read from the catalogue tables may differ from the one written: only a string
  // literal holds escapes.
  static bool may_hold_escapes(std::string_view body);
  // One row of a partitioned table's partition catalogue.
  struct Partition {
    std::string name;
    std::string subpartition;
    std::string method;
    std::string submethod;
    std::string expression;
    std::string subexpression;
    std::string description;
    std::string comment;
  };
  // The PARTITION BY clause of a table from its partition rows in order ("PARTITION BY RANGE
  // (year(`at`))\n(PARTITION `p0` VALUES LESS THAN (2024),\n PARTITION `p1` ...)"); empty for a
  // partitioning it cannot state (MariaDB's SYSTEM_TIME). `literal` quotes a comment.
  static std::string partition_clause(const std::vector<Partition>& partitions, bool mariadb,
                                      const std::function<std::string(std::string_view)>& literal);
  static std::string join(const std::vector<std::string>& pieces, std::string_view separator);

  // Whether a SHOW CREATE TABLE text states the table option `key` (upper case) among the options
  // after its column list (a COMMENT's text is not read).
  static bool states_option(std::string_view create, std::string_view key);

  // The index method ("BTREE", "HASH") each key of a SHOW CREATE TABLE text states with USING, by
  // key name ("PRIMARY" for the primary key); empty for a key that states none. The catalogue shows
  // the method the engine uses instead, which is not always the one the definition asked for.
  static std::map<std::string, std::string> declared_methods(std::string_view create);

  // A table's create options ("stats_persistent=1 row_format=COMPRESSED partitioned") as upper-case
  // keys and values without double quotes; a key without "=" has no value.
  static std::vector<std::pair<std::string, std::optional<std::string>>> create_options(std::string_view text);
};

}  // namespace orvandel::vossa::supports::database::mysql
