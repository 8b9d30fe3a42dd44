#pragma once

#include <gtkmm/builder.h>

#include "interface/datagrid/igridable.hpp"
#include "interface/storages/base_page.hpp"

namespace Gtk {
class ColumnView;
class SortListModel;
}  // namespace Gtk

namespace orvandel::interface::storages::transform {

class TransformAssistant;

// The objects chosen for transfer, one row each, with their target names and how they go: the
// fields and the row filters of an Advanced table are shown as typed, so that what will run on the
// source is seen before the run. Rebuilt whenever the page is shown and when a profile is loaded.
class SummaryPage : public BasePage, public datagrid::IGridable {
public:
  explicit SummaryPage(TransformAssistant& wizard);

  void initialize() override;
  void refresh();

  Gtk::ColumnView& get_grid() override { return view_summary; }
  const Glib::RefPtr<orvandel::model::data::TableModel>& get_listing() const { return m_listing; }

  void button_options_clicked_handler();

  Gtk::ColumnView& view_summary;
  Glib::RefPtr<Gtk::SortListModel> sort_model;

private:
  SummaryPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);

  TransformAssistant& m_transform;
  Glib::RefPtr<orvandel::model::data::TableModel> m_listing;
};

}  // namespace orvandel::interface::storages::transform
