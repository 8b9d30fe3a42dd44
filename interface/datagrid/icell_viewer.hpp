#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <sigc++/signal.h>

#include "interface/helpers/file_picker.hpp"
#include "vossa/foundation/async.hpp"

namespace Gtk {
class Box;
}  // namespace Gtk

namespace orvandel::model::data {
class RowModel;
class TableModel;
}  // namespace orvandel::model::data

namespace orvandel::interface::datagrid {

// A larger view of one cell value (one column of one row of a table model) inside the cell viewer
// panel. A viewer that changes the value changes the value object inside the row in place and then
// emits "changed"; the panel relays it to its host, which records the edit.
class ICellViewer {
public:
  using Table = Glib::RefPtr<orvandel::model::data::TableModel>;
  using Row = Glib::RefPtr<orvandel::model::data::RowModel>;
  using ChangedSignal = sigc::signal<void(const Table&, const Row&, int)>;

  virtual ~ICellViewer() = default;

  // Prepares the viewer for showing and puts its own tool items into the panel's toolbar.
  virtual void initialize(Gtk::Box& toolbar) = 0;
  // Takes its own tool items out of the toolbar.
  virtual void deactivate(Gtk::Box& toolbar) = 0;
  // The filters the import dialog offers, in order.
  virtual std::vector<helpers::FilePicker::Filter> build_file_filter() = 0;
  // Shows the value at `column_index` of the row's values.
  virtual void bind(const Table& table_model, const Row& row_model, int column_index) = 0;
  // Replaces the bound value from a local file / writes it to one.
  virtual void import_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback) = 0;
  virtual void import_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) = 0;
  virtual void export_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback) = 0;
  virtual void export_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) = 0;
  // Sets the bound value to NULL.
  virtual void dbnull() = 0;
  virtual void save() = 0;
  // True once the viewer itself changed the bound value; false again after every bind.
  virtual bool get_dirty() const = 0;

  virtual ChangedSignal& signal_changed() = 0;
  // Emitted just before the viewer changes the bound value in place, so that a host can keep a
  // copy of the row as it was.
  virtual ChangedSignal& signal_changing() = 0;
};

}  // namespace orvandel::interface::datagrid
