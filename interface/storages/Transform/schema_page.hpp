#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/builder.h>

#include "interface/storages/Transform/schema_rows.hpp"
#include "interface/storages/base_page.hpp"

namespace Gtk {
class ColumnView;
class Image;
class Label;
class SingleSelection;
class ToggleButton;
}  // namespace Gtk

namespace orvandel::vossa::transform {
class StructureSynchronizer;
}

namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::storages::transform {

class TransformAssistant;

// The structure comparison of the synchronisation wizard: every table, view, routine and event
// of both schemas with what deploying would do to it, a filter by that action, the CREATE of the
// selected object on both sides and its own patch. The comparison runs once, on the first showing,
// off the main loop (the page busy until it is back); Next writes the ticked objects into the option map, where the
// script generation finds them.
class SchemaPage : public BasePage {
public:
  explicit SchemaPage(TransformAssistant& wizard);
  ~SchemaPage() override;

  void initialize() override;
  void completion() override;
  // The next showing compares both sides again (a run changed the target).
  void invalidate() {
    if (!get_busy()) m_state = PageState::ORIGINAL;
  }

  // Rebuilds the list with the objects whose state the active filter buttons allow.
  void toolbar_button_clicked();
  // Shows the CREATE on both sides and the patch of the row at `position`.
  void show_object(guint position);
  // Ticks the rows whose objects a loaded profile names.
  void restore_selection();
  void set_selected(guint position, bool selected);

  const SchemaRows& rows() const { return m_rows; }
  int filter_mask() const;

  Gtk::ColumnView& view_tables;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  editor::CodeView& view_source;
  editor::CodeView& view_target;
  editor::CodeView& view_script;
  Gtk::Label& source_name;
  Gtk::Label& target_name;

private:
  SchemaPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  std::shared_ptr<vossa::transform::StructureSynchronizer> synchronizer() const;
  void load_rows(int mask);

  TransformAssistant& m_transform;
  Gtk::Image& m_source_icon;
  Gtk::Image& m_target_icon;
  std::vector<Gtk::ToggleButton*> m_filters;
  std::vector<SchemaRows::Difference> m_differences;
  SchemaRows m_rows;
};

}  // namespace orvandel::interface::storages::transform
