#pragma once

#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtkmm/box.h>
#include <sigc++/signal.h>

#include "interface/contracts/ilist_model_actions.hpp"

namespace Gtk {
class ColumnView;
class ColumnViewColumn;
class MultiSelection;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::storages::transform {

// An ordered list of texts in a column view with Append, Delete, Up and Down under it, kept as one
// text joined by ";" (nothing escaped). The field mapping and the row filter editors are made of it.
// Loading emits nothing; every change of the user's emits signal_changed.
class TextRowsEditor : public Gtk::Box, public contracts::IListModelActions {
public:
  ~TextRowsEditor() override;

  // The rows joined by ";".
  std::string save() const;
  // Replaces the rows with the text's parts, empty parts included.
  void load(const std::string& text);
  std::vector<std::string> rows() const;

  // Append adds `m_new_row` at the end; the others are the list row actions.
  void list_append_clicked_handler();
  void list_delete_clicked_handler();
  void list_moveup_clicked_handler();
  void list_movedown_clicked_handler();

  Glib::RefPtr<Gtk::MultiSelection> get_model() const override { return m_selection; }
  sigc::signal<void()>& signal_changed() { return m_signal_changed; }

  Gtk::ColumnView& view_table;

protected:
  explicit TextRowsEditor(std::string new_row);

  GListStore* get_list_store() const override { return m_store; }
  // The position of the row item, or -1 when it is no longer listed.
  int find_row(gpointer item) const;
  // Replaces the row at `position` with `text` (a new item, so bound cells are made again).
  void replace_row(guint position, const std::string& text);
  // Changes the row's text in place, without making its cells again (the user is typing in one).
  static void set_row_text(gpointer item, const std::string& text);
  void append_row(const std::string& text);
  void clear_rows();
  static std::string text_of(gpointer item);

  GListStore* m_store;
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  std::string m_new_row;
  sigc::signal<void()> m_signal_changed;
};

}  // namespace orvandel::interface::storages::transform
