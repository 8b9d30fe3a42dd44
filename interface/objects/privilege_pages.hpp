#pragma once

#include <map>
#include <string>
#include <vector>

#include <giomm/liststore.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/stringlist.h>

#include "interface/objects/work_page.hpp"

namespace Gtk {
class ColumnView;
class MultiSelection;
}  // namespace Gtk

namespace orvandel::interface::objects {

// One privilege and its state letter ("", "G", "W", "D").
class PrivilegeRow : public Glib::Object {
public:
  static Glib::RefPtr<PrivilegeRow> create(const std::string& name);
  std::string name;
  std::string letter;

protected:
  PrivilegeRow();
};

// A list of privileges, each with a state chosen from a drop-down (nothing, "Grant", "Grant with
// option" and, with deny, "Deny"). Its "privilege-list" actions (grant, admin, deny, revoke) set
// the selected rows ("selection", from the context menu) or every row ("column", from the header
// menu of the state column). The privilege dialog and the server privilege page show it.
class PrivilegeStateList : public Gtk::Box {
public:
  explicit PrivilegeStateList(bool with_deny);

  void set_privileges(const std::vector<std::string>& names);
  // "NAME=LETTER" items of the rows with a state, names upper-cased, in row order.
  std::string get_text() const;
  // Shows the states a text holds; rows it does not name are cleared.
  void set_text(const std::string& text);
  // Sets the rows (the selected ones, or all) to a state letter.
  void set_state(const std::string& letter, bool selected_only);
  const Glib::RefPtr<Gio::ListStore<PrivilegeRow>>& get_store() const { return m_store; }
  const Glib::RefPtr<Gtk::MultiSelection>& get_selection() const { return m_selection; }
  sigc::signal<void()>& signal_changed() { return m_signal_changed; }

private:
  void redraw();

  bool m_with_deny;
  Glib::RefPtr<Gio::ListStore<PrivilegeRow>> m_store = Gio::ListStore<PrivilegeRow>::create();
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  Glib::RefPtr<Gtk::StringList> m_choices;
  Gtk::ColumnView* m_view;
  bool m_showing = false;
  sigc::signal<void()> m_signal_changed;
};

// The account's server-wide privileges under one key of its privilege map ("SERVER"). Saving with
// every state cleared writes the empty list, so that the privileges held are revoked.
class StandardPrivilegePage : public WorkPage {
public:
  StandardPrivilegePage(const std::string& key, bool with_deny);

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;
  PrivilegeStateList& get_list() { return m_list; }

private:
  std::string m_key;
  PrivilegeStateList m_list;
};

// One object of the simple privilege grid: its key parts and one switch per privilege column.
class ObjectPrivilegeRow : public Glib::Object {
public:
  static Glib::RefPtr<ObjectPrivilegeRow> create(const std::string& type, const std::string& database,
                                                 const std::string& name, std::size_t columns);
  std::string type;
  std::string database;
  std::string name;
  std::vector<bool> on;

protected:
  ObjectPrivilegeRow();
};

// The account's privileges on databases, tables, columns and routines: one row per object, one
// switch per privilege. A switch whose privilege the object's kind cannot take is insensitive and
// never set. Rows come from the privilege dialog ("object-privilege-page.append") and go by
// selection ("object-privilege-page.delete"); "grant" and "revoke" set the selected rows
// ("selection") or one privilege of every row (the index of the column whose header menu was used).
class ObjectPrivilegeSimple : public WorkPage {
public:
  ObjectPrivilegeSimple();

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

  // Adds one row per object key ("TABLE:shop.orders") of a dialog's answer, switched on as its
  // state list grants.
  void add_objects(const std::map<std::string, std::string>& objects);
  void delete_selected();
  void set_column(int column, bool on);
  void set_selected(bool on);
  const std::vector<std::string>& get_privileges() const { return m_privileges; }
  const Glib::RefPtr<Gio::ListStore<ObjectPrivilegeRow>>& get_store() const { return m_store; }
  const Glib::RefPtr<Gtk::MultiSelection>& get_selection() const { return m_selection; }
  // Whether an object of `type` can take the privilege of `column`.
  bool applies(const std::string& type, std::size_t column) const;

private:
  void build_columns();
  void redraw();

  std::vector<std::string> m_privileges;
  std::map<std::string, std::string> m_matrix;
  std::vector<std::string> m_loaded_keys;
  Glib::RefPtr<Gio::ListStore<ObjectPrivilegeRow>> m_store = Gio::ListStore<ObjectPrivilegeRow>::create();
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions = Gio::SimpleActionGroup::create();
  Gtk::ColumnView* m_view;
  bool m_showing = false;
};

// A list of accounts, each a switch row and, with an option, a check box ("With admin"), stored
// under one key of the attribute map: "name=true,other=false" with the option, "name,other"
// without. The edited account itself is never offered.
class SwitchTemplatePage : public WorkPage {
public:
  SwitchTemplatePage(const std::string& key, const std::string& icon, const std::string& exclude, bool with_option,
                     const std::string& option_label);

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

  struct Row {
    std::string name;
    // The name as the stored list spells it, which a save writes back.
    std::string stored;
    GtkWidget* row;
    GtkWidget* toggle;
    GtkWidget* check = nullptr;
  };
  const std::vector<Row>& get_rows() const { return m_rows; }
  void set_active(const std::string& name, bool on, bool option);

private:
  void build_rows(const std::vector<std::string>& names);

  std::string m_key;
  std::string m_icon;
  std::string m_exclude;
  bool m_with_option;
  std::string m_option_label;
  struct _AdwPreferencesGroup* m_group;
  std::vector<Row> m_rows;
  bool m_showing = false;
};

}  // namespace orvandel::interface::objects
