/*
 * Builds a titled, sortable grid and swaps the table model it shows. Rows pass from the model
 * through sort_model and selection to data_grid, so the one chain made in the constructor serves
 * whatever model preview() is given.
 */
#include "interface/storages/Transform/data_preview.hpp"

#include <glibmm/markup.h>
#include <gtkmm/columnview.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sortlistmodel.h>

namespace orvandel::interface::storages::transform {

DataPreview::DataPreview()
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5),
      object_icon(*Gtk::make_managed<Gtk::Image>()),
      object_name(*Gtk::make_managed<Gtk::Label>()),
      data_grid(*Gtk::make_managed<Gtk::ColumnView>()) {
  set_margin_top(5);
  set_vexpand(true);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  object_icon.set_halign(Gtk::Align::END);
  object_icon.set_hexpand(true);
  object_name.set_xalign(0);
  object_name.set_hexpand(true);
  // Two previews side by side share the width evenly, whatever their titles.
  object_name.set_ellipsize(Pango::EllipsizeMode::END);
  object_name.set_max_width_chars(8);
  header->append(object_icon);
  header->append(object_name);
  append(*header);

  // The grid's own sorter drives the sort model, so a click on a sortable column header reorders
  // the rows. It starts without data; preview() supplies it.
  sort_model = Gtk::SortListModel::create({}, data_grid.get_sorter());
  selection = Gtk::MultiSelection::create(sort_model);
  data_grid.set_model(selection);
  data_grid.set_show_row_separators(true);
  data_grid.set_show_column_separators(true);
  data_grid.set_enable_rubberband(false);
  data_grid.set_reorderable(true);
  data_grid.add_css_class("list");
  // The rows take all the height the preview gets.
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_child(data_grid);
  scroller->set_vexpand(true);
  append(*scroller);
}

void DataPreview::preview(const std::string& title, const std::string& icon,
                          const Glib::RefPtr<model::data::TableModel>& model) {
  // A null model leaves the previous title, icon and rows in place.
  g_return_if_fail(model);
  object_icon.set_from_icon_name(icon);
  object_name.set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
  m_model = model;
  // The rows are taken off while the columns are rebuilt, so that new columns are not bound to
  // rows of the old model.
  sort_model->set_model({});
  make_grid(*model);
  sort_model->set_model(model);
}

}  // namespace orvandel::interface::storages::transform
