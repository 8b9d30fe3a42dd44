/*
 * Builds the window in which objects and privileges are chosen together, and turns the choice into
 * one map. The picker on the left supplies the ticked objects and their parents, the state list on
 * the right one text of states, and selected_objects joins the two when it is called. The
 * constructor lays out the widgets; initialize then hands the picker its connection.
 */
#include "interface/objects/privileges/privilege_dialog.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/paned.h>

#include "interface/contracts/object_picker.hpp"
#include "interface/dialogs/object_dialog.hpp"
#include "interface/objects/privileges/privilege_pages.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::objects {

PrivilegeDialog::PrivilegeDialog(const std::vector<std::string>& privileges, bool with_deny)
    : Glib::ObjectBase("OrvandelPrivilegeDialog"),
      m_rights(Gtk::make_managed<PrivilegeStateList>(with_deny)),
      m_picker(std::make_unique<contracts::ObjectPicker>()) {
  set_title(_("Add privileges"));
  set_default_size(800, 500);
  set_modal(true);
  m_rights->set_privileges(privileges);
  // The picker takes its settings from the overrides of this class; a virtual call in a
  // constructor goes no further down than the class being built.
  m_picker->set_has_additional(get_has_additional());
  m_picker->set_has_column(get_has_column());

  auto* root = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
  root->append(*Gtk::make_managed<Gtk::HeaderBar>());
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
  body->set_margin(5);
  body->set_vexpand(true);
  auto* paned = Gtk::make_managed<Gtk::Paned>(Gtk::Orientation::HORIZONTAL);
  paned->set_position(300);
  paned->set_vexpand(true);
  paned->set_start_child(*m_picker);
  paned->set_end_child(*m_rights);
  body->append(*paned);
  body->append(dialogs::ObjectDialog::cancel_save_row(*this, m_signal_response));
  root->append(*body);
  set_content(*root);
}

PrivilegeDialog::~PrivilegeDialog() = default;

void PrivilegeDialog::initialize(const Connection& connection, const std::string& database) {
  g_return_if_fail(connection != nullptr);
  m_picker->initialize(connection, database);
}

PrivilegeDialog::Connection PrivilegeDialog::get_connection() const { return m_picker->get_connection(); }

// With the state text "SELECT=G" and two ticked tables, both keys map to "SELECT=G". The parent
// goes to key_of because a column's key needs its table. Objects of a kind without a key are left
// out.
std::map<std::string, std::string> PrivilegeDialog::selected_objects() {
  std::map<std::string, std::string> selected;
  const std::string states = m_rights->get_text();
  for (const auto& [object, table] : m_picker->ticked_objects_with_parents()) {
    const std::string key = ObjectPrivilegeGrid::key_of(*object, table.get());
    if (!key.empty()) selected[key] = states;
  }
  return selected;
}

}  // namespace orvandel::interface::objects
