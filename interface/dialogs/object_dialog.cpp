/*
 * Puts an ObjectPicker and a Cancel/Save row into one modal window. After construction the caller
 * connects to the response signal and calls initialize, which hands the connection to the picker.
 * Save emits the signal, and the handler reads the choice through selected_objects, which asks the
 * picker for its ticked objects.
 */
#include "interface/dialogs/object_dialog.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/headerbar.h>

#include "interface/contracts/object_picker.hpp"

namespace orvandel::interface::dialogs {

ObjectDialog::ObjectDialog()
    : Glib::ObjectBase("OrvandelObjectDialog"), m_picker(std::make_unique<contracts::ObjectPicker>()) {
  set_title(_("Select object"));
  set_default_size(600, 400);
  set_modal(true);
  // Privileges are granted on routines too.
  m_picker->set_has_additional(true);
  m_picker->set_vexpand(true);

  auto* root = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  root->append(*Gtk::make_managed<Gtk::HeaderBar>());
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
  body->set_margin(5);
  body->set_vexpand(true);
  body->append(*m_picker);
  body->append(cancel_save_row(*this, m_signal_response));
  root->append(*body);
  set_content(*root);
}

// The click handlers keep references to `dialog` and `response`, so both must live as long as the
// buttons. The returned box is managed and needs a parent to own it.
Gtk::Widget& ObjectDialog::cancel_save_row(Gtk::Window& dialog, sigc::signal<void()>& response) {
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  buttons->set_halign(Gtk::Align::END);
  auto* cancel = Gtk::make_managed<Gtk::Button>(_("_Cancel"), true);
  cancel->add_css_class("destructive-action");
  auto* save = Gtk::make_managed<Gtk::Button>(_("_Save"), true);
  save->add_css_class("suggested-action");
  buttons->append(*cancel);
  buttons->append(*save);
  cancel->signal_clicked().connect([&dialog] { dialog.close(); });
  save->signal_clicked().connect([&dialog, &response] {
    // Emitted before closing so that handlers read the ticks while the dialog is still open.
    response.emit();
    dialog.close();
  });
  return *buttons;
}

ObjectDialog::~ObjectDialog() = default;

void ObjectDialog::initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection,
                              const std::string& database) {
  // A null connection logs a critical message and leaves the picker as it was.
  g_return_if_fail(connection != nullptr);
  m_picker->initialize(connection, database);
}

std::vector<std::shared_ptr<model::meta::MetaObject>> ObjectDialog::selected_objects() {
  return m_picker->ticked_objects();
}

}  // namespace orvandel::interface::dialogs
