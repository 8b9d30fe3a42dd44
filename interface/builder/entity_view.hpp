#pragma once

#include <memory>
#include <string>

#include <giomm/cancellable.h>
#include <gtkmm/box.h>

namespace Gtk {
class Builder;
class ColumnView;
class MultiSelection;
class TreeListModel;
}  // namespace Gtk

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::builder {

// The schemas of a connection's initial database with their tables and views, from which the user
// drags qualified names (quoted, "`schema`.`table`", several joined by ",").
class EntityView : public Gtk::Box {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  EntityView();
  ~EntityView() override;

  // Reads the tree anew from the server (on the connection's worker).
  void initialize(const Connection& connection);
  // The text a drag of the selection carries; empty when nothing but schemas is selected.
  std::string drag_text() const;

  bool is_loading() const { return m_loading; }
  Gtk::ColumnView& get_entities() { return m_entities; }
  Gtk::MultiSelection& get_selection() { return *m_selection; }

private:
  explicit EntityView(const Glib::RefPtr<Gtk::Builder>& builder);
  void show_error(const std::string& text);

  Gtk::ColumnView& m_entities;
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  Connection m_connection;
  Glib::RefPtr<Gtk::TreeListModel> m_tree;
  bool m_loading = false;
  unsigned m_generation = 0;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
};

}  // namespace orvandel::interface::builder
