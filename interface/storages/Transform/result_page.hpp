#pragma once

#include <array>
#include <string>
#include <vector>

#include <gtkmm/builder.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "interface/storages/base_page.hpp"
#include "marnel/data/table_model.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace Gtk {
class ColumnView;
class SingleSelection;
class ToggleButton;
}  // namespace Gtk

namespace orvandel::interface::storages::transform {

class DataPreview;
class TransformAssistant;

// What a data synchronisation would change: one row per compared table pair with its rows to insert,
// update and delete and its identical rows, the rows of both sides of the selected pair below, and
// filters by kind of change. The comparison runs when the page is shown while not yet completed; a
// pair switched off is left out of the script and the run, and so is a kind of change whose count
// is unticked. The row's check box and its counts' check boxes are independent.
class ResultPage : public BasePage {
public:
  enum Column : std::size_t {
    SELECTION = 0,
    SOURCE = 1,
    TARGET = 2,
    INSERT = 3,
    UPDATE = 4,
    DELETE = 5,
    IDENTICAL = 6,
    SUMMARY = 7,
    // The check boxes of the count cells, in the count columns' order.
    INSERT_MARK = 8,
    UPDATE_MARK = 9,
    DELETE_MARK = 10,
    IDENTICAL_MARK = 11
  };

  explicit ResultPage(TransformAssistant& wizard);

  // Reads both sides and compares them on a worker, then lists the pairs; the page completes when
  // the comparison has come back.
  void initialize() override;
  void completion() override;
  // The next showing compares again.
  void invalidate() { m_state = PageState::ORIGINAL; }

  // Lists the pairs the active filters let through.
  void toolbar_button_clicked();
  // Shows both sides' rows of the listed pair at `position`.
  void show_pair(guint position);

  const std::vector<vossa::transform::UserdataSynchronizer::TableSummary>& summaries() const { return m_summaries; }

  Gtk::ColumnView& view_tables;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  Glib::RefPtr<orvandel::model::data::TableModel> table;
  DataPreview& view_source;
  DataPreview& view_target;

private:
  ResultPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  void record_selection();
  // Lists a comparison that came back (none after a failure).
  void show_summaries(std::vector<vossa::transform::UserdataSynchronizer::TableSummary> summaries);

  TransformAssistant& m_transform;
  Gtk::Spinner& m_spinner;
  Gtk::Label& m_comparing;
  // The comparison's list and previews, or what says there is nothing to compare.
  Gtk::Widget& m_paned;
  Gtk::Widget& m_empty;
  std::vector<Gtk::ToggleButton*> m_filters;  // all, insert, update, delete, identical
  std::vector<vossa::transform::UserdataSynchronizer::TableSummary> m_summaries;
  std::vector<bool> m_selected;                   // per summary
  std::vector<std::array<bool, 4>> m_cell_marks;  // per summary: insert, update, delete, identical
  std::vector<std::size_t> m_listed;              // the summary of each listed row
};

}  // namespace orvandel::interface::storages::transform
