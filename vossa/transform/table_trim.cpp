/*
 * Fits a table's metadata to a field mapping: columns without a pair are dropped, the others take
 * the pair's second name, and the indexes, triggers, constraints and foreign keys that depend on
 * them are rewritten or dropped. The mapping text is parsed into pairs, which become one map from
 * old column name to new name or to nothing, and the later steps read that map. Changes are made
 * in place on the schema's objects, and labels of the dependents that could not be kept are
 * returned. Renaming the table itself is a separate step, which keeps references by table name in
 * line with its current name.
 */
#include "vossa/transform/table_trim.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include <glib.h>

#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_constraint.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_unique.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::vossa::transform {

using model::meta::MetaTable;
namespace text = supports::database::builder_text;

namespace {

// New names of a table's columns: a renamed column maps to its new name, a dropped one to nothing.
using Renames = std::map<std::string, std::optional<std::string>>;

// The column list "a,b" in the new names; none when a column was dropped.
std::optional<std::string> rename_list(const std::string& list, const Renames& renames) {
  std::vector<std::string> names;
  for (const auto& name : text::split_list(list, ',')) {
    auto found = renames.find(name);
    // A name absent from the map is unchanged. With a renamed to x and c dropped, "a,b" becomes
    // "x,b" while "a,c" gives none.
    if (found == renames.end()) {
      names.push_back(name);
      continue;
    }
    if (!found->second) return std::nullopt;
    names.push_back(*found->second);
  }
  return text::join(names, ",");
}

// Whether the text holds the name as a whole word, with no letter, digit, '_' or '$' on either
// side: "id" is found in "NEW.id > 0" but not in "uid". The search goes on after a partial hit, so
// "uid + id" still counts.
bool mentions(const std::string& text, const std::string& name) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool before = at == 0 || !(g_ascii_isalnum(text[at - 1]) || text[at - 1] == '_' || text[at - 1] == '$');
    const std::size_t end = at + name.size();
    const bool after = end >= text.size() || !(g_ascii_isalnum(text[end]) || text[end] == '_' || text[end] == '$');
    if (before && after) return true;
  }
  return false;
}

}  // namespace

// Splits each piece at its first '=', so "a=b=c" pairs a with "b=c". Pieces with no '=' or with an
// empty side are skipped: "a=b;c;=d" yields the one pair a, b.
TableTrim::FieldPairs TableTrim::parse_fields(const std::string& mapping) {
  FieldPairs pairs;
  for (const auto& piece : text::split_list(mapping, ';')) {
    const std::size_t equals = piece.find('=');
    if (equals == std::string::npos) continue;
    std::string left = text::trim(std::string_view(piece).substr(0, equals));
    std::string right = text::trim(std::string_view(piece).substr(equals + 1));
    if (left.empty() || right.empty()) continue;
    pairs.emplace_back(std::move(left), std::move(right));
  }
  return pairs;
}

// The column an index entry starts with, or empty when it starts with none, as an expression does.
// The name must end the entry or be followed by '(' or a space, so "names(10)" is no match for the
// column name. The longest match wins, since a column name may itself contain a space or '('.
std::string TableTrim::entry_column(const MetaTable& table, const std::string& entry) {
  std::string best;
  for (const auto& column : table.get_columns()) {
    const std::string& name = column->get_name();
    if (name.size() <= best.size() || entry.compare(0, name.size(), name) != 0) continue;
    if (entry.size() == name.size() || entry[name.size()] == '(' || entry[name.size()] == ' ') best = name;
  }
  return best;
}

void TableTrim::rename_table(model::meta::MetaSchema& schema, MetaTable& table, const std::string& name) {
  // Kept as a copy, because the references below are still matched by the old name after the table
  // has its new one.
  const std::string old_name = table.get_name();
  if (old_name == name) return;
  table.set_name(name);
  for (const auto& other : schema.get_tables())
    for (const auto& constraint : other->get_constraints())
      if (auto* key = dynamic_cast<model::meta::MetaForeignKey*>(constraint.get());
          key && key->get_refer_table() == old_name &&
          (key->get_refer_schema().empty() || key->get_refer_schema() == table.get_schema()))
        key->set_refer_table(name);
  for (const auto& trigger : table.get_triggers())
    if (trigger->get_target() == old_name) trigger->set_target(name);
  for (const auto& index : table.get_indexes())
    if (index->get_entity() == old_name) index->set_entity(name);
}

std::vector<std::string> TableTrim::apply_fields(model::meta::MetaSchema& schema, MetaTable& table,
                                                 const FieldPairs& pairs) {
  std::vector<std::string> left_out;
  Renames renames;
  auto& columns = table.get_columns();
  for (const auto& column : columns) {
    // The first pair for a column decides; later pairs with the same left name have no effect.
    auto pair = std::find_if(pairs.begin(), pairs.end(),
                             [&](const auto& candidate) { return candidate.first == column->get_name(); });
    // A column mapped to its own name gets no entry, so the map holds only real changes. An empty
    // list of pairs marks every column as dropped.
    if (pair == pairs.end()) renames[column->get_name()] = std::nullopt;
    else if (pair->second != column->get_name()) renames[column->get_name()] = pair->second;
  }
  if (renames.empty()) return left_out;

  // Indexes first: their entries are read against the columns as loaded.
  auto& indexes = table.get_indexes();
  for (auto index = indexes.begin(); index != indexes.end();) {
    bool keep = true;
    std::vector<std::string> entries;
    for (const auto& entry : (*index)->get_columns()) {
      const std::string column = entry_column(table, entry);
      auto found = column.empty() ? renames.end() : renames.find(column);
      // Either the column is unchanged or the entry starts with no known column. In the second
      // case a mention of even a renamed column costs the index, as expression text is not
      // rewritten.
      if (found == renames.end()) {
        // An expression may name a column that is gone; it cannot be followed.
        if (column.empty())
          for (const auto& [name, renamed] : renames)
            if (mentions(entry, name)) keep = false;
        entries.push_back(entry);
      } else if (!found->second) {
        // One dropped column removes the whole index; it is not narrowed to the columns left.
        keep = false;
      } else {
        // What follows the name is kept: with name renamed to title, "name(10) DESC" becomes
        // "title(10) DESC".
        entries.push_back(*found->second + entry.substr(column.size()));
      }
    }
    if (!keep) {
      left_out.push_back("index " + (*index)->get_name());
      index = indexes.erase(index);
      continue;
    }
    (*index)->get_columns() = entries;
    ++index;
  }

  // Dropping comes before renaming, as both look columns up by their old names. If a became b
  // first while the old b is dropped, the new b would be removed as well.
  columns.erase(std::remove_if(columns.begin(), columns.end(),
                               [&](const auto& column) {
                                 auto found = renames.find(column->get_name());
                                 return found != renames.end() && !found->second;
                               }),
                columns.end());
  for (const auto& column : columns) {
    auto found = renames.find(column->get_name());
    // The dropped columns are gone by now, so a found entry holds a name. Each column is looked up
    // once, which lets two columns swap names.
    if (found != renames.end()) column->set_name(*found->second);
  }
  // Columns name the one before them; a dropped or renamed one is named anew.
  for (std::size_t i = 0; i < columns.size(); ++i) columns[i]->set_after(i ? columns[i - 1]->get_name() : "");

  // True for renamed columns as well as dropped ones: trigger bodies and check expressions are
  // kept or removed whole, never edited.
  auto mentions_changed = [&](const std::string& text) {
    return std::any_of(renames.begin(), renames.end(), [&](const auto& entry) { return mentions(text, entry.first); });
  };
  auto& triggers = table.get_triggers();
  triggers.erase(std::remove_if(triggers.begin(), triggers.end(),
                                [&](const auto& trigger) {
                                  if (!mentions_changed(trigger->get_body())) return false;
                                  left_out.push_back("trigger " + trigger->get_name());
                                  return true;
                                }),
                 triggers.end());

  // Whether a constraint of the table can stay, after its column lists follow the new names.
  auto keep_constraint = [&](model::meta::MetaConstraint& constraint) {
    if (auto* key = dynamic_cast<model::meta::MetaForeignKey*>(&constraint)) {
      auto local = rename_list(key->get_local_columns(), renames);
      if (!local) return false;
      key->set_local_columns(*local);
      // A key that refers to its own table has both of its lists in the changed names, so both are
      // translated here.
      if (key->get_refer_table() == table.get_name()) {
        auto refer = rename_list(key->get_refer_columns(), renames);
        if (!refer) return false;
        key->set_refer_columns(*refer);
      }
      return true;
    }
    if (auto* unique = dynamic_cast<model::meta::MetaUnique*>(&constraint)) {
      // The columns are joined into one list and split again so that the same renaming serves keys
      // and unique constraints.
      auto list = rename_list(text::join(unique->get_columns(), ","), renames);
      if (!list) return false;
      unique->set_columns(text::split_list(*list, ','));
      return true;
    }
    if (auto* check = dynamic_cast<model::meta::MetaCheck*>(&constraint)) return !mentions_changed(check->get_check());
    return true;
  };
  auto& constraints = table.get_constraints();
  constraints.erase(std::remove_if(constraints.begin(), constraints.end(),
                                   [&](const auto& constraint) {
                                     if (keep_constraint(*constraint)) return false;
                                     left_out.push_back("constraint " + constraint->get_name());
                                     return true;
                                   }),
                    constraints.end());

  // Foreign keys of the other tables that refer to this one.
  for (const auto& other : schema.get_tables()) {
    // This table's own keys were translated above. A second pass would undo a swap of two names.
    if (other.get() == &table) continue;
    auto& others = other->get_constraints();
    others.erase(std::remove_if(others.begin(), others.end(),
                                [&](const auto& constraint) {
                                  auto* key = dynamic_cast<model::meta::MetaForeignKey*>(constraint.get());
                                  if (!key || key->get_refer_table() != table.get_name()) return false;
                                  auto list = rename_list(key->get_refer_columns(), renames);
                                  // A key cannot refer to a dropped column, so the other table
                                  // loses the constraint, and its label joins the same list.
                                  if (!list) {
                                    left_out.push_back("constraint " + key->get_name());
                                    return true;
                                  }
                                  key->set_refer_columns(*list);
                                  return false;
                                }),
                 others.end());
  }
  return left_out;
}

}  // namespace orvandel::vossa::transform
