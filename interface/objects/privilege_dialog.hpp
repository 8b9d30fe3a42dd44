#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/liststore.h>
#include <sigc++/signal.h>

#include "interface/helpers/foreign_widget.hpp"

namespace Gtk {
class ColumnView;
class TreeListModel;
}  // namespace Gtk

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::objects {

class PrivilegeStateList;

// One node of the privilege dialog's object tree: a database, a group of one kind inside it
// ("Tables", "Functions", "Procedures"; never ticked), or an object.
class PrivilegeObjectItem : public Glib::Object {
public:
  static Glib::RefPtr<PrivilegeObjectItem> create(const std::string& type, const std::string& database,
                                                  const std::string& name, bool group);
  std::string type;  // DATABASE, TABLE, FUNCTION, PROCEDURE; the kind of a group's objects
  std::string database;
  std::string name;
  bool group = false;
  bool ticked = false;
  Glib::RefPtr<Gio::ListStore<PrivilegeObjectItem>> children;
  // The object key the account editors store: "TABLE:shop.orders", "DATABASE:shop.*".
  std::string key() const;

protected:
  PrivilegeObjectItem();
};

// "Add privileges": the server's databases as a tree with a check box per database and object, and
// the privileges with a state each. "Save" answers with every ticked object, also those inside
// groups folded again, each with the one state list chosen.
class PrivilegeDialog : public helpers::AdwWindowBase {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  PrivilegeDialog(const std::vector<std::string>& privileges, bool with_deny);
  ~PrivilegeDialog() override;

  // Lists the server's databases (read on the connection's worker).
  void initialize(const Connection& connection);
  // Object key to "NAME=LETTER,..." (the empty text with no state chosen).
  std::map<std::string, std::string> selected_objects() const;

  sigc::signal<void()>& signal_response() { return m_signal_response; }
  PrivilegeStateList& get_rights() { return *m_rights; }
  const Glib::RefPtr<Gio::ListStore<PrivilegeObjectItem>>& get_roots() const { return m_roots; }
  // Shows an item's children, read when first asked for; `done` runs once they are there.
  void expand(const Glib::RefPtr<PrivilegeObjectItem>& item, std::function<void()> done = {});

private:
  Glib::RefPtr<Gio::ListModel> children_of(const Glib::RefPtr<Glib::ObjectBase>& item);

  std::weak_ptr<vossa::contracts::database::IConnection> m_connection;
  PrivilegeStateList* m_rights;
  Gtk::ColumnView* m_objects;
  Glib::RefPtr<Gio::ListStore<PrivilegeObjectItem>> m_roots = Gio::ListStore<PrivilegeObjectItem>::create();
  Glib::RefPtr<Gtk::TreeListModel> m_tree;
  // Every item made, folded or not: ticks are read from here.
  std::vector<Glib::RefPtr<PrivilegeObjectItem>> m_items;
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  sigc::signal<void()> m_signal_response;
};

}  // namespace orvandel::interface::objects
