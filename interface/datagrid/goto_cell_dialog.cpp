/*
 * Loads the dialog's widgets from a UI resource, shows the active model's size as a hint, and
 * hands the typed text to the grid, closing only once the grid accepts it.
 */
#include "interface/datagrid/goto_cell_dialog.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/helpers/ui_builder.hpp"

namespace orvandel::interface::datagrid {

GotoCellDialog::GotoCellDialog(DataGridView& grid, const std::string& title)
    : GotoCellDialog(grid, title, helpers::create_builder("/app/gtk/Dialogs/gotocell.ui")) {}

// The reference members must be bound in the initializer list, so the builder has to exist before
// it runs. The grid is held by reference and must outlive the dialog.
GotoCellDialog::GotoCellDialog(DataGridView& grid, const std::string& title, const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelGotoCellDialog"),
      m_goto_cell(helpers::get_widget<Gtk::Entry>(builder, "goto_cell")),
      m_grid(grid) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_default_size(300, 80);
  set_modal(true);
  // Closing hides; whoever presented the dialog deletes it then.
  set_hide_on_close(true);
  set_title(Glib::ustring::compose("%1 - %2", title, _("Orvandel")));
  auto model = grid.get_model_active();
  // Without an active model the hint ends in 0:0; 200 rows by 5 columns gives 200:5.
  const unsigned rows = model ? model->get_n_rows() : 0;
  const unsigned columns = model ? static_cast<unsigned>(model->get_n_columns()) : 0;
  m_goto_cell.set_placeholder_text(Glib::ustring::compose(_("[Max sample] %1:%2"), rows, columns));
  auto& apply = helpers::get_widget<Gtk::Button>(builder, "button_saveok");
  apply.signal_clicked().connect([this] { button_apply_clicked_handler(); });
  helpers::get_widget<Gtk::Button>(builder, "button_cancel").signal_clicked().connect([this] { close(); });
  set_default_widget(apply);
}

void GotoCellDialog::button_apply_clicked_handler() {
  const std::string text = m_goto_cell.get_text();
  // Blank text returns before the grid is asked, so it adds no error mark.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
  if (!m_grid.goto_cell(text)) {
    m_goto_cell.add_css_class("error");
    return;
  }
  // Kept last, because hiding lets the presenter delete the dialog.
  close();
}

}  // namespace orvandel::interface::datagrid
