#pragma once

#include <string>
#include <vector>

#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>

#include "interface/objects/pages/work_page.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;
typedef struct _GtkSpinButton GtkSpinButton;

namespace orvandel::interface::objects::mysql {

// The account name as user (or role) and host, each edited on its own and stored "user@host"; a
// name holding "@" itself ("a@b.com@%") splits at the last one. The "<group>.pattern" action puts
// a common host pattern in ("%" without one). No unsaved change while the user name is blank.
class AccountGeneralMySQL : public WorkPage {
public:
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;
  bool get_dirty() const override;

  std::string get_user() const;
  std::string get_host() const;
  void set_host(const std::string& host);

protected:
  AccountGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& group);
  // Handlers that showing a loaded value must not fire.
  void watch(GtkWidget* widget, const char* property);
  void block(bool blocked);

  AdwEntryRow* m_user;
  AdwEntryRow* m_host;
  // A role's page: a role left without a host is named by itself.
  bool m_role = false;

private:
  std::vector<sigc::connection> m_handlers;
  bool m_bare = false;
};

class RoleGeneralMySQL : public AccountGeneralMySQL {
public:
  RoleGeneralMySQL();
};

// The user's name and host, authentication plugin, password (with a generator and a
// confirmation), expiry policy, resource limits and TLS requirement.
class UserGeneralMySQL : public AccountGeneralMySQL {
public:
  UserGeneralMySQL();

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

  // Puts a new random password of `length` characters into both password rows.
  void generate_password(int length);
  std::string get_password() const;
  void set_password(const std::string& password, const std::string& confirmation);
  bool passwords_match() const;
  void select_policy(const std::string& value);
  void select_ssl(const std::string& value);
  void set_limit(const std::string& key, double value);

private:
  explicit UserGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder);
  void update_visibility();
  void compare_passwords();

  AdwComboRow* m_plugin;
  GtkWidget* m_password;
  GtkWidget* m_password2;
  AdwComboRow* m_policy;
  GtkWidget* m_interval_row;
  GtkSpinButton* m_interval;
  std::vector<std::pair<const char*, GtkSpinButton*>> m_limits;
  AdwComboRow* m_ssl;
  std::vector<std::pair<const char*, AdwEntryRow*>> m_x509;
  Glib::RefPtr<Gtk::StringList> m_plugins = Gtk::StringList::create({});
  std::string m_plugin_kept;
};

}  // namespace orvandel::interface::objects::mysql
