#include "vossa/transform/column_pairs.hpp"

#include <algorithm>
#include <cstdlib>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::vossa::transform {

using model::meta::MetaTable;

namespace {

Glib::Error sync_error(const std::string& message) {
  return Glib::Error(g_quark_from_static_string("default"), -1, message);
}

}  // namespace

TableTrim::FieldPairs compared_columns(const MetaTable& source, const MetaTable& target,
                                       const TableTrim::FieldPairs& fields, const TableTrim::FieldPairs& keys) {
  auto stored = [](const MetaTable& table, const std::string& name) {
    const auto& columns = table.get_columns();
    return std::any_of(columns.begin(), columns.end(),
                       [&](const auto& c) { return c->get_name() == name && !c->get_is_virtual(); });
  };
  TableTrim::FieldPairs pairs;
  if (fields.empty()) {
    for (const auto& column : target.get_columns())
      if (!column->get_is_virtual() && stored(source, column->get_name()))
        pairs.emplace_back(column->get_name(), column->get_name());
  } else {
    pairs = fields;
  }
  // A name the tables do not have would quietly compare, or key, something else than was chosen.
  auto check = [&](const std::string& from, const std::string& to) {
    if (!stored(source, from))
      throw sync_error("The mapping of " + source.get_name() + " names no stored column " + from + " of it.");
    if (!stored(target, to))
      throw sync_error("The mapping of " + source.get_name() + " names no stored column " + to + " of " +
                       target.get_name() + ".");
  };
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    check(pairs[i].first, pairs[i].second);
    for (std::size_t j = 0; j < i; ++j)
      if (pairs[j].second == pairs[i].second)
        throw sync_error("The mapping of " + source.get_name() + " fills " + pairs[i].second + " twice.");
  }
  for (const auto& [from, to] : keys) {
    check(from, to);
    auto found = std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.second == to; });
    if (found == pairs.end()) pairs.emplace_back(from, to);
    // The key names its own source column over a pair made by name, never over one chosen.
    else if (fields.empty()) found->first = from;
    else if (found->first != from) throw sync_error("The mapping of " + source.get_name() + " fills " + to + " twice.");
  }
  return pairs;
}

// How a side's session reads and sorts texts: the character set it reads them in (empty when each
// column its own), and the bytes of a text its server sorts by.
TableRead::Side read_side(contracts::database::IConnection& connection, const std::string& schema) {
  TableRead::Side side;
  side.schema = schema;
  auto row = connection.execute_as_model("SELECT @@character_set_results, @@max_sort_length");
  if (!row || row->get_n_rows() == 0) return side;
  std::string name(row->get_text_at(0, 0).value_or(""));
  const bool plain =
      !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return g_ascii_isalnum(c) || c == '_'; });
  side.charset = plain && name != "binary" ? name : std::string();
  side.sort_length = std::strtoull(std::string(row->get_text_at(1, 0).value_or("0")).c_str(), nullptr, 10);
  return side;
}

}  // namespace orvandel::vossa::transform
