#pragma once

#include <memory>
#include <string>
#include <vector>

#include <giomm/menumodel.h>
#include <gtkmm/box.h>
#include <sigc++/signal.h>

#include "interface/builder/candidates.hpp"
#include "interface/builder/ioperations.hpp"
#include "interface/builder/row_data.hpp"

namespace Gtk {
class Entry;
class ListBox;
class ListBoxRow;
class MenuButton;
class PopoverMenu;
}  // namespace Gtk

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::builder {

// The base of the query builder's clause views: a list of rows, each a strip of small buttons that
// hold what the user picked (names, operators, values, aliases), with bracket rows that group other
// rows and connectors between conditions. The view keeps its state in its row widgets (RowData)
// and never parses SQL: `expression` walks the rows and writes the clause. Every edit marks the
// view dirty and emits "changed".
//
// Row layout: a row's child is its line box; its start margin is 30 per enclosing bracket pair. The
// action box ("+" and "()") sits in the last row of a level. The row a right click, "+" or "()" was
// used on is the current row, on which the row operations act; when the current row is selected,
// they act on the block of selected rows.
class ExpressionView : public Gtk::Box, public IOperations {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  // Start margin per bracket level.
  static constexpr int INDENT = 30;

  // A view of the base kind: conditions of a name, an operator and a value.
  ExpressionView();
  ~ExpressionView() override;

  // Keeps the connection and gives it to the picker; `is_from`: the view is the FROM clause.
  virtual void initialize(const Connection& connection, bool is_from);
  // The clause text.
  virtual std::string expression();

  // Inserts a row holding a new action box at `index` (-1 appends).
  virtual void create_empty_row(int index, int margin);
  // A new action box; null for a view without one.
  virtual Gtk::Widget* build_action_box();
  virtual void build_expression_widgets(Gtk::Box& line, const Pick& pick);
  // Adds the connector after the row of `line`; true when it took a row of its own after that row.
  virtual bool build_join_widgets(Gtk::Box& line);
  virtual void show_context_menu(double x, double y);
  virtual void expression_popup_create_handler(Gtk::Widget& sender);
  // Opens the picker on `sender` for new rows at the current row.
  virtual void prepare_insert(Gtk::Widget& sender);
  virtual void name_popup_create_handler(Gtk::Widget& sender);
  virtual void value_popup_create_handler(Gtk::Widget& sender);
  virtual void value_completed_handler(Gtk::Widget* widget);
  // A hook before the row repair; nothing in every view.
  virtual void delete_useless_rows() {}
  // Puts an empty row between two adjacent bracket rows and keeps one action box in the list.
  virtual void update_action_rows();

  void make_dirty();
  bool get_dirty() const { return m_dirty; }
  Candidates& get_candidates() { return *m_candidates; }
  const Candidates& get_candidates() const { return *m_candidates; }
  Gtk::ListBox& get_listbox() { return *m_listbox; }
  Gtk::PopoverMenu& get_context_menu() { return *m_context_menu; }

  // Puts a pick into the current row, or a new row after it.
  void insert_expression(const Pick& pick);
  // Applies what the picker chose to `widget`; with none, inserts it as new rows.
  void assign_or_insert_expression(Gtk::Widget* widget);
  // Bracket rows "(" and ")" with an empty row between, after the row at `index`.
  void create_bracket_rows(int index, int margin, Gtk::Widget* action_box);
  void insert_bracket();
  void action_insert_bracket_clicked(Gtk::Widget& button);
  void group_rows();
  void ungroup_rows();
  void move_rows_up();
  void move_rows_down();
  void remove_rows();
  void remove_rows_all();
  void toggle_distinct();
  bool get_distinct() const { return m_distinct; }
  // Prepares the picker for `widget` (none: a new row) on `page` ("customize" or "" for the list).
  void update_candidates(Gtk::Widget& sender, Gtk::Widget* widget, const std::string& page, bool aggregate);
  // A menu of a builder resource; null (with a warning) when it cannot be loaded.
  static Glib::RefPtr<Gio::MenuModel> create_context_menu(const std::string& path, const std::string& name);
  // Opens the picker at the current row for new rows (the "Insert" command).
  void insert_general();
  // Opens the picker on its "customize" page for the text of `entry`, for an entry's icon; what the
  // user types there becomes the entry's text.
  void entry_icon_press_handler(Gtk::Entry& entry);

  // The rows, in list order.
  std::vector<Gtk::ListBoxRow*> rows() const;
  Gtk::ListBoxRow* get_current_row() const;
  void set_current_row(Gtk::ListBoxRow* row);
  // The operator, join or method button whose menu was opened last.
  Gtk::Widget* get_target_button() const { return m_target.get(); }

  sigc::signal<void(ExpressionView&)>& signal_changed() { return m_signal_changed; }

protected:
  // Subclasses build their rows themselves, once their own virtual functions are in place.
  struct NoRows {};
  explicit ExpressionView(NoRows);

  // Moves the picker onto `sender`, titles its pages and prepares it.
  void open_picker(Gtk::Widget& sender, Gtk::Widget* widget, const std::string& page, bool aggregate,
                   const std::string& candidate_title);
  // Pops the view's context menu `name` up at (x, y).
  void popup_context_menu(const char* name, double x, double y);
  // A menu button of a row whose popup runs `handler` with the button.
  Gtk::MenuButton* popup_button(const std::string& label, void (ExpressionView::*handler)(Gtk::Widget&));
  // A menu button that opens `menu` and becomes the target of the menu's action.
  Gtk::MenuButton* menu_target_button(const std::string& label, const Glib::RefPtr<Gio::MenuModel>& menu);
  // The "AND" connector that a click turns into "OR" and back.
  Gtk::Button* make_connector();
  Gtk::Button* make_bracket(const char* text);
  // The "+" button alone, the action box of views without brackets.
  Gtk::Widget* build_add_box();
  // A name button holding `pick` and an alias button (FROM and SELECT rows).
  void append_name_and_alias(Gtk::Box& line, const Pick& pick);
  // The closing steps of a move or removal: the hook, the repair, the change.
  void after_restructure();
  // Whether a typed text of this role goes into the statement as SQL.
  virtual bool shows_typed_sql(const std::string& role) const;
  // Whether a typed name button that holds more than a name (an expression, an entity with its
  // alias) goes in as SQL; a plain name is quoted.
  virtual bool typed_names_are_sql() const { return false; }
  // The names a picker offers here come with the aggregate chooser.
  virtual bool aggregate_names() const { return false; }
  // The row widget's row (its line box's parent), or null.
  static Gtk::ListBoxRow* row_of(Gtk::Widget& widget);
  // A name typed by the user, quoted as an identifier.
  std::string quote_name(const std::string& name) const;

  Connection m_connection;
  Glib::RefPtr<Gio::MenuModel> m_operation_menu;
  std::string m_title_values;
  std::string m_title_columns;
  std::string m_title_entities;
  std::string m_title_expression;

private:
  void construct();
  bool current_in_list() const;
  void block(int& min, int& max) const;
  // Takes `row` out and puts it back at `position` of the list as it is then.
  void move_row(Gtk::ListBoxRow& row, int position);
  Gtk::ListBoxRow* new_row(int margin, Gtk::Box& line) const;
  Gtk::ListBoxRow* bracket_row(const char* text, int margin) const;
  void attach_picker(Gtk::Widget& host);
  void detach_picker();
  void refresh_marks();
  bool listbox_expression_keypress_handler(guint keyval);
  void listbox_expression_clicked_handler(int n_press, double x, double y);

  Gtk::ListBox* m_listbox = nullptr;
  Gtk::PopoverMenu* m_context_menu = nullptr;
  std::unique_ptr<Candidates> m_candidates;
  Glib::RefPtr<Gio::MenuModel> m_context_model;
  WidgetRef m_current_row;
  WidgetRef m_target;
  bool m_dirty = false;
  bool m_distinct = false;
  sigc::signal<void(ExpressionView&)> m_signal_changed;
};

}  // namespace orvandel::interface::builder
