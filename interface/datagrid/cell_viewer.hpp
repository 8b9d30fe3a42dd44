#pragma once

#include <map>
#include <string>

#include <giomm/cancellable.h>
#include <gtkmm/box.h>

#include "interface/datagrid/icell_viewer.hpp"

namespace Gtk {
class Label;
class Stack;
}  // namespace Gtk

namespace orvandel::interface::widgets {
class Toolbar;
}

namespace orvandel::interface::datagrid {

class CellViewerBase;
class DataGridView;

// Shows one value of a table model in a larger view chosen by name ("image", "text", "transpose",
// "map"), writes it to a file, replaces it from one or sets it to NULL, and tells its host when a
// viewer changed the value ("changed"). Only the visible viewer is bound; after a change the panel
// relays "changed" and binds that viewer again, so that it redraws from the changed value.
class CellViewer : public Gtk::Box {
public:
  using Table = ICellViewer::Table;
  using Row = ICellViewer::Row;

  CellViewer();
  ~CellViewer() override;

  // Shows the viewer of that name (initialising it, after deactivating the one it replaces).
  // "hide" changes nothing but the notification: hiding the panel is the host's business.
  void set_active(const std::string& name);
  // The visible page's name ("image" at first).
  std::string get_active() const;
  void bind(const Table& table_model, const Row& row_model, int column_index);
  Glib::ustring get_column_name() const;
  void set_column_name(const Glib::ustring& text);
  void initialize();

  // Puts a new panel into the grid's viewer area: it shows the cell the grid names, in the viewer
  // the grid's menu chose, and its edits go through the grid's edit tracking.
  static CellViewer& host_in(DataGridView& grid);

  // The viewer of that name; null when there is none.
  CellViewerBase* get_viewer(const std::string& name) const;
  widgets::Toolbar& get_toolbar() { return *m_toolbar; }

  ICellViewer::ChangedSignal& signal_changed() { return m_signal_changed; }
  ICellViewer::ChangedSignal& signal_changing() { return m_signal_changing; }
  sigc::signal<void()>& signal_active_changed() { return m_signal_active_changed; }
  sigc::signal<void()>& signal_column_name_changed() { return m_signal_column_name_changed; }

  // The button handlers, also for a host that offers the same commands elsewhere.
  void export_clicked_handler();
  void import_clicked_handler();
  void null_clicked_handler();

private:
  void add_viewer(CellViewerBase& viewer);
  void relay(const Table& table_model, const Row& row_model, int column_index);
  CellViewerBase* visible_viewer() const;
  void report(const Glib::ustring& message, const char* format, bool show);
  // The export (save) or import dialog, then the visible viewer's export or import.
  void run_file_dialog(bool save);

  widgets::Toolbar* m_toolbar = nullptr;
  Gtk::Label* m_column = nullptr;
  Gtk::Stack* m_stack = nullptr;
  std::map<std::string, CellViewerBase*> m_viewers;
  ICellViewer::ChangedSignal m_signal_changed;
  ICellViewer::ChangedSignal m_signal_changing;
  sigc::signal<void()> m_signal_active_changed;
  sigc::signal<void()> m_signal_column_name_changed;
  // Cancelled when the panel goes: a file dialog answering later leaves it alone.
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
};

}  // namespace orvandel::interface::datagrid
