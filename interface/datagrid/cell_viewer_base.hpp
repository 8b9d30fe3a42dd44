#pragma once

#include <functional>
#include <memory>
#include <string>

#include <giomm/cancellable.h>
#include <glibmm/value.h>
#include <gtkmm/box.h>

#include "interface/datagrid/icell_viewer.hpp"
#include "marnel/data/value_object.hpp"

namespace orvandel::interface::datagrid {

// The common part of the cell viewers: the bound cell, the dirty flag, and the defaults of the
// contract (import and export of text and binary values, NULL). A subclass builds its widgets in
// its first initialize (or its constructor) and draws the bound value in update_view_content.
class CellViewerBase : public Gtk::Box, public ICellViewer {
public:
  void initialize(Gtk::Box& toolbar) override;
  void deactivate(Gtk::Box& toolbar) override;
  std::vector<helpers::FilePicker::Filter> build_file_filter() override { return {}; }
  // Keeps the models and the column, redraws, and clears the dirty flag.
  void bind(const Table& table_model, const Row& row_model, int column_index) override;
  // A text or binary value is read from the file in place; any other kind fails "not supported".
  void import_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback) override;
  void import_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;
  // A text or binary value is written to the file; any other kind fails "Not supported".
  void export_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback) override;
  void export_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;
  // Puts a NULL value in place of the bound one and emits "changed".
  void dbnull() override;
  void save() override {}
  bool get_dirty() const override { return m_dirty; }
  ChangedSignal& signal_changed() override { return m_signal_changed; }
  ChangedSignal& signal_changing() override { return m_signal_changing; }

  const Table& get_table_model() const { return m_table_model; }
  const Row& get_row_model() const { return m_row_model; }
  int get_column_index() const { return m_column_index; }

protected:
  CellViewerBase();
  ~CellViewerBase() override;

  virtual void update_view_content() {}

  // The bound value; null with no bound row or a column out of range.
  orvandel::model::data::ValuePtr bound_value() const;
  void replace_bound_value(const orvandel::model::data::ValuePtr& value);
  void emit_changed();
  void emit_changing();
  // The "Value object (%s) is not supported" failure of an import into a value of the wrong kind.
  static std::exception_ptr unsupported(const orvandel::model::data::ValueObject& value);
  // Reads the file on a worker and hands its bytes to `apply` on the main loop, which changes the
  // value; the callback gets the outcome. The wait cursor shows meanwhile.
  void import_bytes(const std::string& filename, std::function<bool(std::string bytes)> apply,
                    vossa::foundation::AsyncCallback<void> callback);
  void set_cursor_name(const char* name);
  // Imports the first file dropped on the viewer; a failure is logged and shown.
  void add_file_drop_target();
  // Cancelled when the viewer goes: callbacks that may outlive it hold it and check it first.
  const Glib::RefPtr<Gio::Cancellable>& get_cancellable() const { return m_cancellable; }

  int m_column_index = 0;
  bool m_dirty = false;
  bool m_initialized = false;
  Row m_row_model;
  Table m_table_model;

private:
  bool on_file_drop(const Glib::ValueBase& value, double x, double y);

  ChangedSignal m_signal_changed;
  ChangedSignal m_signal_changing;
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
};

// Completes an asynchronous operation from the main loop, as if it had run elsewhere.
void complete_later(const vossa::foundation::AsyncCallback<void>& callback, std::exception_ptr error = {});

}  // namespace orvandel::interface::datagrid
