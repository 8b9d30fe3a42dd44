#pragma once

#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "marnel/data/table_model.hpp"
#include "vossa/transform/structure_synchronizer.hpp"

namespace orvandel::interface::storages::transform {

// The list of a structure comparison: one row per object the filter lets through, in the
// synchroniser's order (tables, views, routines, events), with the difference it stands for.
class SchemaRows {
public:
  using Difference = vossa::transform::StructureSynchronizer::Difference;

  enum Column : std::size_t { SELECTION = 0, TYPE = 1, SOURCE = 2, ACTION = 3, TARGET = 4, ICON = 5 };
  // Filter bits by the state of an object.
  enum Mask : int { IDENTICAL = 1, DELETE = 2, INSERT = 4, UPDATE = 8, ALL = 15 };

  // The rows of the objects whose state has no bit outside `mask`.
  static SchemaRows build(const std::vector<Difference>& differences, int mask);

  // The data-model library's name of the object's kind ("TABLE", "VIEW", "FUNCTION", ...).
  static std::string kind_of(const Difference& difference);
  // "OPTION|<KIND>|<name>": the key that puts the object into the deployment script.
  static std::string option_key(const Difference& difference);

  Glib::RefPtr<orvandel::model::data::TableModel> model;
  std::vector<Difference> shown;  // one per row of `model`
};

}  // namespace orvandel::interface::storages::transform
