#pragma once

#include <string>
#include <vector>

#include <gtkmm/stringlist.h>

#include "interface/storages/Transform/text_rows_editor.hpp"

namespace orvandel::model::meta {
class MetaTable;
}

namespace orvandel::interface::storages::transform {

// Pairs of a source field and a target field, one row "source=target" each, saved as "a=x;b=b".
// A source cell picks among the source table's fields (and makes the row "S=S"); a target cell
// offers the target's fields and takes any name typed.
class FieldMapping : public TextRowsEditor {
public:
  FieldMapping();

  // Lists both tables' fields (with `keys_only`, those of the primary and unique keys) and appends a
  // pair for each source field (with `keys_only`, each primary-key field) that the target table has
  // under the same name. Rows already there stay first.
  void initialize(const orvandel::model::meta::MetaTable& table_source,
                  const orvandel::model::meta::MetaTable& table_target, bool keys_only);

  // A source cell's choice: the row becomes that field on both sides.
  void source_activated_handler(gpointer row, const std::string& field);
  // A target cell's text changed.
  void target_field_changed_handler(gpointer row, const std::string& field);

  Glib::RefPtr<Gtk::StringList> source_names;
  std::vector<std::string> target_names;
};

}  // namespace orvandel::interface::storages::transform
