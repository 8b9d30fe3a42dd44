/*
 * Compares two trees of meta objects, or the rows of two data sets, and records what would turn
 * one side into the other. For objects, compare() refills the edited object's maps from
 * properties, attributes and privileges, then compare_lists() pairs the children and calls
 * compare() on each pair, so a difference deep down surfaces in the map of each ancestor. For data
 * sets, compare_rows() pairs rows by key text through a TablePair and builds a table of versioned
 * rows. Origin, source and target are only read.
 */
#include "marnel/transform/patcher.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glibmm/stringutils.h>

#include "marnel/data/data_set_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/meta/meta_relation.hpp"

namespace orvandel::model::transform {

using core::PropertyInfo;
using core::PropertyValue;
using core::ValueKind;
using meta::AttributeMap;
using meta::DiffMap;
using meta::DiffState;
using meta::MetaList;
using meta::MetaObject;
using meta::SliceMap;

namespace {

// Where an object sits, or how a view marks it, rather than what it is.
bool is_placement(const std::string& property) {
  return property == "database" || property == "schema" || property == "ordinal" || property == "after" ||
         property == "is-selected";
}

// Compared on their own, as maps.
bool is_map(const std::string& property) { return property == "attributes" || property == "privileges"; }

// Gives the text kept in a slice. The visitor needs an overload for each alternative of the
// variant; an unset value and an opaque pointer both give an empty text.
std::string value_text(const PropertyValue& value) {
  struct Text {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(std::uint64_t v) const { return std::to_string(v); }
    // Writes a point as the decimal separator whatever the locale, unlike std::to_string.
    std::string operator()(double v) const { return Glib::Ascii::dtostr(v); }
    std::string operator()(const std::string& v) const { return v; }
    // An empty DateTime has nothing to format, so it is tested first.
    std::string operator()(const Glib::DateTime& v) const { return v ? v.format_iso8601().raw() : std::string(); }
    std::string operator()(const std::vector<std::string>& v) const {
      std::string text;
      for (const auto& item : v) text += (text.empty() ? "" : ",") + item;
      return text;
    }
    std::string operator()(const std::shared_ptr<void>&) const { return {}; }
  };
  return std::visit(Text{}, value.data());
}

// Records each origin value in the slice, changed or not, and only the differences in `diff`. With
// {A: 1, B: 2} before and {B: 3, C: 4} after, A is REMOVED, B CHANGED and C ADDED, while the slice
// holds A and B.
void compare_maps(const AttributeMap& before, const AttributeMap& after, const std::string& prefix, DiffMap& diff,
                  SliceMap& slice) {
  for (const auto& [key, value] : before) {
    slice[prefix + key] = value;
    auto found = after.find(key);
    if (found == after.end()) diff[prefix + key] = meta::REMOVED;
    else if (found->second != value) diff[prefix + key] = meta::CHANGED;
  }
  for (const auto& [key, value] : after)
    if (!before.count(key)) diff[prefix + key] = meta::ADDED;
}

// An object without a counterpart carries no result of an earlier comparison.
void clear_maps(MetaObject& object) {
  object.diff().clear();
  object.slice().clear();
  for (const meta::ChildList& list : object.child_lists())
    for (const auto& child : list.items(object))
      if (child) clear_maps(*child);
}

DiffState compare(const MetaObject& origin, MetaObject& editing);

// Skipping items already paired lets duplicate names match one to one, in list order, instead of
// all meeting the first.
const MetaObject* find_unpaired(const MetaList& list, const std::string& name,
                                const std::set<const MetaObject*>& paired) {
  for (const auto& item : list)
    if (item && item->get_name() == name && !paired.count(item.get())) return item.get();
  return nullptr;
}

// A column moved when the column before it, counting only columns present on both sides, differs.
void mark_moved(const std::vector<std::pair<const MetaObject*, MetaObject*>>& pairs, const MetaList& before,
                const std::string& prefix, DiffMap& diff) {
  // Keeps the paired origin columns in origin order, while `pairs` is in the edited order. Dropped
  // and added columns appear in neither, so they do not make their neighbours look moved.
  std::vector<const MetaObject*> origin_order;
  for (const auto& item : before)
    for (const auto& [from, to] : pairs)
      if (from == item.get()) origin_order.push_back(from);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // Null stands for "first", so two columns that both lead their side compare equal. For a, b, c
    // turned into a, c, b, c now follows a instead of b and b follows c instead of a: both are
    // marked, a is not.
    const MetaObject* previous_now = i > 0 ? pairs[i - 1].first : nullptr;
    auto at = std::find(origin_order.begin(), origin_order.end(), pairs[i].first);
    const MetaObject* previous_then = at == origin_order.begin() ? nullptr : *(at - 1);
    if (previous_now != previous_then) {
      pairs[i].second->diff()["after"] = meta::CHANGED;
      diff[prefix + pairs[i].second->get_name()] = meta::CHANGED;
    }
  }
}

void compare_lists(const MetaObject& origin, MetaObject& editing) {
  DiffMap& diff = editing.diff();
  for (const meta::ChildList& list : editing.child_lists()) {
    // Stays empty when the origin has no list of this name, in which case the children below come
    // out as ADDED.
    MetaList before;
    for (const meta::ChildList& other : origin.child_lists())
      if (other.name == list.name) before = other.items(origin);
    const std::string prefix = list.name + ".";
    std::set<const MetaObject*> paired;
    std::vector<std::pair<const MetaObject*, MetaObject*>> pairs;
    for (const auto& child : list.items(editing)) {
      if (!child) continue;
      const MetaObject* match = find_unpaired(before, child->get_name(), paired);
      if (!match) {
        // An added child never passes through compare(), where maps are otherwise emptied, so
        // entries from an earlier run would survive.
        clear_maps(*child);
        diff[prefix + child->get_name()] = meta::ADDED;
        continue;
      }
      paired.insert(match);
      pairs.emplace_back(match, child.get());
      if (compare(*match, *child) != meta::IDENTICAL) diff[prefix + child->get_name()] = meta::CHANGED;
    }
    for (const auto& item : before) {
      if (!item || paired.count(item.get())) continue;
      diff[prefix + item->get_name()] = meta::REMOVED;
      // The script that drops it may have to name its kind.
      editing.slice()[prefix + item->get_name()] = meta::to_string(item->character());
    }
    // Must come after the loop above: compare() clears each child's map and would wipe the "after"
    // mark. A column that only moved was IDENTICAL there and gets its entry in the parent's map
    // here.
    if (list.name == "columns") mark_moved(pairs, before, prefix, diff);
  }
}

DiffState compare(const MetaObject& origin, MetaObject& editing) {
  DiffMap& diff = editing.diff();
  SliceMap& slice = editing.slice();
  diff.clear();
  slice.clear();

  const core::ClassInfo& info = editing.get_class_info();
  // Compares descriptors by address, which relies on each class handing out a single static one.
  if (&origin.get_class_info() != &info) diff["class"] = meta::CHANGED;
  for (const PropertyInfo* property : origin.get_class_info().properties()) {
    if (!property->get || property->kind == ValueKind::OTHER || is_map(property->name)) continue;
    PropertyValue before = property->get(origin);
    // Recorded before the placement test, so the slice also holds properties that are not
    // compared, such as "ordinal".
    slice[property->name] = value_text(before);
    if (is_placement(property->name)) continue;
    // Looked up by name because the two objects may differ in class; a property the edited one
    // lacks counts as changed.
    const PropertyInfo* counterpart = info.find_property(property->name);
    if (!counterpart || !counterpart->get || !(counterpart->get(editing) == before))
      diff[property->name] = meta::CHANGED;
  }

  // The edited object's kind decides: a changed attribute X appears as "options.X" on a table and
  // as "attributes.X" elsewhere.
  const char* prefix = editing.character() == meta::DbObject::TABLE ? "options." : "attributes.";
  compare_maps(origin.get_attributes(), editing.get_attributes(), prefix, diff, slice);
  auto* relation_before = dynamic_cast<const meta::MetaRelation*>(&origin);
  auto* relation_after = dynamic_cast<const meta::MetaRelation*>(&editing);
  if (relation_before && relation_after)
    compare_maps(relation_before->get_privileges(), relation_after->get_privileges(), "privileges.", diff, slice);

  compare_lists(origin, editing);
  // Read only after the children are done, since their differences are entries in this same map.
  return diff.empty() ? meta::IDENTICAL : meta::CHANGED;
}

// ---- data sets ------------------------------------------------------------------------------------

using data::TableModel;
using Cells = std::vector<std::optional<std::string>>;

// One table of each side, its columns matched by name.
class TablePair {
public:
  // Maps target columns to source columns once, for use with any row. With target (id key, name)
  // and source (name, id), m_source_column is {1, 0} and m_key is {0}. Of several source columns
  // with the same name the first is taken.
  TablePair(const TableModel& source, const TableModel& target) : m_source(source), m_target(target) {
    const auto& columns = target.get_columns();
    for (std::size_t j = 0; j < columns.size(); ++j) {
      std::optional<std::size_t> match;
      const auto& from = source.get_columns();
      for (std::size_t i = 0; i < from.size() && !match; ++i)
        if (from[i]->get_name() == columns[j]->get_name()) match = i;
      m_source_column.push_back(match);
      if (columns[j]->has_flag(data::COLUMN_PRIMARY_KEY)) m_key.push_back(j);
    }
    // With all columns as the key, paired rows are equal throughout, so such a table yields
    // deleted and inserted rows but no updated ones.
    if (m_key.empty())
      for (std::size_t j = 0; j < columns.size(); ++j) m_key.push_back(j);
  }

  Cells source_key(guint row) const { return cells(m_key, row, true); }
  Cells target_key(guint row) const { return cells(m_key, row, false); }

  bool same_row(guint source_row, guint target_row) const {
    for (std::size_t j = 0; j < m_source_column.size(); ++j)
      if (source_text(j, source_row) != target_text(j, target_row)) return false;
    return true;
  }

  // A detached row in the target's column order, with copies of one side's values.
  Glib::RefPtr<data::RowModel> row_from(bool from_source, guint row) const {
    std::vector<data::ValuePtr> values;
    for (std::size_t j = 0; j < m_source_column.size(); ++j) {
      data::ValuePtr value;
      if (!from_source) value = m_target.get_value_at(j, row);
      else if (m_source_column[j]) value = m_source.get_value_at(*m_source_column[j], row);
      // A target column the source lacks, or a cell without a value, becomes a NULL of the
      // column's type, so the row has one value per target column.
      values.push_back(value ? value->clone() : data::ValueNull::create(m_target.get_columns()[j]->get_data_type()));
    }
    return data::RowModel::create_with_values(std::move(values));
  }

private:
  // A column missing from the source reads as no text, hence equal to a NULL in the target and
  // different from any text.
  std::optional<std::string_view> source_text(std::size_t column, guint row) const {
    if (!m_source_column[column]) return std::nullopt;
    return m_source.get_text_at(*m_source_column[column], row);
  }
  std::optional<std::string_view> target_text(std::size_t column, guint row) const {
    return m_target.get_text_at(column, row);
  }
  Cells cells(const std::vector<std::size_t>& columns, guint row, bool source) const {
    Cells key;
    for (std::size_t j : columns) {
      auto text = source ? source_text(j, row) : target_text(j, row);
      // The views point into the table model's text; the key is kept in a map, so it takes its own
      // copy.
      key.push_back(text ? std::optional<std::string>(*text) : std::nullopt);
    }
    return key;
  }

  // Held by reference: both tables must outlive the pair.
  const TableModel& m_source;
  const TableModel& m_target;
  std::vector<std::optional<std::size_t>> m_source_column;
  std::vector<std::size_t> m_key;
};

// The rows that bring `target` in line with `source`, or none when they hold the same rows.
Glib::RefPtr<TableModel> compare_rows(const TableModel& source, const TableModel& target) {
  TablePair pair(source, target);
  // Target rows waiting for a partner, by key. The queue handles repeated keys: if the target
  // holds a key twice and the source once, the first row is paired and the second remains to be
  // deleted.
  std::map<Cells, std::deque<guint>> unpaired;
  for (guint t = 0; t < target.get_n_rows(); ++t) unpaired[pair.target_key(t)].push_back(t);

  std::vector<std::pair<guint, int>> changes;  // source row and version
  std::vector<bool> paired(target.get_n_rows(), false);
  for (guint s = 0; s < source.get_n_rows(); ++s) {
    auto found = unpaired.find(pair.source_key(s));
    if (found == unpaired.end() || found->second.empty()) {
      changes.emplace_back(s, data::ROW_INSERTED);
      continue;
    }
    guint t = found->second.front();
    found->second.pop_front();
    paired[t] = true;
    if (!pair.same_row(s, t)) changes.emplace_back(s, data::ROW_UPDATED);
  }
  bool deleted = std::find(paired.begin(), paired.end(), false) != paired.end();
  // An empty pointer tells the caller that the table needs no entry.
  if (changes.empty() && !deleted) return {};

  std::vector<data::ColumnPtr> columns;
  for (const auto& column : target.get_columns()) columns.push_back(column->clone());
  auto result = TableModel::create_with_columns(std::move(columns));
  result->set_schema(target.get_schema());
  result->set_entity(target.get_entity());
  auto add = [&](Glib::RefPtr<data::RowModel> row, int version) {
    // The version is set after the append, so it stands whatever append does to the row.
    result->append(row);
    row->set_version(version);
  };
  for (guint t = 0; t < paired.size(); ++t)
    if (!paired[t]) add(pair.row_from(false, t), data::ROW_DELETED);
  // One pass per version puts the updated rows before the inserted ones, while each group keeps
  // source order.
  for (int version : {data::ROW_UPDATED, data::ROW_INSERTED})
    for (const auto& [s, kind] : changes)
      if (kind == version) add(pair.row_from(true, s), version);
  return result;
}

}  // namespace

std::shared_ptr<Patcher> Patcher::create() { return std::make_shared<Patcher>(); }

DiffState Patcher::diff_model(const MetaObject& origin, MetaObject& editing) const { return compare(origin, editing); }

DiffState Patcher::diff_data_set(const data::DataSetModel& source, const data::DataSetModel& target,
                                 std::shared_ptr<data::DataSetModel>& differences) const {
  // Replaced before any comparison, so the caller gets a new data set even when nothing differs.
  differences = data::DataSetModel::create();
  differences->set_name(target.get_name());
  for (const auto& table : target.get_tables()) {
    if (!table) continue;
    auto counterpart = source.find_table(table->get_entity());
    if (!counterpart) continue;
    if (auto changed = compare_rows(*counterpart, *table)) differences->get_tables().push_back(changed);
  }
  return differences->get_tables().empty() ? meta::IDENTICAL : meta::CHANGED;
}

}  // namespace orvandel::model::transform
