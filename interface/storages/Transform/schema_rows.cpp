/*
 * Turns the differences of a structure comparison into list rows, leaving out those the filter
 * mask excludes. The rows and the differences they stand for are filled in the same pass, so one
 * position serves both. An object's kind, type label and option key come from the source side, or
 * from the target when the source has none.
 */
#include "interface/storages/Transform/schema_rows.hpp"

#include <glibmm/i18n.h>

#include "interface/widgets/table_rows.hpp"
#include "marnel/meta/db_object.hpp"
#include "marnel/meta/meta_object.hpp"

namespace orvandel::interface::storages::transform {

using widgets::TableRows;

namespace {

std::string type_label(const SchemaRows::Difference& difference) {
  if (difference.group == "tables") return _("Table");
  if (difference.group == "views") return _("View");
  if (difference.group == "events") return _("Event");
  const auto& object = difference.source ? difference.source : difference.target;
  // Whatever is not a table, view or event counts as a routine, told apart by its character.
  return object && object->character() == model::meta::DbObject::PROCEDURE ? _("Procedure") : _("Function");
}

}  // namespace

std::string SchemaRows::kind_of(const Difference& difference) {
  const auto& object = difference.source ? difference.source : difference.target;
  return object ? model::meta::to_string(object->character()) : std::string();
}

std::string SchemaRows::option_key(const Difference& difference) {
  return "OPTION|" + kind_of(difference) + "|" + difference.name;
}

SchemaRows SchemaRows::build(const std::vector<Difference>& differences, int mask) {
  SchemaRows rows;
  rows.model = TableRows::create({"selection", "type", "source", "action", "target", "icon"}, {true});
  for (const auto& difference : differences) {
    // The state must lie wholly inside the mask: with mask 6 (DELETE and INSERT) state 8 leaves 8
    // and is skipped, while state 4 leaves 0 and stays.
    if (difference.state & ~mask) continue;
    const std::string& name = difference.name;
    std::vector<std::string> cells;
    switch (difference.state) {
      case IDENTICAL: cells = {name, _("Identical"), name, "media-playback-pause-symbolic"}; break;
      case DELETE: cells = {"", _("Delete"), name, "edit-delete-symbolic"}; break;
      case INSERT: cells = {name, _("Insert"), "", "list-add-symbolic"}; break;
      case UPDATE: cells = {name, _("Update"), name, "emblem-synchronizing-symbolic"}; break;
      default: cells = {name, _("Unknown"), name, "dialog-question-symbolic"}; break;
    }
    // The switch gives only the last four cells; tick and type go in front to complete the order
    // of Column.
    cells.insert(cells.begin(), {"false", type_label(difference)});
    TableRows::append(*rows.model, cells);
    rows.shown.push_back(difference);
  }
  return rows;
}

}  // namespace orvandel::interface::storages::transform
