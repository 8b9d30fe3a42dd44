#include "vossa/transform/table_read.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include <glib.h>

#include "marnel/data/data_type.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_unique.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/database/carried_bytes.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/supports/database/row_match.hpp"

namespace orvandel::vossa::transform {

namespace {

using model::meta::MetaColumn;
using model::meta::MetaTable;
using supports::database::CarriedBytes;
using supports::database::ExactRead;

std::shared_ptr<MetaColumn> column_of(const MetaTable& table, const std::string& name) {
  for (const auto& each : table.get_columns())
    if (each->get_name() == name) return each;
  return nullptr;
}

std::string qualified_column(const TableRead::Side& side, const std::string& column) {
  return helpers::DatabaseHelper::quote_identifier(side.schema) + "." +
         helpers::DatabaseHelper::quote_identifier(side.table) + "." +
         helpers::DatabaseHelper::quote_identifier(column);
}

// An index entry is written as stored: the name, then perhaps a prefix length or an order.
std::string entry_name(const std::string& entry) {
  std::string name = entry.substr(0, entry.find_first_of("( "));
  if (name.size() >= 2 && name.front() == '`' && name.back() == '`') name = name.substr(1, name.size() - 2);
  return name;
}

// The table's unique keys of NOT NULL columns, each by its columns' names in key order: a unique key
// allows many NULLs. A key on a prefix of a text is one too: no two rows share the prefix.
std::vector<std::vector<std::string>> unique_keys(const MetaTable& table) {
  auto not_null = [&](const std::string& name) {
    auto column = column_of(table, name);
    return column && (column->get_not_null() || column->get_is_primary_key());
  };
  std::vector<std::vector<std::string>> keys;
  for (const auto& index : table.get_indexes()) {
    if (g_ascii_strcasecmp(index->get_kind().c_str(), "UNIQUE") != 0) continue;
    std::vector<std::string> columns;
    for (const auto& entry : index->get_columns()) columns.push_back(entry_name(entry));
    if (!columns.empty() && std::all_of(columns.begin(), columns.end(), not_null)) keys.push_back(columns);
  }
  for (const auto& constraint : table.get_constraints())
    if (auto unique = std::dynamic_pointer_cast<model::meta::MetaUnique>(constraint)) {
      const auto& columns = unique->get_columns();
      if (!columns.empty() && std::all_of(columns.begin(), columns.end(), not_null)) keys.push_back(columns);
    }
  return keys;
}

// Whether the columns `names` are, as a set, the primary key or a unique key of NOT NULL columns:
// then a row is found by them alone.
bool is_row_key(const MetaTable& table, const std::vector<std::string>& names) {
  const std::set<std::string> wanted(names.begin(), names.end());
  if (wanted.empty()) return false;
  std::set<std::string> primary;
  for (const auto& column : table.get_columns())
    if (column->get_is_primary_key()) primary.insert(column->get_name());
  if (primary == wanted) return true;
  for (const auto& key : unique_keys(table))
    if (std::set<std::string>(key.begin(), key.end()) == wanted) return true;
  return false;
}

// The prefix lengths (in characters) of the columns of the key `names`, the primary key or a unique
// key, where it indexes a prefix of a text.
std::map<std::string, std::size_t> key_prefixes(const MetaTable& table, const std::vector<std::string>& names) {
  const std::set<std::string> wanted(names.begin(), names.end());
  std::map<std::string, std::size_t> prefixes;
  std::set<std::string> primary;
  for (const auto& column : table.get_columns())
    if (column->get_is_primary_key()) {
      primary.insert(column->get_name());
      if (column->get_primary_length()) prefixes[column->get_name()] = column->get_primary_length();
    }
  if (primary == wanted) return prefixes;
  prefixes.clear();
  for (const auto& index : table.get_indexes()) {
    if (g_ascii_strcasecmp(index->get_kind().c_str(), "UNIQUE") != 0) continue;
    std::set<std::string> columns;
    for (const auto& entry : index->get_columns()) columns.insert(entry_name(entry));
    if (columns != wanted) continue;
    for (const auto& entry : index->get_columns()) {
      const auto open = entry.find('(');
      if (open != std::string::npos && g_ascii_isdigit(entry[open + 1]))
        prefixes[entry_name(entry)] = std::strtoul(entry.c_str() + open + 1, nullptr, 10);
    }
    break;
  }
  return prefixes;
}

// No padding: the collation compares trailing spaces as characters.
bool no_pad(const std::string& collation) {
  return collation.find("nopad") != std::string::npos || collation.find("_0900_") != std::string::npos;
}

bool is_word(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isalnum(c) || c == '_'; });
}

// The collation the target's key column compares by, when the key pairs by it; empty otherwise.
std::string target_collation(const MetaColumn* source, const MetaColumn* target, KeyOrder order) {
  if (order != KeyOrder::TEXT || !source || !target) return {};
  const std::string& collation = target->get_collation();
  if (!is_word(collation) || !is_word(target->get_charset()) || target->get_charset() == "binary") return {};
  return collation;
}
// The collation's weights of a key text, which are equal where the collation holds two texts equal.
std::string weight_item(const std::string& column) { return "WEIGHT_STRING(" + column + ")"; }

struct Planner {
  using SpaceWeight = std::function<std::string(const std::string&, const std::string&)>;
  Planner(const MetaTable& source, const MetaTable& target, TableRead& read, const SpaceWeight& space_weight)
      : source(source), target(target), read(read), space_weight(space_weight) {}

  const MetaTable& source;
  const MetaTable& target;
  TableRead& read;
  const SpaceWeight& space_weight;
  // The target's key columns indexed by a prefix of their text, with its length in characters.
  std::map<std::string, std::size_t> prefixes;
  // The select-list items of each carried column's bytes, source and target, which order it too.
  std::map<std::size_t, std::pair<std::string, std::string>> carried_items;

  void add_order(const std::string& source_item, const std::string& target_item) {
    read.source_order += (read.source_order.empty() ? "" : ", ") + source_item;
    read.target_order += (read.target_order.empty() ? "" : ", ") + target_item;
  }
  // A select-list item after the compared columns, on each side; its position.
  std::size_t add_extra(const std::string& source_item, const std::string& target_item) {
    read.source_columns += ", " + source_item;
    read.target_columns += ", " + target_item;
    return read.shown() + m_extras++;
  }
  KeyOrder order_of(std::size_t i) const {
    auto from = column_of(source, read.pairs[i].first);
    auto to = column_of(target, read.pairs[i].second);
    return key_order(static_cast<model::data::DataType>(from ? from->get_data_type() : 0),
                     static_cast<model::data::DataType>(to ? to->get_data_type() : 0));
  }
  // Each text column whose stored texts may read alike through the session reads its own bytes too,
  // the source's in the target column's character set, which then order and pair its rows.
  void carry_texts() {
    for (std::size_t i = 0; i < read.shown(); ++i) {
      auto from = column_of(source, read.pairs[i].first);
      auto to = column_of(target, read.pairs[i].second);
      if (!from || !to ||
          !supports::database::RowMatch::by_collation(static_cast<model::data::DataType>(to->get_data_type())))
        continue;
      const std::string& charset = to->get_charset();
      if (!CarriedBytes::may_blur(charset) || !is_word(charset)) continue;
      const std::string source_item = "CAST(" + source_text(i, charset) + " AS BINARY)";
      const std::string target_item = "CAST(" + qualified_column(read.target, read.pairs[i].second) + " AS BINARY)";
      const std::size_t position = add_extra(source_item, target_item);
      read.carried.push_back({i, position, charset});
      read.merge.bytes_too.push_back(position);
      carried_items[i] = {source_item, target_item};
    }
  }
  // The source column `i` as a text in `charset`.
  std::string source_text(std::size_t i, const std::string& charset) const {
    auto from = column_of(source, read.pairs[i].first);
    const std::string column = qualified_column(read.source, read.pairs[i].first);
    if (from && g_ascii_strcasecmp(from->get_charset().c_str(), charset.c_str()) == 0) return column;
    return "CONVERT(" + column + " USING " + charset + ")";
  }
  // The column `i` ordered by its value, or its text's bytes.
  void order_by_value(std::size_t i) {
    for (const auto& carried : read.carried)
      if (carried.column == i) {
        const auto& [source_item, target_item] = carried_items.at(i);
        add_order(source_item, target_item);
        read.merge.positions.push_back(carried.position);
        read.merge.orders.push_back(KeyOrder::BYTES);
        read.merge.pads.emplace_back();
        return;
      }
    const KeyOrder order = order_of(i);
    // A FLOAT is read as the DOUBLE it holds, and sorted so.
    auto expression = [](const std::string& column, bool rounded) {
      return rounded ? "(" + column + " + 0e0)" : column;
    };
    const std::string& to = read.pairs[i].second;
    add_order(order_item(expression(qualified_column(read.source, read.pairs[i].first), read.source_rounded.count(to)),
                         order, read.source.charset),
              order_item(expression(qualified_column(read.target, to), read.target_rounded.count(to)), order,
                         read.target.charset));
    read.merge.positions.push_back(i);
    read.merge.orders.push_back(order);
    read.merge.pads.emplace_back();
  }
  void plan(const std::vector<std::size_t>& key, bool by_collation) {
    std::vector<std::size_t> weighed;
    for (std::size_t i : key) {
      auto from = column_of(source, read.pairs[i].first);
      auto to = column_of(target, read.pairs[i].second);
      const std::string collation = by_collation ? target_collation(from.get(), to.get(), order_of(i)) : std::string();
      if (collation.empty()) {
        order_by_value(i);
        continue;
      }
      // Keys pair as the target's key holds them equal: by its collation, over its prefix. The
      // target's own order is the one its index serves; a source of another collation is sorted in it.
      std::string from_item = qualified_column(read.source, read.pairs[i].first);
      std::string to_item = qualified_column(read.target, read.pairs[i].second);
      if (from->get_collation() != collation)
        from_item = "CONVERT(" + from_item + " USING " + to->get_charset() + ") COLLATE " + collation;
      if (auto prefix = prefixes.find(read.pairs[i].second); prefix != prefixes.end()) {
        from_item = "LEFT(" + from_item + ", " + std::to_string(prefix->second) + ")";
        to_item = "LEFT(" + to_item + ", " + std::to_string(prefix->second) + ")";
      }
      add_order(from_item, to_item);
      read.merge.positions.push_back(add_extra(weight_item(from_item), weight_item(to_item)));
      read.merge.orders.push_back(KeyOrder::BYTES);
      read.merge.pads.push_back(no_pad(collation) ? std::string() : space_weight(to->get_charset(), collation));
      weighed.push_back(i);
    }
    read.merge.pairing = read.merge.positions.size();
    // Rows of one weight (a source whose key is not unique) pair in any order: their bytes only sort
    // a run of long keys.
    for (std::size_t i : weighed) {
      read.merge.positions.push_back(i);
      read.merge.orders.push_back(order_of(i));
      read.merge.pads.emplace_back();
    }
    // A key that is no key pairs its rows in one order on both sides.
    if (!read.found_by_key)
      for (std::size_t i = 0; i < read.shown(); ++i)
        if (std::find(key.begin(), key.end(), i) == key.end()) order_by_value(i);
  }

  std::size_t m_extras = 0;
};

}  // namespace

TableRead plan_table_read(const MetaTable& source, const MetaTable& target, const TableRead::Pairs& pairs,
                          const std::vector<std::string>& keys, TableRead::Side source_side,
                          TableRead::Side target_side, const Planner::SpaceWeight& space_weight) {
  TableRead read;
  read.source = std::move(source_side);
  read.target = std::move(target_side);
  read.pairs = pairs;
  for (const auto& [from, to] : pairs) {
    auto from_column = column_of(source, from);
    auto to_column = column_of(target, to);
    const bool source_rounded = from_column && ExactRead::is_rounded(*from_column);
    const bool target_rounded = to_column && ExactRead::is_rounded(*to_column);
    read.target_columns += (read.target_columns.empty() ? "" : ", ") + ExactRead::item(to, target_rounded);
    // Source rows come under the target's names: rows and columns pair by those.
    read.source_columns += (read.source_columns.empty() ? "" : ", ") + ExactRead::item(from, source_rounded, to);
    if (source_rounded) read.source_rounded[to] = from;
    if (target_rounded) read.target_rounded[to] = to;
  }
  // The rows pair by the key mapping's columns, else by the target's primary key, else by all.
  std::vector<std::string> key_names = keys;
  if (key_names.empty()) {
    std::vector<std::pair<int, std::string>> primary;
    for (const auto& column : target.get_columns())
      if (column->get_is_primary_key()) primary.emplace_back(column->get_primary_ordinal(), column->get_name());
    std::stable_sort(primary.begin(), primary.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [ordinal, column] : primary) key_names.push_back(column);
    // Without a primary key, a unique key of NOT NULL columns is the table's key.
    if (key_names.empty()) {
      auto uniques = unique_keys(target);
      if (!uniques.empty()) key_names = uniques.front();
    }
  }
  for (const auto& column : key_names)
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if (pairs[i].second == column) read.key_positions.push_back(i);
  // A primary key not all compared (a column mapped away) cannot pair rows: all columns do.
  if (read.key_positions.size() != key_names.size() || read.key_positions.empty()) {
    read.key_positions.clear();
    key_names.clear();
    for (std::size_t i = 0; i < pairs.size(); ++i) read.key_positions.push_back(i);
  }
  read.found_by_key = is_row_key(target, key_names);
  Planner planner(source, target, read, space_weight);
  planner.prefixes = key_prefixes(target, key_names);
  if (!read.found_by_key) planner.carry_texts();
  planner.plan(read.key_positions, read.found_by_key);
  return read;
}

}  // namespace orvandel::vossa::transform
