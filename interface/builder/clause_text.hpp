#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvandel::interface::builder {

// The texts of the SELECT statement that the query builder writes, clause by clause, from what its
// views read out of their rows. Every piece given here is SQL already: the views quote the names
// and make the values literals; nothing here quotes or checks.
class ClauseText {
public:
  struct SelectItem {
    std::string name;
    // The alias as SQL; empty for none.
    std::string alias;
  };
  struct FromItem {
    enum class Kind { ENTITY, JOIN, OPEN, CLOSE };
    Kind kind = Kind::ENTITY;
    // ENTITY: the entity; JOIN: the join symbol.
    std::string text;
    // ENTITY: the alias as SQL, empty for none.
    std::string alias;
    // JOIN: the ON condition (a placeholder included).
    std::string condition;
  };
  struct ConditionItem {
    enum class Kind { CONDITION, OPEN, CLOSE };
    Kind kind = Kind::CONDITION;
    // CONDITION: the condition.
    std::string text;
    // "AND" or "OR" after the item; empty for none.
    std::string connector;
  };
  struct OrderItem {
    std::string column;
    // "NONE", "ASC" or "DESC".
    std::string method = "NONE";
  };
  struct LimitEntry {
    bool offset = false;
    std::string text;
  };
  // Each clause after FROM is written only when given, even when its text is empty.
  struct Clauses {
    std::string select;
    std::string from;
    std::optional<std::string> where;
    std::optional<std::string> group;
    std::optional<std::string> having;
    std::optional<std::string> order;
    std::optional<std::string> limit;
  };

  ClauseText() = delete;

  // One item a line, indented by two; "*" when there is none.
  static std::string select(bool distinct, const std::vector<SelectItem>& items);
  // Entities one a line, joins between them and their ON conditions after the entity they join,
  // brackets indenting what they hold.
  static std::string from(const std::vector<FromItem>& items);
  // A line-feed-started list of conditions with their connectors; `keep_last_line_feed` false
  // drops the final line feed (WHERE keeps it off, HAVING on).
  static std::string conditions(const std::vector<ConditionItem>& items, bool keep_last_line_feed);
  static std::string group(const std::vector<std::string>& names);
  static std::string order(const std::vector<OrderItem>& items);
  // "LIMIT count\nOFFSET offset": a count that is no whole number counts as 1000, an offset as 0,
  // a missing one as 0.
  static std::string limit(const std::vector<LimitEntry>& entries);
  static std::string statement(const Clauses& clauses);

  // Whether a typed text is a name (name characters, dots and backquotes only): a name is quoted,
  // anything else is the user's SQL and goes in as typed.
  static bool is_name(const std::string& text);
  // A typed entity ("db.t", "db.t i", "db.t AS i") as its name and its alias (empty for none).
  static std::pair<std::string, std::string> entity_and_alias(const std::string& text);

  // Whether a base-0 reading ("12", "0x1f", "017") takes all of `text` without overflow; the
  // empty text qualifies.
  static bool is_whole_number(const std::string& text);
};

}  // namespace orvandel::interface::builder
