/*
 * Finds out whether writes to a table are transactional by asking information_schema for its
 * storage engine, and for a view by walking level by level down to its base tables.
 * transactional() queries one object at a time: a base table sets a flag, while a view's stored
 * definition goes through tables_of(), whose names form the next level. tables_of() is a small
 * scanner, not an SQL parser; its helpers move a shared position past quoted parts, so their
 * content is not taken for a keyword. What cannot be settled ends as an empty optional.
 */
#include "vossa/supports/database/table_engine.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include <glibmm/error.h>

#include "marnel/data/table_model.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::vossa::supports::database {

namespace {

// A backquoted name at `at`, its doubled backquotes made single; `at` ends past it.
std::string quoted_name(const std::string& text, std::size_t& at) {
  std::string name;
  for (++at; at < text.size(); ++at) {
    if (text[at] != '`') name += text[at];
    else if (at + 1 < text.size() && text[at + 1] == '`') name += text[++at];
    else break;
  }
  // Steps over the closing backquote. For an unterminated name `at` ends beyond the text, so
  // callers compare it with the size before indexing.
  ++at;
  return name;
}

// Past a string literal that opens at `at`: a backslash escapes, and a doubled quote is one.
void skip_literal(const std::string& text, std::size_t& at) {
  const char quote = text[at];
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') ++at;
    else if (text[at] == quote && at + 1 < text.size() && text[at + 1] == quote) ++at;
    else if (text[at] == quote) break;
  }
  ++at;
}

std::string where_named(const std::string& alias, const std::string& schema, const std::string& table) {
  // Names go in as hexadecimal literals, so a quote or backslash in a name cannot end the SQL
  // string. `alias` brings its own dot ("t.") or is empty.
  return " WHERE " + alias + "TABLE_SCHEMA = X'" + builder_text::to_hex(schema) + "' AND " + alias + "TABLE_NAME = X'" +
         builder_text::to_hex(table) + "'";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> TableEngine::tables_of(const std::string& definition,
                                                                        const std::string& schema) {
  std::vector<std::pair<std::string, std::string>> tables;
  // The last word seen, as long as only "(" and spaces came after it.
  std::string keyword;
  std::size_t at = 0;
  // With schema "shop", "from (`a` join `b`.`c`)" gives {shop, a} and {b, c}: the "(" leaves
  // "from" standing, and each name uses up its keyword.
  while (at < definition.size()) {
    const char c = definition[at];
    if (c == '\'' || c == '"') {
      skip_literal(definition, at);
      keyword.clear();
    } else if (c == '`') {
      std::string first = quoted_name(definition, at);
      std::string second;
      if (at + 1 < definition.size() && definition[at] == '.' && definition[at + 1] == '`') {
        ++at;
        second = quoted_name(definition, at);
      }
      if (keyword == "from" || keyword == "join") {
        std::pair<std::string, std::string> name =
            second.empty() ? std::make_pair(schema, first) : std::make_pair(first, second);
        if (std::find(tables.begin(), tables.end(), name) == tables.end()) tables.push_back(std::move(name));
      }
      keyword.clear();
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      keyword.clear();
      // Digits and "_" belong to the word, so "from_2" is not read as "from".
      while (at < definition.size() &&
             (std::isalnum(static_cast<unsigned char>(definition[at])) || definition[at] == '_'))
        keyword += static_cast<char>(std::tolower(static_cast<unsigned char>(definition[at++])));
    } else {
      if (c != '(' && !std::isspace(static_cast<unsigned char>(c))) keyword.clear();
      ++at;
    }
  }
  return tables;
}

std::optional<bool> TableEngine::transactional(contracts::database::IConnection& connection, const std::string& schema,
                                               const std::string& table) {
  bool with = false, without = false;
  std::set<std::pair<std::string, std::string>> seen;
  std::vector<std::pair<std::string, std::string>> level{{schema, table}};
  try {
    // Depth 0 is the object asked for. Depths 0 to 7 are examined; names still waiting at depth 8
    // make the answer unknown.
    for (int depth = 0; !level.empty(); ++depth) {
      if (depth == DEEPEST) return std::nullopt;
      std::vector<std::pair<std::string, std::string>> next;
      for (const auto& [base_schema, base] : level) {
        // A base reached through several views is queried once, which also ends a loop of views.
        if (!seen.insert({base_schema, base}).second) continue;
        auto rows = connection.execute_as_model(
            "SELECT t.TABLE_TYPE, e.TRANSACTIONS FROM information_schema.TABLES t LEFT JOIN "
            "information_schema.ENGINES e ON e.ENGINE = t.ENGINE" +
                where_named("t.", base_schema, base),
            1);
        if (!rows || rows->get_n_rows() == 0) return std::nullopt;
        // For anything but a view, only "YES" counts as transactional; an engine without a match
        // in ENGINES falls under `without`.
        if (rows->get_text_at(0, 0).value_or("") != "VIEW") {
          (rows->get_text_at(1, 0).value_or("") == "YES" ? with : without) = true;
          continue;
        }
        auto definition = connection.execute_as_model(
            "SELECT VIEW_DEFINITION FROM information_schema.VIEWS" + where_named("", base_schema, base), 1);
        const auto bases = definition && definition->get_n_rows() > 0
                               ? tables_of(std::string(definition->get_text_at(0, 0).value_or("")), base_schema)
                               : std::vector<std::pair<std::string, std::string>>();
        // A definition its reader may not see comes back empty.
        if (bases.empty()) return std::nullopt;
        next.insert(next.end(), bases.begin(), bases.end());
      }
      level = std::move(next);
    }
  } catch (const Glib::Error&) {
    return std::nullopt;
  }
  // Both true means mixed bases; both false means that no table was reached, only views.
  if (with == without) return std::nullopt;
  return with;
}

}  // namespace orvandel::vossa::supports::database
