#pragma once

#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "interface/datagrid/igridable.hpp"

namespace Gtk {
class ColumnView;
class Image;
class Label;
class MultiSelection;
class SortListModel;
}  // namespace Gtk

namespace orvandel::interface::storages::transform {

// A titled table model in a data grid; the data synchronisation result shows two side by side.
class DataPreview : public Gtk::Box, public datagrid::IGridable {
public:
  DataPreview();

  // Shows the model under the title (plain text) and icon; the grid's columns become the model's.
  void preview(const std::string& title, const std::string& icon,
               const Glib::RefPtr<orvandel::model::data::TableModel>& model);

  Gtk::ColumnView& get_grid() override { return data_grid; }
  const Glib::RefPtr<orvandel::model::data::TableModel>& get_table() const { return m_model; }

  Gtk::Image& object_icon;
  Gtk::Label& object_name;
  Gtk::ColumnView& data_grid;
  Glib::RefPtr<Gtk::SortListModel> sort_model;
  Glib::RefPtr<Gtk::MultiSelection> selection;

private:
  Glib::RefPtr<orvandel::model::data::TableModel> m_model;
};

}  // namespace orvandel::interface::storages::transform
