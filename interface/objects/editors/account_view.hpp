#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interface/objects/editors/object_editor.hpp"

namespace Gtk {
class Button;
}

namespace orvandel::interface::objects {

// The editor of one account, a user or a role: its general page (which names it), the roles it
// holds, its default roles, its members, its server privileges and its privileges on databases,
// tables, columns and routines. Append and Delete act on the object privilege page.
class AccountView : public ObjectEditor {
public:
  // Runs the page's "object-privilege-page.<action>" ("append", "delete") on the page shown.
  void activate_on_page(const std::string& action);
  // A page whose lists did not load saves nothing; once the rest is saved, a message names it.
  void save_async(vossa::foundation::AsyncCallback<void> callback) override;
  // The titles of the pages shown whose lists did not load.
  std::vector<std::string> unloaded_pages();

protected:
  AccountView(const Glib::RefPtr<Gtk::Builder>& builder, bool user);

  void build_pages(const std::string& provider) override;
  std::string load_error_format() const override;
  std::optional<NamePrompt> name_prompt() const override { return std::nullopt; }
  void current_page_changed() override;

private:
  void add_titled(PageMaker make, const std::string& icon, const std::string& title);

  bool m_user;
  std::vector<std::string> m_titles;
  Gtk::Button& m_button_append;
  Gtk::Button& m_button_delete;
};

class UserView : public AccountView {
public:
  UserView();

protected:
  MetaObjectPtr create_meta() const override;
  std::string save_error_format() const override;
};

class RoleView : public AccountView {
public:
  RoleView();

protected:
  MetaObjectPtr create_meta() const override;
  std::string save_error_format() const override;
};

}  // namespace orvandel::interface::objects
