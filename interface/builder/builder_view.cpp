/*
 * Assembles a SELECT statement from clause pages and shows it again after each change. A page's
 * changed signal leads to expr_changed_handler, which gathers the clause expressions and writes
 * the result to the statement pane. Switching pages reloads the candidates of the page entered,
 * with columns looked up through the entities the FROM page holds at that moment. Both handlers do
 * nothing until initialize has set the connection.
 */
#include "interface/builder/builder_view.hpp"

#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>

#include "interface/builder/builder_actions.hpp"
#include "interface/builder/clause_text.hpp"
#include "interface/builder/from_view.hpp"
#include "interface/builder/group_view.hpp"
#include "interface/builder/limit_view.hpp"
#include "interface/builder/order_view.hpp"
#include "interface/builder/select_view.hpp"
#include "interface/builder/where_view.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/user_setting.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::builder {

namespace {

// Puts a new view into the box called id. view_of later looks for the first child of a notebook
// page, so that box has to be the page itself, with nothing ahead of the view.
template <class T> T* add_page(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  auto* view = Gtk::make_managed<T>();
  helpers::get_widget<Gtk::Box>(builder, id).append(*view);
  return view;
}

}  // namespace

BuilderView::BuilderView() : BuilderView(helpers::create_builder("/app/gtk/Builder/builder.ui")) {}

BuilderView::BuilderView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelBuilderView"),
      Gtk::Box(Gtk::Orientation::VERTICAL),
      m_paned(helpers::get_widget<Gtk::Paned>(builder, "paned")),
      m_book(helpers::get_widget<Gtk::Notebook>(builder, "book")) {
  // The builder is released once construction ends; becoming a child here is what keeps the paned
  // alive after that.
  append(m_paned);
  m_from = add_page<FromView>(builder, "page_from");
  m_select = add_page<SelectView>(builder, "page_select");
  m_where = add_page<WhereView>(builder, "page_where");
  m_group = add_page<GroupView>(builder, "page_group");
  m_having = add_page<HavingView>(builder, "page_having");
  m_order = add_page<OrderView>(builder, "page_order");
  m_limit = add_page<LimitView>(builder, "page_limit");
  for (ExpressionView* view :
       std::initializer_list<ExpressionView*>{m_from, m_select, m_where, m_group, m_having, m_order, m_limit})
    view->signal_changed().connect([this](ExpressionView&) { expr_changed_handler(); });
  m_statement = Gtk::make_managed<editor::CodeView>();
  m_statement->set_hexpand(true);
  m_statement->set_vexpand(true);
  helpers::get_widget<Gtk::Box>(builder, "statement_box").append(*m_statement);
  m_switch_page = m_book.signal_switch_page().connect(sigc::mem_fun(*this, &BuilderView::switch_page_handler));
  // The notebook switches pages while it takes them down, when the views may be gone already.
  m_from->signal_destroy().connect([this] { m_switch_page.disconnect(); });
  // BuilderActions only stores the reference now and asks for the active view when an action runs,
  // so it can be given a builder still under construction.
  m_actions = std::make_unique<BuilderActions>(*this);
  insert_action_group("builder", m_actions->get_group());
}

BuilderView::~BuilderView() { m_switch_page.disconnect(); }

void BuilderView::initialize(const Connection& connection) {
  g_return_if_fail(connection != nullptr);
  m_connection = connection;
  for (int page = 0; page < m_book.get_n_pages(); ++page)
    if (auto* view = view_of(page)) view->initialize(connection, view == m_from);
  // Without a setting service the statement pane is left uninitialized, while the pages are
  // already bound to the connection.
  if (auto setting = helpers::ServiceHelper::setting())
    m_statement->initialize(setting, connection->get_server(), true);
}

void BuilderView::set_database(const std::string& database) {
  for (int page = 0; page < m_book.get_n_pages(); ++page)
    if (auto* view = view_of(page)) view->get_candidates().set_database(database);
}

// Gives null for a page past the end or one whose first child is not a clause view. GTK takes a
// negative number as the last page.
ExpressionView* BuilderView::view_of(int page) {
  auto* box = m_book.get_nth_page(page);
  return box ? dynamic_cast<ExpressionView*>(box->get_first_child()) : nullptr;
}

ExpressionView* BuilderView::get_active() { return view_of(m_book.get_current_page()); }

std::string BuilderView::build_statements() {
  ClauseText::Clauses clauses;
  clauses.select = m_select->expression();
  clauses.from = m_from->expression();
  // From here on, a page that is not dirty leaves its clause at the default value, whatever its
  // expression would return.
  if (m_where->get_dirty()) clauses.where = m_where->expression();
  if (m_group->get_dirty()) clauses.group = m_group->expression();
  if (m_having->get_dirty()) clauses.having = m_having->expression();
  if (m_order->get_dirty()) clauses.order = m_order->expression();
  if (m_limit->get_dirty()) clauses.limit = m_limit->expression();
  return ClauseText::statement(clauses);
}

void BuilderView::expr_changed_handler() {
  if (m_connection) m_statement->set_text(build_statements());
}

void BuilderView::switch_page_handler(Gtk::Widget*, guint page_number) {
  auto* view = view_of(static_cast<int>(page_number));
  if (!view || !m_connection) return;
  // FROM chooses among entities, the other pages among the columns of those entities. The mapping
  // is fetched at each switch so that edits to FROM show up, and SELECT alone asks for the entry
  // that stands for all columns.
  if (view == m_from) view->get_candidates().load_entities();
  else view->get_candidates().load_columns_with_alias(m_from->get_entity_mapping(), view == m_select);
}

}  // namespace orvandel::interface::builder
