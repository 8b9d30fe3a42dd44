#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <giomm/cancellable.h>
#include <gtkmm/widget.h>

#include "interface/contracts/itree_model_actions.hpp"
#include "interface/contracts/itree_model_proxy.hpp"

namespace Gtk {
class ColumnView;
class ListItem;
class ScrolledWindow;
class SingleSelection;
class TreeListModel;
}  // namespace Gtk

namespace orvandel::interface::contracts {

// Lists the databases of a connection (or the schemas of one database) as a lazily expanded tree
// with a check box on every object; a database or schema shows "Tables" and "Views" with their
// objects, tables are leaves. Check states live on the meta objects. Names and children are read on
// the connection's worker; a node that is loading shows a "Loading..." row.
class ObjectPicker : public Gtk::Widget, public ITreeModelProxy, public ITreeModelActions {
public:
  ObjectPicker();
  ~ObjectPicker() override;

  // Shows the databases of `connection` (empty `database`) or the schemas of `database`; again
  // replaces the tree. The names arrive later; signal_loaded() tells when.
  void initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection,
                  const std::string& database);
  // The checked objects among the rows shown, in display order: MetaItems, or with `as_names`
  // Gtk::StringObjects of their full names.
  Objects selected_objects(bool as_names);
  // Every ticked object read so far, also those inside groups folded again, in tree order.
  std::vector<std::shared_ptr<orvandel::model::meta::MetaObject>> ticked_objects();
  // The same, each with the table it belongs to (a column's; the object itself otherwise).
  using Ticked =
      std::pair<std::shared_ptr<orvandel::model::meta::MetaObject>, std::shared_ptr<orvandel::model::meta::MetaObject>>;
  std::vector<Ticked> ticked_objects_with_parents();
  // Whether a database also shows its routines (and, by provider, events).
  void set_has_additional(bool additional) { m_has_additional = additional; }
  // Whether a table opens to its columns.
  void set_has_column(bool column) { m_has_column = column; }

  // Emitted when the root names have arrived (or failed).
  sigc::signal<void()>& signal_loaded() { return m_signal_loaded; }

  Glib::RefPtr<Gtk::TreeListModel> get_tree_model() const { return m_tree; }
  Gtk::ColumnView& get_view() { return *m_view; }

  bool get_has_additional() const override { return m_has_additional; }
  bool get_has_classifier() const override { return true; }
  bool get_has_column() const override { return m_has_column; }
  bool get_is_repository() const override { return false; }
  std::shared_ptr<vossa::contracts::database::IConnection> get_connection() const override { return m_connection; }
  Glib::RefPtr<Gio::Cancellable> get_load_cancellable() const override { return m_cancellable; }
  Gtk::Widget* get_error_parent() override { return this; }

private:
  void on_setup(const Glib::RefPtr<Gtk::ListItem>& item);
  void on_bind(const Glib::RefPtr<Gtk::ListItem>& item);
  void set_roots(const Items& roots);

  Gtk::ScrolledWindow* m_root = nullptr;
  Gtk::ColumnView* m_view = nullptr;
  Glib::RefPtr<Gtk::SingleSelection> m_model_objects;
  Glib::RefPtr<Gtk::TreeListModel> m_tree;
  Items m_roots;
  bool m_has_additional = false;
  bool m_has_column = false;
  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
  sigc::signal<void()> m_signal_loaded;
};

}  // namespace orvandel::interface::contracts
