#pragma once

#include <map>
#include <string>
#include <vector>

#include <giomm/liststore.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/stringlist.h>

#include "interface/objects/pages/work_page.hpp"
#include "vossa/supports/database/privilege_key.hpp"

namespace Gtk {
class ColumnView;
class ListItem;
class MultiSelection;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaObject;
}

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

// A page of the account editors that edits lists it reads from the server. When they could not be
// read it saves nothing, so that what it could not show is left as it is.
class AccountListPage : public WorkPage {
public:
  bool get_load_failed() const { return m_load_failed; }

protected:
  bool m_load_failed = false;
};

// The account's server-wide privileges under one key of its privilege map ("SERVER"). Saving with
// every state cleared writes the empty list, so that the privileges held are revoked; a page whose
// privilege list did not load writes nothing.
class StandardPrivilegePage : public AccountListPage {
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

// One object of a privilege grid: its key parts and one state letter per privilege column ("",
// "G", "W", "D"; the switch grid knows only "" and "G").
class ObjectPrivilegeRow : public Glib::Object {
public:
  static Glib::RefPtr<ObjectPrivilegeRow> create(const vossa::supports::database::PrivilegeKey& key,
                                                 std::size_t columns);
  std::string type;
  std::string database;
  std::string name;
  std::string column;  // a column's rows only
  std::vector<std::string> states;
  bool on(std::size_t index) const { return states[index] == "G" || states[index] == "W"; }
  std::string key() const;
  // The name shown: the object's, "table.column" for a column.
  std::string shown_name() const;

protected:
  ObjectPrivilegeRow();
};

// The account's privileges on databases, tables, columns and routines: one row per object, one
// cell per privilege. A cell whose privilege the object's kind cannot take is insensitive and never
// set. Rows come from the privilege dialog ("object-privilege-page.append") or, with no privilege
// yet, from "Select object" ("object-privilege-page.select"), and go by selection
// ("object-privilege-page.delete"); the state actions set the selected rows ("selection") or one
// privilege of every row (the index of the column whose header menu was used). In schema mode the
// second column holds schemas and the dialogs list the schemas of the profile's database. A grid
// whose privilege lists did not load writes nothing.
class ObjectPrivilegeGrid : public AccountListPage {
public:
  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

  // Adds one row per object key ("TABLE:shop.orders") of a dialog's answer, in the states its
  // state list gives.
  void add_objects(const std::map<std::string, std::string>& objects);
  // Adds a row with no state for each object not listed yet; `parents` holds the table of each
  // column (the object itself otherwise).
  void add_picked(const std::vector<std::shared_ptr<orvandel::model::meta::MetaObject>>& objects,
                  const std::vector<std::shared_ptr<orvandel::model::meta::MetaObject>>& parents = {});
  // The object key of a picked object ("TABLE:shop.orders", "DATABASE:shop.*", a column's with its
  // `table`); empty for a kind that takes no privileges.
  static std::string key_of(const orvandel::model::meta::MetaObject& object,
                            const orvandel::model::meta::MetaObject* table = nullptr);
  void delete_selected();
  // Sets one privilege of every row, or every privilege of the selected rows, to a state letter.
  void set_column(int column, const std::string& letter);
  void set_selected(const std::string& letter);
  const std::vector<std::string>& get_privileges() const { return m_privileges; }
  // The column of a privilege name (any letter case), or -1.
  int column_of(const std::string& privilege) const;
  const Glib::RefPtr<Gio::ListStore<ObjectPrivilegeRow>>& get_store() const { return m_store; }
  const Glib::RefPtr<Gtk::MultiSelection>& get_selection() const { return m_selection; }
  Gtk::ColumnView& get_view() { return *m_view; }
  // Whether an object of `type` can take the privilege of `column`.
  bool applies(const std::string& type, std::size_t column) const;
  bool get_schema_mode() const { return m_schema_mode; }

protected:
  // `states`: a drop-down of states per cell (written "SELECT=G"); else a switch (written "SELECT").
  ObjectPrivilegeGrid(bool states, bool with_deny, bool schema_mode);

private:
  void build_columns();
  void redraw();
  Gtk::Widget* make_cell(const Glib::RefPtr<Gtk::ListItem>& item, std::size_t column);
  void bind_cell(const Glib::RefPtr<Gtk::ListItem>& item, std::size_t column);
  void set_cell(const Glib::RefPtr<ObjectPrivilegeRow>& row, std::size_t column, const std::string& letter);

  bool m_states;
  bool m_with_deny;
  bool m_schema_mode;
  std::vector<std::string> m_privileges;
  std::map<std::string, std::string> m_matrix;
  std::vector<std::string> m_loaded_keys;
  Glib::RefPtr<Gio::ListStore<ObjectPrivilegeRow>> m_store = Gio::ListStore<ObjectPrivilegeRow>::create();
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions = Gio::SimpleActionGroup::create();
  Glib::RefPtr<Gtk::StringList> m_choices;
  Gtk::ColumnView* m_view;
  bool m_showing = false;
};

// The grid with one switch per privilege, the grant option one of them: on is granted.
class ObjectPrivilegeSimple : public ObjectPrivilegeGrid {
public:
  explicit ObjectPrivilegeSimple(bool schema_mode = false);
};

// The grid with a state per privilege: granted, granted with the grant option, denied (where the
// server knows denial) or nothing.
class ObjectPrivilegePage : public ObjectPrivilegeGrid {
public:
  explicit ObjectPrivilegePage(bool with_deny, bool schema_mode = false);
};

// A list of names (accounts), each a switch row and, with an option, a check box ("With admin"),
// stored under one key of the attribute map: "name=true,other=false" with the option, "name,other"
// without. The names are the texts of `column` of the rows the query `content` gives, read on the
// connection's worker, or with `column` below 0 the items of `content` itself. Names listed in
// `initials` start switched on; names listed in `excludes` (the edited account) are not offered.
// A page whose names did not load writes nothing.
class SwitchTemplatePage : public AccountListPage {
public:
  SwitchTemplatePage(const std::string& key, const std::string& icon, const std::string& content, int column,
                     const std::string& initials, const std::string& excludes, bool with_option,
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
  // What the page says when it has no names to offer; nothing when empty.
  void set_empty_text(const std::string& text) { m_empty_text = text; }

private:
  void build_rows(const std::vector<std::string>& names);

  std::string m_key;
  std::string m_icon;
  std::string m_content;
  int m_column;
  std::string m_initials;
  std::string m_excludes;
  bool m_with_option;
  std::string m_option_label;
  std::string m_empty_text;
  struct _AdwPreferencesGroup* m_group;
  std::vector<Row> m_rows;
  bool m_showing = false;
};

}  // namespace orvandel::interface::objects
