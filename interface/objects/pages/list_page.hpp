#pragma once

#include <memory>
#include <string>
#include <vector>

#include <giomm/liststore.h>
#include <gtkmm/builder.h>
#include <gtkmm/popovermenu.h>

#include "interface/objects/pages/itable_page.hpp"
#include "interface/objects/pages/work_page.hpp"

namespace Gtk {
class ColumnView;
class GestureClick;
class ListItemFactory;
class MultiSelection;
}  // namespace Gtk

namespace orvandel::interface::objects {

// The base of the editor pages that show a list of meta objects of one kind as a grid, one row
// per object (the table designer's columns, indexes, foreign keys, checks and triggers).
//
// The page's .ui file holds a GtkColumnView "view_detail" whose columns have ids; the subclass
// gives each column its cells (MetaCells) with set_cells. The base makes the store and the
// multi-selection, the rows' context menu (right button) and the copies in and out: load and save
// work on copies, so edits reach the edited object only when the page saves, and a list is
// replaced only once all its copies exist.
//
// The view makes cell widgets only for the rows near the visible ones, and a cell shows text until
// it is edited (MetaCell), so even a long list is shown whole at once.
//
// Subclasses answer get_meta_type and say which list of the object they edit (rows_of, store_rows).
class ListPage : public WorkPage, public ITablePage {
public:
  using MetaObjectPtr = WorkPage::MetaObjectPtr;
  using MetaList = ITablePage::MetaList;

  Glib::RefPtr<Gtk::MultiSelection> get_model() const override { return m_selection; }
  Gtk::ColumnView& get_view() { return m_view; }
  const Glib::RefPtr<Store>& get_rows_store() const { return m_store; }
  // The new row is scrolled to and its first text cell takes the keyboard.
  void row_new_and_append(const std::string& database, const std::string& schema, const std::string& entity) override;
  // Scrolls the grid to the row at `position` and, once it is drawn, focuses its first text cell.
  void reveal_row(guint position);

  // The rows' objects in grid order.
  MetaList get_rows() const;
  // Shows copies of `objects`, selecting the first; the page is clean afterwards.
  void set_rows(const MetaList& objects);

  // Copies the object's list into the grid.
  void load(const MetaObjectPtr& object) override;
  // Replaces the object's list with copies of the rows.
  void save(const MetaObjectPtr& object) override;

protected:
  // `builder` holds the page's .ui file with the root widget "root" and "view_detail".
  ListPage(const Glib::RefPtr<Gtk::Builder>& builder);

  // The objects of the page's kind in `object` (a table).
  virtual MetaList rows_of(const orvandel::model::meta::MetaObject& object) const = 0;
  // Puts `rows` (fresh copies) in place of the page's kind in `object`.
  virtual void store_rows(orvandel::model::meta::MetaObject& object, const MetaList& rows) const = 0;
  // Called once the store holds new rows (after load); the selection has moved to row 0.
  virtual void rows_loaded() {}

  void set_cells(const char* column_id, const Glib::RefPtr<Gtk::ListItemFactory>& factory);
  // Marks the page changed; for cell handlers.
  std::function<void()> changed_handler() {
    return [this] { make_dirty_and_event(); };
  }

  Gtk::Widget* get_page_widget() override { return this; }
  Glib::RefPtr<Gio::Cancellable> get_page_cancellable() const override { return get_load_cancellable(); }
  Glib::RefPtr<Store> get_store() const override;
  GListStore* get_list_store() const override;

  Glib::RefPtr<Gtk::Builder> m_builder;

private:
  void pressed_handler(int n_press, double x, double y);
  // A primary press anywhere on a row selects it, as a press on a list row does, though its cell
  // takes the press to edit; a press beside a cell's widget (its padding) edits that cell, never
  // the row's first one.
  void cell_pressed(Gtk::GestureClick& gesture, double x, double y);

  Gtk::ColumnView& m_view;
  Glib::RefPtr<Store> m_store;
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  Gtk::PopoverMenu m_menu;
};

}  // namespace orvandel::interface::objects
