#pragma once

#include <vector>

#include <glib.h>
#include <glibmm/refptr.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"

namespace Gtk {
class MultiSelection;
class Sorter;
class SortListModel;
}  // namespace Gtk

namespace orvandel::interface::datagrid {

// The rows a DataGridView shows and the list models over them: the model on screen, the one kept
// beside it for the transposed layout, the sort model a column's title orders, and the selection
// the commands act on. The view and its parts share one, so that no part swaps a model from under
// another.
class GridRows {
public:
  GridRows() = default;
  GridRows(const GridRows&) = delete;
  GridRows& operator=(const GridRows&) = delete;

  void bind(const Glib::RefPtr<Gtk::SortListModel>& collator, const Glib::RefPtr<Gtk::MultiSelection>& selector);

  const Glib::RefPtr<orvandel::model::data::TableModel>& shown() const { return m_shown; }
  // Beside the shown model: while transposed the loaded one it was turned from, otherwise the
  // turned model kept for the next time; none until the layout is first turned.
  const Glib::RefPtr<orvandel::model::data::TableModel>& beside() const { return m_beside; }
  // The loaded rows, whichever layout shows them.
  Glib::RefPtr<orvandel::model::data::TableModel> origin(bool transposed) const {
    return transposed && m_beside ? m_beside : m_shown;
  }
  // A newly loaded model: a turned one of the old rows no longer holds.
  void load(const Glib::RefPtr<orvandel::model::data::TableModel>& model);
  // Shows `turned`, keeping the shown model beside it.
  void show_turned(const Glib::RefPtr<orvandel::model::data::TableModel>& turned);
  // Shows the model kept beside, keeping the shown one there instead.
  void swap();
  // Another turned model of the same loaded rows.
  void replace_shown(const Glib::RefPtr<orvandel::model::data::TableModel>& model) { m_shown = model; }

  // The column view takes the shown rows, or lets go of its rows before its columns are made anew.
  void fill_table();
  void empty_table();
  // Orders the rows on screen; none keeps them as loaded, without a key or position per row.
  void set_sorter(const Glib::RefPtr<Gtk::Sorter>& sorter);

  // The selection over the rows let into the column view so far.
  Gtk::MultiSelection& selection() const { return *m_selector.operator->(); }
  const Glib::RefPtr<Gtk::MultiSelection>& selection_model() const { return m_selector; }
  std::vector<guint> selected_positions() const;
  Glib::RefPtr<orvandel::model::data::RowModel> row_at(guint position) const;

private:
  Glib::RefPtr<orvandel::model::data::TableModel> m_shown;
  Glib::RefPtr<orvandel::model::data::TableModel> m_beside;
  Glib::RefPtr<Gtk::SortListModel> m_collator;
  Glib::RefPtr<Gtk::MultiSelection> m_selector;
};

}  // namespace orvandel::interface::datagrid
