#pragma once

#include <glibmm/refptr.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"

namespace Gtk {
class ListBox;
}

namespace orvandel::interface::datagrid {

// A grid that can show one row as a form: one line per column in the list box of get_form().
// make_form builds the lines for a model's columns once (form ready); load_form shows a row in
// them without changing the row's version. Edits made in the form change the row's values in place
// and go through the grid's edit tracking (IStorable::edit, then update_direct).
class IFormable {
public:
  virtual ~IFormable() = default;

  virtual Gtk::ListBox& get_form() = 0;
  virtual bool get_form_ready() const = 0;
  virtual void set_form_ready(bool ready) = 0;

  // Builds the form's lines for the model's columns.
  virtual void make_form(const Glib::RefPtr<model::data::TableModel>& model);
  // Shows the row in the form.
  virtual void load_form(const Glib::RefPtr<model::data::TableModel>& model,
                         const Glib::RefPtr<model::data::RowModel>& row);
};

}  // namespace orvandel::interface::datagrid
