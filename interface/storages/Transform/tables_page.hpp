#pragma once

#include <string>

#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>

#include "interface/storages/base_page.hpp"
#include "marnel/data/table_model.hpp"

namespace Gtk {
class ColumnView;
class MultiSelection;
class Switch;
class Window;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaSchema;
}

namespace orvandel::interface::storages::transform {

class FieldMapping;
class TransformAssistant;

// The table pairs of a data synchronisation: each table of the source database with the target
// table of the same name (when there is one), a switch per pair, another target to choose, and a
// key and a field mapping in the field mapping editor. Next hands the chosen pairs to the engine as
// "OPTION|TABLE|<source>" = <target>, with their mappings as "TABLE|<source>|KEYS" and
// "TABLE|<source>|FIELDS"; what the option map already holds (a loaded profile) is shown.
class TablesPage : public BasePage {
public:
  enum Column : std::size_t { SOURCE = 0, SELECTION = 1, TARGET = 2, KEYS = 3, FIELDS = 4 };

  explicit TablesPage(TransformAssistant& wizard);

  // Lists the source and target tables off the main loop (the page busy meanwhile) and pairs them
  // by name.
  void initialize() override;
  void completion() override;

  // Reads both tables' columns off the main loop, then opens the mapping editor of a row's keys
  // (`keys`) or fields; each edit is written to the row.
  void do_field_mapping(const Glib::RefPtr<orvandel::model::data::RowModel>& row, bool keys);
  void switch_preview_activated_handler();
  void button_options_clicked_handler();

  Gtk::ColumnView& view_tables;
  Gtk::Switch& switch_preview;
  Glib::RefPtr<Gtk::MultiSelection> selection;
  Glib::RefPtr<orvandel::model::data::TableModel> pairs;
  // The empty entry, then the target database's tables.
  Glib::RefPtr<Gtk::StringList> target_names;

private:
  TablesPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  void fill(const orvandel::model::meta::MetaSchema& source_schema,
            const orvandel::model::meta::MetaSchema& target_schema);
  // Shows the pairs, targets and mappings the option map holds (a loaded profile, an earlier Next);
  // with no pair chosen there, the pairs by name stay.
  void restore_pairs();
  // Writes the pairs as shown into the option map, where the engine and a saved profile read them.
  void hand_on();
  Gtk::Window* show_mapping(FieldMapping* editor, const Glib::RefPtr<orvandel::model::data::RowModel>& row, bool keys);

  TransformAssistant& m_transform;
};

}  // namespace orvandel::interface::storages::transform
