/*
 * Sets up the editor pages for a MySQL user or role and keeps the row buttons in step with the
 * page shown. UserView and RoleView share the work in AccountView: each passes its own ui file and
 * a flag that build_pages uses to pick the pages, and supplies its meta object and save error
 * text. Row commands go from the editor to the current page as named actions.
 */
#include "interface/objects/account_view.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/notebook.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/code_page.hpp"
#include "interface/objects/mysql/account_general_my_sql.hpp"
#include "interface/objects/privilege_pages.hpp"
#include "marnel/meta/meta_role.hpp"
#include "marnel/meta/meta_user.hpp"

namespace orvandel::interface::objects {

// Both ui files must have buttons with these two ids, since the lookup is shared by users and
// roles.
AccountView::AccountView(const Glib::RefPtr<Gtk::Builder>& builder, bool user)
    : ObjectEditor(builder),
      m_user(user),
      m_button_append(helpers::get_widget<Gtk::Button>(builder, "button_append")),
      m_button_delete(helpers::get_widget<Gtk::Button>(builder, "button_delete")) {}

// For a provider other than "MySQL" no page is added. Pages are handed over as functions that make
// them, in the order of the calls.
void AccountView::build_pages(const std::string& provider) {
  if (provider != "MySQL") return;
  if (m_user)
    add_page([] { return Gtk::make_managed<mysql::UserGeneralMySQL>(); }, "orvandel-object-user", _("General"));
  else add_page([] { return Gtk::make_managed<mysql::RoleGeneralMySQL>(); }, "orvandel-object-user", _("General"));
  // The account is never offered as its own role or member.
  const std::string self = get_object();
  // The name is captured by copy, so the function still has it if it is called after build_pages
  // has returned.
  add_page(
      [self] {
        return Gtk::make_managed<SwitchTemplatePage>("ROLES", "orvandel-object-role", self, true, _("With admin"));
      },
      "orvandel-object-role", _("Member of"));
  add_page(
      [] { return Gtk::make_managed<SwitchTemplatePage>("DEFAULTS", "orvandel-object-role", "", false, _("Default")); },
      "orvandel-object-role", _("Default roles"));
  add_page(
      [self] {
        return Gtk::make_managed<SwitchTemplatePage>("MEMBERS", "orvandel-object-user", self, true, _("With admin"));
      },
      "orvandel-object-role", _("Members"));
  add_page([] { return Gtk::make_managed<StandardPrivilegePage>("SERVER", false); }, "orvandel-object-privilege",
           _("Server privileges"));
  // The server has no denial: each object's privileges are granted, granted with the grant option, or not.
  add_page([] { return Gtk::make_managed<ObjectPrivilegePage>(false); }, "orvandel-object-privilege",
           _("Database privileges"));
  // Only a user gets the comment page; a role ends with the database privileges.
  if (m_user) add_page([] { return Gtk::make_managed<CommentPage>(); }, "orvandel-object-comment", _("Comment"));
}

std::string AccountView::load_error_format() const { return _("Failed to dump schema: %1"); }

// Append and delete work on rows of an ObjectPrivilegeGrid. The cast gives null for another kind
// of page, or for no page, and both buttons are then greyed out.
void AccountView::current_page_changed() {
  const bool rows = dynamic_cast<ObjectPrivilegeGrid*>(get_current_page()) != nullptr;
  m_button_append.set_sensitive(rows);
  m_button_delete.set_sensitive(rows);
}

// The page's action group is prefixed here, so callers pass the bare name: "append" would run
// "object-privilege-page.append".
void AccountView::activate_on_page(const std::string& action) {
  // Another page has no such action, and nothing happens.
  if (auto* page = dynamic_cast<ObjectPrivilegeGrid*>(get_current_page()))
    page->activate_action("object-privilege-page." + action);
}

// Glib::ObjectBase is a virtual base, so the most derived class has to initialize it, here with
// the type name to register.
UserView::UserView()
    : Glib::ObjectBase("OrvandelUserView"),
      AccountView(helpers::create_builder("/app/gtk/Objects/User/user.ui"), true) {}

// Built from the names the editor holds at the time of the call.
ObjectEditor::MetaObjectPtr UserView::create_meta() const {
  return model::meta::MetaUser::create_with_names(get_database(), get_schema(), get_object());
}

std::string UserView::save_error_format() const { return _("Failed to save user: %1"); }

RoleView::RoleView()
    : Glib::ObjectBase("OrvandelRoleView"),
      AccountView(helpers::create_builder("/app/gtk/Objects/Role/role.ui"), false) {}

ObjectEditor::MetaObjectPtr RoleView::create_meta() const {
  return model::meta::MetaRole::create_with_names(get_database(), get_schema(), get_object());
}

std::string RoleView::save_error_format() const { return _("Failed to save role: %1"); }

}  // namespace orvandel::interface::objects
