#pragma once

namespace Gtk {
class ColumnView;
}

namespace orvandel::interface::objects {

// The general page of an index editor, as the "index" actions reach it: the grid of the index's
// key parts, whose model is a multi-selection over a Gio::ListStore, and a way to add an empty part.
class IIndexGeneral {
public:
  virtual ~IIndexGeneral() = default;

  virtual Gtk::ColumnView& get_columns() = 0;
  // Appends an empty key part at the end.
  virtual void append_column() = 0;
};

}  // namespace orvandel::interface::objects
