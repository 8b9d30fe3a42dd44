#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gdkmm/enums.h>
#include <giomm/cancellable.h>
#include <gtkmm/popover.h>
#include <sigc++/signal.h>

#include "interface/builder/entity_source.hpp"
#include "interface/builder/row_data.hpp"

namespace Gtk {
class Builder;
class Box;
class ColumnView;
class ColumnViewColumn;
class DropDown;
class MultiSelection;
class Stack;
class StringList;
class TextView;
class TreeListModel;
}  // namespace Gtk

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::model::meta {
class MetaObject;
class MetaSchema;
}  // namespace orvandel::model::meta

namespace orvandel::interface::builder {

// The popover a clause row opens on one of its buttons to choose what goes there: the schemas of
// the connection's initial database with their tables and views (FROM), the columns of the FROM
// entities (the other clauses), or the values of one column; or, on its "customize" page, a text
// the user types. An aggregate chooser wraps chosen columns in SUM, MAX, MIN, AVG or COUNT.
//
// Use: initialize once; a loader each time the clause is shown; for each use reset, start, pop it
// up at the target; when it closes having something chosen or typed it emits "completed" with the
// target, and the owner reads get_picks (names, quoted for SQL), or get_expression when the user
// typed. Lists are read on the connection's worker; the list shows "Loading..." meanwhile.
class Candidates : public Gtk::Popover {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  Candidates();
  ~Candidates() override;

  // `from`: the picker serves the FROM clause.
  void initialize(const Connection& connection, bool from);
  // The database of the worksheet the builder serves: its schemas come first, opened, and names
  // without a schema are its own. Empty: the profile's initial database.
  void set_database(const std::string& database) { m_database = database; }
  const std::string& get_database() const { return m_database; }
  // The schemas of the database, opened, then every other database of the server, each read when
  // it is opened.
  void load_entities();
  // The entities and, below each, its columns; with `all_columns` first an "All columns(*)" item.
  virtual void load_columns_with_alias(const EntityMapping& entities, bool all_columns);
  // The values of one column, at most `limit`.
  virtual void load_values_with_alias(const std::string& database, const std::string& schema, const std::string& entity,
                                      const std::string& column, std::int32_t limit);

  // Begins a use: the customize text, no aggregate, nothing selected.
  void reset(const std::string& selected_value, const std::string& customized_text);
  // Opens a use for `target` (may be null) on page `page` ("candidate" when empty).
  void start(Gtk::Widget* target, const std::string& page, bool show_aggregate);
  // The text chosen or typed: the typed text without line breaks, the chosen items joined by ","
  // (each as "AGG(item)" with an aggregate), or "Unknown" when nothing is chosen.
  //
  // A plain click on an item that has no items below it picks it and closes the picker, as Enter
  // or a double click on any item does; Ctrl and Shift clicks select several.
  std::string get_expression() const;
  // What was chosen, in list order; empty when the customize page is shown or nothing is chosen.
  std::vector<Pick> get_picks() const;
  bool is_customize() const;
  // Shows the customize page with the chosen names as SQL, one a line, for the user to edit (a
  // middle click on the list).
  void send_to_customize();
  // Retitles a page; for "candidate" also the column ("Name" when `column_title` is empty).
  void update_page_title(const std::string& page, const std::string& title, const std::string& column_title);

  Gtk::Widget* get_target() const { return m_target.get(); }
  bool get_from() const { return m_from; }
  bool is_loading() const { return m_loading; }
  Gtk::MultiSelection& get_selection() { return *m_selection; }
  Gtk::Stack& get_stack() { return m_stack; }
  Gtk::TextView& get_customize() { return m_customize; }
  Gtk::DropDown& get_combo_aggregate() { return m_combo_aggregate; }
  // The text of each list row as shown, in list order (for tests and the accessible name).
  std::vector<std::string> get_row_texts() const;

  sigc::signal<void(Gtk::Widget*)>& signal_completed() { return m_signal_completed; }

private:
  enum class ListKind { ENTITIES, COLUMNS, VALUES };

  explicit Candidates(const Glib::RefPtr<Gtk::Builder>& builder);
  void set_root(const Glib::RefPtr<Gio::ListModel>& root, ListKind kind);
  void show_loading();
  unsigned begin_load();
  void show_error(const std::string& text);
  Glib::RefPtr<Gio::ListModel> create_child_model(const Glib::RefPtr<Glib::ObjectBase>& item);
  std::string aggregate() const;
  std::string row_text(guint position) const;
  void candidates_clicked_handler(int button, Gdk::ModifierType state);
  void selection_changed_handler();
  void activate_handler(guint position);
  bool is_leaf(guint position) const;
  // Reads an unread schema of another database on the worker into its child list.
  void fill_later(const std::shared_ptr<orvandel::model::meta::MetaSchema>& schema,
                  const Glib::RefPtr<Gio::ListModel>& store);
  bool key_pressed_handler(guint keyval);
  void popover_closed_handler();

  Gtk::Stack& m_stack;
  Gtk::ColumnView& m_view_candidates;
  Gtk::TextView& m_customize;
  Gtk::Box& m_additional;
  Gtk::DropDown& m_combo_aggregate;
  Glib::RefPtr<Gtk::StringList> m_list_aggregates;
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  Glib::RefPtr<Gtk::ColumnViewColumn> m_column_value;

  bool m_from = false;
  bool m_customize_changed = false;
  ListKind m_kind = ListKind::ENTITIES;
  Glib::RefPtr<Gtk::TreeListModel> m_tree;
  Connection m_connection;
  std::string m_database;
  // The child lists of schemas still to be read, by schema, for the list shown.
  std::map<const orvandel::model::meta::MetaObject*, Glib::RefPtr<Gio::ListModel>> m_pending;
  bool m_click_picks = false;
  WidgetRef m_target;
  bool m_loading = false;
  unsigned m_generation = 0;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
  sigc::signal<void(Gtk::Widget*)> m_signal_completed;
};

}  // namespace orvandel::interface::builder
