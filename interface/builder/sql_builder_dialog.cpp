/*
 * Wires the builder pages to a worksheet and controls the dialog's life around it. Presenting
 * disables the worksheet's window; OK and Execute first write the statement into the worksheet's
 * editor and then close. Closing only hides the dialog, and the hide signal both restores the
 * window and schedules the deletion. The worksheet and the window are plain pointers, cleared by
 * their destroy signals, so code using them must accept null.
 */
#include "interface/builder/sql_builder_dialog.hpp"

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/paned.h>
#include <gtkmm/togglebutton.h>

#include "interface/builder/builder_view.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/ui_builder.hpp"

namespace orvandel::interface::builder {

SqlBuilderDialog::SqlBuilderDialog() : SqlBuilderDialog(helpers::create_builder("/app/gtk/Builder/sql_builder.ui")) {}

SqlBuilderDialog::SqlBuilderDialog(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelSqlBuilderDialog"),
      m_button_cancel(helpers::get_widget<Gtk::Button>(builder, "button_cancel")),
      m_button_ok(helpers::get_widget<Gtk::Button>(builder, "button_ok")),
      m_button_execute(helpers::get_widget<Gtk::Button>(builder, "button_execute")),
      m_button_statement(helpers::get_widget<Gtk::ToggleButton>(builder, "button_statement")) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_title(_("SQL builder"));
  set_default_size(800, 475);
  set_modal(true);
  // Closing must end in a hide: both restoring the window and deleting the dialog hang on that
  // signal.
  set_hide_on_close(true);
  m_builder_view = Gtk::make_managed<BuilderView>();
  helpers::get_widget<Gtk::Box>(builder, "builder_box").append(*m_builder_view);

  m_button_statement.signal_toggled().connect([this] {
    // Flips the pane's present visibility without reading the button's state, so the two must
    // start in agreement.
    if (auto* pane = m_builder_view->get_paned().get_end_child()) pane->set_visible(!pane->get_visible());
  });
  m_button_cancel.signal_clicked().connect([this] { close(); });
  m_button_ok.signal_clicked().connect(sigc::mem_fun(*this, &SqlBuilderDialog::close_and_save_sql));
  m_button_execute.signal_clicked().connect(sigc::mem_fun(*this, &SqlBuilderDialog::close_and_execute_sql));
  // Whatever closes the dialog (its buttons, the title bar, the window manager), the window it
  // stood over is usable again.
  signal_hide().connect(sigc::mem_fun(*this, &SqlBuilderDialog::restore_window));
}

// The destroy handlers capture this object and must not outlive it. restore_window drops the
// window's handler, the next line the worksheet's.
SqlBuilderDialog::~SqlBuilderDialog() {
  restore_window();
  m_worksheet_gone.disconnect();
}

void SqlBuilderDialog::initialize(const Connection& connection) {
  g_return_if_fail(connection != nullptr);
  m_connection = connection;
  m_builder_view->initialize(connection);
}

// Call it once per dialog, as each call adds another hide handler that deletes the dialog.
void SqlBuilderDialog::present_over(Gtk::Widget& worksheet) {
  m_worksheet = &worksheet;
  // The builder lists the database the worksheet runs in.
  if (auto* sheet = dynamic_cast<contracts::ide::IWorksheet*>(&worksheet))
    m_builder_view->set_database(sheet->get_database());
  m_worksheet_gone = worksheet.signal_destroy().connect([this] { m_worksheet = nullptr; });
  // A worksheet whose root is not a window is accepted too: the dialog is then shown without a
  // parent and nothing is disabled.
  if (auto* window = dynamic_cast<Gtk::Window*>(worksheet.get_root())) {
    set_transient_for(*window);
    m_disabled = window;
    m_disabled_gone = window->signal_destroy().connect([this] { m_disabled = nullptr; });
    window->set_sensitive(false);
  }
  // Deletion waits for an idle callback because the hide signal is emitted from inside close(),
  // while the dialog's own methods are still on the stack.
  signal_hide().connect([this] { Glib::signal_idle().connect_once([this] { delete this; }); });
  present();
}

// Runs on hide and again from the destructor; the second run finds a null pointer and changes
// nothing.
void SqlBuilderDialog::restore_window() {
  m_disabled_gone.disconnect();
  if (m_disabled) m_disabled->set_sensitive(true);
  m_disabled = nullptr;
}

void SqlBuilderDialog::insert_statement(bool execute) {
  // Casting a null pointer gives null, so a worksheet that is gone and one without the contract
  // both end here with nothing inserted.
  auto* executable = dynamic_cast<contracts::IViewExecutable*>(m_worksheet);
  if (!executable) return;
  // Made anew: text typed into the statement pane is not what the pages say.
  executable->get_view_editor().insert(m_builder_view->build_statements());
  // The inserted text is selected, so the run takes exactly it.
  if (execute) executable->parse_and_execute_sql();
}

void SqlBuilderDialog::close_and_save_sql() {
  insert_statement(false);
  close_to_editor();
}

void SqlBuilderDialog::close_and_execute_sql() {
  insert_statement(true);
  close_to_editor();
}

void SqlBuilderDialog::close_to_editor() {
  // Looked up before close() and used after it. The hide handler must first make the window
  // sensitive again, since an insensitive widget cannot take the focus.
  auto* executable = dynamic_cast<contracts::IViewExecutable*>(m_worksheet);
  close();
  // The window lost its focus while it was insensitive: the keyboard goes where the text went.
  if (executable) gtk_widget_grab_focus(GTK_WIDGET(executable->get_view_editor().editor));
}

}  // namespace orvandel::interface::builder
