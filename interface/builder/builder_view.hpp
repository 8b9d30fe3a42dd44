#pragma once

#include <memory>
#include <string>

#include <gtkmm/box.h>

namespace Gtk {
class Builder;
class Notebook;
class Paned;
}  // namespace Gtk

namespace orvandel::vossa::contracts::database {
class IConnection;
}
namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::builder {

class BuilderActions;
class ExpressionView;
class FromView;
class GroupView;
class HavingView;
class LimitView;
class OrderView;
class SelectView;
class WhereView;

// The query builder: a notebook of the seven clause views (FROM, SELECT, WHERE, GROUP BY, HAVING,
// ORDER BY, LIMIT) beside a pane that always shows the SELECT statement made from them. It installs
// its commands on itself as the action group "builder"; they act on the page shown.
class BuilderView : public Gtk::Box {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  BuilderView();
  ~BuilderView() override;

  // Binds every page and the statement pane to the connection, for the builder's life.
  void initialize(const Connection& connection);
  // The worksheet's database: listed first and opened, and the database of names without one.
  void set_database(const std::string& database);
  // The statement: SELECT and FROM always, each further clause once its page was edited.
  std::string build_statements();
  // The clause view of the page shown.
  ExpressionView* get_active();

  FromView& get_from() { return *m_from; }
  SelectView& get_select() { return *m_select; }
  WhereView& get_where() { return *m_where; }
  GroupView& get_group() { return *m_group; }
  HavingView& get_having() { return *m_having; }
  OrderView& get_order() { return *m_order; }
  LimitView& get_limit() { return *m_limit; }
  Gtk::Notebook& get_book() { return m_book; }
  Gtk::Paned& get_paned() { return m_paned; }
  editor::CodeView& get_statement() { return *m_statement; }
  BuilderActions& get_actions() { return *m_actions; }

private:
  explicit BuilderView(const Glib::RefPtr<Gtk::Builder>& builder);
  void expr_changed_handler();
  void switch_page_handler(Gtk::Widget* page, guint page_number);
  ExpressionView* view_of(int page);

  Gtk::Paned& m_paned;
  Gtk::Notebook& m_book;
  editor::CodeView* m_statement = nullptr;
  FromView* m_from = nullptr;
  SelectView* m_select = nullptr;
  WhereView* m_where = nullptr;
  HavingView* m_having = nullptr;
  GroupView* m_group = nullptr;
  OrderView* m_order = nullptr;
  LimitView* m_limit = nullptr;
  std::unique_ptr<BuilderActions> m_actions;
  Connection m_connection;
  sigc::connection m_switch_page;
};

}  // namespace orvandel::interface::builder
