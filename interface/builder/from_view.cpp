/*
 * Turns the rows of the FROM page into clause text and into a list of the entities they name. The
 * widgets themselves hold the state: buttons carry roles and symbols as object data, and both
 * expression() and get_entity_mapping() walk the rows afresh on each call. The mapping also serves
 * this page, as the source of the columns offered for a join's ON condition. Reading depends on
 * widget order: an alias directly follows its name, and a condition follows its join.
 */
#include "interface/builder/from_view.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/menubutton.h>

#include "interface/builder/clause_text.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::builder {

// The first row is made in this body because a virtual call from the base constructor would not
// reach the overrides of this class yet.
FromView::FromView() : ExpressionView(NoRows{}) {
  m_operation_menu = build_menu_model("builder.apply-join", joins_label(), {JOINS_SYMBOL.begin(), JOINS_SYMBOL.end()});
  create_empty_row(-1, 0);
}

void FromView::build_expression_widgets(Gtk::Box& line, const Pick& pick) { append_name_and_alias(line, pick); }

// Label and symbol are both taken from index 0, so a new join row shows the comma join and also
// writes it. The two must be changed together, since expression() reads the symbol and not the
// label.
bool FromView::build_join_widgets(Gtk::Box& line) {
  auto* join = menu_target_button(joins_label().front(), m_operation_menu);
  RowData::set(*join, RowData::OPERATION, JOINS_SYMBOL.front());
  RowData::set(*join, RowData::IDENTITY, RowData::ROLE_CONNECT);
  auto* condition = RowData::menu_button(_("<Add condition...>"));
  RowData::set(*condition, RowData::IDENTITY, RowData::ROLE_CONDITION);
  condition->set_create_popup_func([this, condition] { condition_popup_create_handler(*condition); });
  auto* join_line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  join_line->append(*join);
  join_line->append(*condition);
  auto* row = row_of(line);
  auto* join_row = Gtk::make_managed<Gtk::ListBoxRow>();
  join_row->set_child(*join_line);
  // Copies the indent of the row it follows, so that a join stays level with its entity; without a
  // row the index -1 appends at the end of the list.
  join_row->set_margin_start(row ? row->get_margin_start() : 0);
  get_listbox().insert(*join_row, row ? row->get_index() + 1 : -1);
  return true;
}

void FromView::show_context_menu(double x, double y) { popup_context_menu("menu_from", x, y); }

// Passes no target widget to the picker, whereas name_popup_create_handler passes the button whose
// name is being changed.
void FromView::prepare_insert(Gtk::Widget& sender) {
  get_candidates().load_entities();
  open_picker(sender, nullptr, "", false, m_title_entities);
}

void FromView::name_popup_create_handler(Gtk::Widget& sender) {
  get_candidates().load_entities();
  open_picker(sender, &sender, "", false, m_title_entities);
}

void FromView::value_popup_create_handler(Gtk::Widget& sender) {
  open_picker(sender, &sender, "customize", false, m_title_entities);
}

void FromView::condition_popup_create_handler(Gtk::Widget& sender) {
  // The mapping is built anew at each opening, so the offered columns follow the entities and
  // aliases that the rows hold at that moment.
  get_candidates().load_columns_with_alias(get_entity_mapping(), false);
  open_picker(sender, &sender, "customize", false, m_title_columns);
}

bool FromView::shows_typed_sql(const std::string& role) const { return role == RowData::ROLE_CONDITION; }

namespace {

// A part of a typed name without its backquotes.
std::string unquoted(const std::string& part) {
  // Text that lacks a backquote at either end is returned unchanged, which lets callers pass
  // quoted and bare parts alike.
  if (part.size() < 2 || part.front() != '`' || part.back() != '`') return part;
  std::string name;
  for (std::size_t i = 1; i + 1 < part.size(); ++i) {
    name += part[i];
    // A doubled backquote stands for one inside a quoted name, so its second half is skipped:
    // "`a``b`" gives "a`b".
    if (part[i] == '`' && part[i + 1] == '`') ++i;
  }
  return name;
}

}  // namespace

// Collects one entry per distinct entity text, splitting each name into schema and table. A picked
// name brings its parts along; a typed one is taken apart here, with its quotes removed.
EntityMapping FromView::get_entity_mapping() const {
  // Unqualified names are the worksheet's database's.
  auto server = m_connection ? m_connection->get_server() : nullptr;
  const std::string& database = get_candidates().get_database();
  // The database chosen in the candidates wins over the server's initial one; with neither, the
  // schema of an unqualified name stays empty.
  const std::string initial = !database.empty() ? database : server ? server->get_initial() : std::string();
  EntityMapping mapping;
  for (auto* row : rows()) {
    auto* line = RowData::line_box(*row);
    if (!line) continue;
    const auto widgets = RowData::children(*line);
    for (std::size_t i = 0; i < widgets.size(); ++i) {
      if (RowData::role(*widgets[i]) != RowData::ROLE_NAME) continue;
      EntityAlias entity;
      entity.text = RowData::label(widgets[i]);
      const auto parts = RowData::parts(*widgets[i]);
      // A typed entity may bring its alias along ("db.t i").
      auto [name, typed_alias] = parts.empty() ? ClauseText::entity_and_alias(entity.text)
                                               : std::pair<std::string, std::string>{entity.text, ""};
      entity.alias = unquoted(typed_alias);
      if (parts.size() == 2) {
        entity.schema = parts[0];
        entity.table = parts[1];
      } else if (const auto dot = name.find('.'); dot != std::string::npos && !name.empty() && name.front() != '`') {
        // Reached only when the name does not begin with a backquote, because a dot inside quotes
        // belongs to the name: "db.t" splits into db and t, while "`a.b`" goes on to the branches
        // below and stays one table.
        entity.schema = unquoted(name.substr(0, dot));
        entity.table = unquoted(name.substr(dot + 1));
      } else if (const auto quoted_dot = name.find("`.`"); quoted_dot != std::string::npos) {
        // The match starts at the closing quote of the schema. For "`db`.`t`" it is found at 3, so
        // the first 4 characters give "`db`" and the text from 5 on gives "`t`".
        entity.schema = unquoted(name.substr(0, quoted_dot + 1));
        entity.table = unquoted(name.substr(quoted_dot + 2));
      } else {
        entity.schema = initial;
        entity.table = unquoted(name);
      }
      if (i + 1 < widgets.size()) {
        const std::string alias = RowData::label(widgets[i + 1]);
        // The alias button overrides an alias typed with the name, but a placeholder or empty
        // button leaves the typed one in place.
        if (!RowData::is_placeholder(alias) && !alias.empty()) entity.alias = alias;
        // Steps over the alias widget, which has just been read.
        ++i;
      }
      auto same = std::find_if(mapping.begin(), mapping.end(),
                               [&](const EntityAlias& known) { return known.text == entity.text; });
      // Entities are compared by their shown text. The later row's alias replaces the earlier one
      // even when it is empty, and the entry keeps its first position.
      if (same != mapping.end()) same->alias = entity.alias;
      else mapping.push_back(entity);
    }
  }
  return mapping;
}

// Translates each row into an item according to the role of its first widget and leaves the
// joining of items to ClauseText::from. Rows without a line box, without widgets or with another
// role add nothing. Without a connection there is no builder to quote names, and the result is
// empty.
std::string FromView::expression() {
  auto builder = m_connection ? m_connection->builder() : nullptr;
  g_return_val_if_fail(builder != nullptr, "");
  std::vector<ClauseText::FromItem> items;
  for (auto* row : rows()) {
    auto* line = RowData::line_box(*row);
    if (!line) continue;
    const auto widgets = RowData::children(*line);
    if (widgets.empty()) continue;
    const std::string role = RowData::role(*widgets[0]);
    ClauseText::FromItem item;
    if (role == RowData::ROLE_NAME) {
      item.kind = ClauseText::FromItem::Kind::ENTITY;
      // A typed name is quoted part by part; anything more ("db.t i") is the user's SQL.
      const std::string typed = RowData::label(widgets[0]);
      // SQL from a picked name is already quoted and must not be quoted again, so it is tested
      // first.
      item.text = RowData::has(*widgets[0], RowData::SQL) ? RowData::get(*widgets[0], RowData::SQL)
                  : ClauseText::is_name(typed)            ? builder->quote_id_full(typed, ".", "*")
                                                          : typed;
      const std::string alias = widgets.size() > 1 ? RowData::label(widgets[1]) : std::string();
      if (!alias.empty() && !RowData::is_placeholder(alias)) item.alias = quote_name(alias);
    } else if (role == RowData::ROLE_CONNECT) {
      item.kind = ClauseText::FromItem::Kind::JOIN;
      // The stored symbol is used because the button's label is translated.
      item.text = RowData::get(*widgets[0], RowData::OPERATION);
      if (widgets.size() > 1) item.condition = RowData::sql_or_label(*widgets[1]);
    } else if (role == RowData::ROLE_BRACKET) {
      item.kind =
          RowData::label(widgets[0]) == "(" ? ClauseText::FromItem::Kind::OPEN : ClauseText::FromItem::Kind::CLOSE;
    } else {
      continue;
    }
    items.push_back(std::move(item));
  }
  return ClauseText::from(items);
}

}  // namespace orvandel::interface::builder
