#pragma once

#include <exception>
#include <functional>
#include <string_view>

#include <gdk/gdk.h>
#include <gdkmm/enums.h>
#include <giomm/cancellable.h>
#include <glibmm/refptr.h>

#include "interface/datagrid/row_copier.hpp"
#include "marnel/data/row_model.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::interface::datagrid {

class DataGridView;
class GridCell;
class GridEditing;
class GridRows;

// The clipboard of a DataGridView: what a copy takes from the selection (the copy texts themselves
// come from ICopyable and RowCopier), pastes into the selected rows and as new rows, a paste into
// the cell being edited, and the table's Ctrl+C, Ctrl+V and Delete. The clipboard is read a piece
// at a time, so a file on it keeps the window turning.
class GridClipboard {
public:
  // A key goes to the cell being edited: `editing` tells which one is.
  GridClipboard(DataGridView& view, GridRows& rows, const GridEditing& editing);
  GridClipboard(const GridClipboard&) = delete;
  GridClipboard& operator=(const GridClipboard&) = delete;

  // A clipboard still being read is read into nothing: the view goes.
  void close() { m_closing->cancel(); }

  // Ctrl+C, Ctrl+V and Delete with the focus in the table: what the menu's Copy, Paste and Delete do.
  bool table_key(guint keyval, Gdk::ModifierType state);
  bool editable_paste_handler(GridCell& cell);

  Glib::RefPtr<orvandel::model::data::RowModel> paste_text(std::string_view text);
  void rows_new_and_paste(
      vossa::foundation::AsyncCallback<Glib::RefPtr<orvandel::model::data::RowModel>> callback = {});

  CopySource copy_source(bool for_sql) const;
  void columns_copy_name(bool full);

private:
  // The clipboard's text, or why it could not be read; never called once the view is gone.
  void read_clipboard_text(std::function<void(std::string_view, std::exception_ptr)> done);

  DataGridView& m_view;
  GridRows& m_rows;
  const GridEditing& m_editing;
  Glib::RefPtr<Gio::Cancellable> m_closing = Gio::Cancellable::create();
};

}  // namespace orvandel::interface::datagrid
