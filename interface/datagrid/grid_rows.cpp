/*
 * Keeps the shown and the beside model and hands the shown one to the sort model on request. load,
 * show_turned and swap only change which model is held; the table follows when fill_table runs.
 * bind has to come before any call that uses the sort model or the selection.
 */
#include "interface/datagrid/grid_rows.hpp"

#include <utility>

#include <gtkmm/multiselection.h>
#include <gtkmm/sorter.h>
#include <gtkmm/sortlistmodel.h>

#include "interface/contracts/row_selection.hpp"

namespace orvandel::interface::datagrid {

using model::data::RowModel;
using model::data::TableModel;

void GridRows::bind(const Glib::RefPtr<Gtk::SortListModel>& collator,
                    const Glib::RefPtr<Gtk::MultiSelection>& selector) {
  m_collator = collator;
  m_selector = selector;
}

void GridRows::load(const Glib::RefPtr<TableModel>& model) {
  m_beside.reset();
  m_shown = model;
}

void GridRows::show_turned(const Glib::RefPtr<TableModel>& turned) {
  m_beside = m_shown;
  m_shown = turned;
}

void GridRows::swap() { std::swap(m_shown, m_beside); }

void GridRows::fill_table() { m_collator->set_model(m_shown); }

void GridRows::empty_table() { m_collator->set_model({}); }

void GridRows::set_sorter(const Glib::RefPtr<Gtk::Sorter>& sorter) { m_collator->set_sorter(sorter); }

std::vector<guint> GridRows::selected_positions() const { return contracts::detail::selected_positions(m_selector); }

// A position past the end gives a null pointer, which the cast passes on.
Glib::RefPtr<RowModel> GridRows::row_at(guint position) const {
  return std::dynamic_pointer_cast<RowModel>(m_selector->get_object(position));
}

}  // namespace orvandel::interface::datagrid
