/*
 * Builds the tabs of the user and role editors for MySQL and adds to the base save a warning that
 * names list pages which failed to load. ObjectEditor::initialize calls create_meta and then
 * build_pages, which registers page makers rather than pages: a page is built when it is first
 * asked for. m_titles runs parallel to the notebook positions, so a failed page can be named after
 * the save. The user and role classes supply the layout, the meta object, the save message and the
 * flag that picks the general page and the comment tab.
 */
#include "interface/objects/editors/account_view.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/notebook.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/account_general_my_sql.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "interface/objects/privileges/privilege_pages.hpp"
#include "marnel/meta/meta_role.hpp"
#include "marnel/meta/meta_user.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::interface::objects {

AccountView::AccountView(const Glib::RefPtr<Gtk::Builder>& builder, bool user)
    : ObjectEditor(builder),
      m_user(user),
      m_button_append(helpers::get_widget<Gtk::Button>(builder, "button_append")),
      m_button_delete(helpers::get_widget<Gtk::Button>(builder, "button_delete")) {}

// Keeps m_titles in step with the notebook: the title at index n belongs to the page at position
// n, which unloaded_pages relies on. The base adds its SQL preview after build_pages, so the
// preview lies past the end of m_titles and is not looked at.
void AccountView::add_titled(PageMaker make, const std::string& icon, const std::string& title) {
  m_titles.push_back(title);
  add_page(std::move(make), icon, title);
}

void AccountView::build_pages(const std::string& provider) {
  if (provider != "MySQL") return;
  if (m_user)
    add_titled([] { return Gtk::make_managed<mysql::UserGeneralMySQL>(); }, "orvandel-object-user", _("General"));
  else add_titled([] { return Gtk::make_managed<mysql::RoleGeneralMySQL>(); }, "orvandel-object-user", _("General"));
  // Every account the server has, as user@host; the account is never offered as its own role or
  // member.
  auto connection = get_connection();
  const std::string accounts =
      connection ? mysql::FormRows::first_query(*connection, vossa::contracts::database::DbMetaType::USER) : "";
  const std::string self = get_object();
  // Only a role can be a default role.
  auto statement = connection ? connection->statement() : nullptr;
  // Handed to show_roles by address and then to the default roles page as its column; it stays 0
  // when there is no statement.
  int role_column = 0;
  const std::string roles = statement ? statement->show_roles("", "", &role_column) : "";
  auto list = [this](const std::string& key, const std::string& icon, const std::string& content, int column,
                     const std::string& excludes, bool option, const std::string& option_label,
                     const std::string& title, const std::string& empty) {
    // The maker runs after build_pages has returned, so it copies the strings with [=]; references
    // to the parameters would dangle by then.
    add_titled(
        [=] {
          auto* page =
              Gtk::make_managed<SwitchTemplatePage>(key, icon, content, column, "", excludes, option, option_label);
          page->set_empty_text(empty);
          return page;
        },
        "orvandel-object-role", title);
  };
  list("ROLES", "orvandel-object-role", accounts, 0, self, true, _("With admin"), _("Member of"), "");
  list("DEFAULTS", "orvandel-object-role", roles, role_column, "", false, _("Default"), _("Default roles"),
       _("The server has no roles."));
  list("MEMBERS", "orvandel-object-user", accounts, 0, self, true, _("With admin"), _("Members"), "");
  add_titled([] { return Gtk::make_managed<StandardPrivilegePage>("SERVER", false); }, "orvandel-object-privilege",
             _("Server privileges"));
  // The server keeps the grant option per object: it is one of the switches.
  add_titled([] { return Gtk::make_managed<ObjectPrivilegeSimple>(false); }, "orvandel-object-privilege",
             _("Database privileges"));
  // Added last, so positions 0 to 5 mean the same pages for users and roles; the preview then
  // lands at 7 for a user and at 6 for a role.
  if (m_user) add_titled([] { return Gtk::make_managed<CommentPage>(); }, "orvandel-object-comment", _("Comment"));
}

std::string AccountView::load_error_format() const { return _("Failed to dump schema: %1"); }

// The base calls this after initialize, after a tab switch and when a page becomes ready. The cast
// is the same test activate_on_page makes, so the buttons are enabled just where their action has
// a target; no current page disables both.
void AccountView::current_page_changed() {
  const bool rows = dynamic_cast<ObjectPrivilegeGrid*>(get_current_page()) != nullptr;
  m_button_append.set_sensitive(rows);
  m_button_delete.set_sensitive(rows);
}

void AccountView::activate_on_page(const std::string& action) {
  // Another page has no such action, and nothing happens.
  if (auto* page = dynamic_cast<ObjectPrivilegeGrid*>(get_current_page()))
    page->activate_action("object-privilege-page." + action);
}

std::vector<std::string> AccountView::unloaded_pages() {
  std::vector<std::string> titles;
  for (std::size_t position = 0; position < m_titles.size(); ++position) {
    // A page never shown loaded nothing and saves nothing.
    if (!get_page_ready(static_cast<int>(position))) continue;
    // get_page makes a page that does not exist yet, so the ready check has to come first; without
    // it, asking for failures would build every tab nobody opened.
    auto* page = dynamic_cast<AccountListPage*>(get_page(static_cast<int>(position)));
    if (page && page->get_load_failed()) titles.push_back(m_titles[position]);
  }
  return titles;
}

void AccountView::save_async(vossa::foundation::AsyncCallback<void> callback) {
  // Collected before the save starts, because a successful save loads the pages again from the
  // server's answer.
  const auto skipped = unloaded_pages();
  if (skipped.empty()) {
    ObjectEditor::save_async(std::move(callback));
    return;
  }
  auto cancellable = get_cancellable();
  ObjectEditor::save_async([this, skipped, cancellable, callback](const auto& result) {
    // A cancelled save still calls back. The lambda holds its own reference to the cancellable, so
    // it can ask before it touches the editor.
    bool saved = !cancellable->is_cancelled();
    try {
      // Rethrows the error of a failed save, which keeps the warning for saves that went through.
      if (saved) save_finish(result);
    } catch (const Glib::Error&) {
      saved = false;  // the failure has its own message
    }
    if (saved) {
      std::string titles;
      // With "Member of" and "Members" skipped this gives "Member of, Members".
      for (const auto& title : skipped) titles += (titles.empty() ? "" : ", ") + title;
      dialogs::MessageBox::warning(*this, Glib::ustring::compose(_("Not saved: %1"), titles),
                                   _("These pages could not be loaded; what they cover was left as it is."));
    }
    // The caller gets the base's result unchanged: skipped pages do not turn a save into a
    // failure.
    if (callback) callback(result);
  });
}

// Glib::ObjectBase is a virtual base, so the most derived class has to initialize it, here with
// the type name; AccountView could not do it for its subclasses.
UserView::UserView()
    : Glib::ObjectBase("OrvandelUserView"),
      AccountView(helpers::create_builder("/app/gtk/Objects/User/user.ui"), true) {}

// Called anew for each read, so after a save it uses the name take_names has just stored.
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
