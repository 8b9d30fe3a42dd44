/*
 * Turns the choices made in a filter bar into the column, condition and sort texts for a table's
 * data. The constructor builds widgets, menus and actions, and initialize then adds the table's
 * columns. Condition and sort rows live as widgets with small records in m_where and m_order;
 * get_wheres and get_orders read them back when asked, while the column text is rebuilt whenever a
 * check box changes. A menu button notes its row in m_where_target or m_order_target before its
 * menu shows, and the actions of the "contentbuilder" group act on that row.
 */
#include "interface/objects/content/content_builder.hpp"

#include <algorithm>
#include <functional>

#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/paned.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/data/data_type.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/database_helper.hpp"

namespace orvandel::interface::objects {

using Kind = ContentFilter::WhereRow::Kind;

namespace {

Gtk::Button* small_button(const char* label) {
  auto* button = Gtk::make_managed<Gtk::Button>(label);
  button->set_size_request(20, -1);
  button->add_css_class("list-expression-button");
  return button;
}

// A button of a list row that opens `menu`; `opened` runs first, so the menu's actions know
// which button they act on.
Gtk::MenuButton* menu_button(const Glib::ustring& label, const Glib::RefPtr<Gio::Menu>& menu,
                             std::function<void()> opened) {
  auto* button = Gtk::make_managed<Gtk::MenuButton>();
  button->set_always_show_arrow(false);
  button->set_label(label);
  button->add_css_class("list-expression-button");
  // The function belongs to the button itself, so a raw pointer to the button is enough; the menu
  // is held by reference count.
  button->set_create_popup_func([button, menu, opened = std::move(opened)] {
    opened();
    button->set_menu_model(menu);
  });
  return button;
}

// A menu takes an underscore as its mnemonic mark: a name's own are doubled there (and only there:
// a button's label shows its text as it is).
std::string menu_label(const std::string& name) {
  // "user_id" becomes "user__id", which the menu shows as "user_id" again. Left single, the
  // underscore would vanish and the "i" would become the mnemonic.
  std::string label;
  for (char c : name) label += c == '_' ? std::string("__") : std::string(1, c);
  return label;
}

}  // namespace

ContentBuilder::ContentBuilder() : Gtk::Box(Gtk::Orientation::VERTICAL) {
  auto builder = helpers::create_builder("/app/gtk/Objects/Content/builder.ui");
  append(helpers::get_widget<Gtk::Box>(builder, "root"));
  m_toolbar = &helpers::get_derived_widget<widgets::Toolbar>(builder, "toolbar", widgets::ToolbarStyle::BOTH,
                                                             Gtk::IconSize::NORMAL);
  m_stack = &helpers::get_widget<Gtk::Stack>(builder, "stack_customize");
  m_flowbox_column = &helpers::get_widget<Gtk::FlowBox>(builder, "flowbox_column");
  m_listbox_where = &helpers::get_widget<Gtk::ListBox>(builder, "listbox_where");
  m_listbox_order = &helpers::get_widget<Gtk::ListBox>(builder, "listbox_order");

  m_preview = Gtk::make_managed<editor::CodeView>();
  if (auto setting = helpers::ServiceHelper::setting()) m_preview->initialize(setting, nullptr, true);
  m_preview->set_language("mysql");
  helpers::get_widget<Gtk::ScrolledWindow>(builder, "preview_window").set_child(*m_preview);

  // These are builder ids. The page a toggle opens is found by its widget name instead, which must
  // equal the name of a page in the stack.
  for (const char* id : {"button_columns", "button_where", "button_order", "button_preview"}) {
    auto& toggle = helpers::get_widget<Gtk::ToggleButton>(builder, id);
    toggle.signal_toggled().connect([this, &toggle] { toolbar_button_clicked(toggle); });
  }
  // The three signals carry no data, and the row texts are not built here: that happens when
  // get_wheres and get_orders are called.
  helpers::get_widget<Gtk::Button>(builder, "button_execute").signal_clicked().connect([this] {
    m_signal_sql_changed.emit();
  });
  helpers::get_widget<Gtk::Button>(builder, "button_export").signal_clicked().connect([this] {
    m_signal_data_export.emit();
  });
  helpers::get_widget<Gtk::Button>(builder, "button_import").signal_clicked().connect([this] {
    m_signal_data_import.emit();
  });

  const char* menus = "/app/gtk/Objects/Content/builder_menu.ui";
  add_context_menu(*m_flowbox_column,
                   *Gtk::make_managed<Gtk::PopoverMenu>(helpers::shared_menu(menus, "menu_listbox_column")));
  add_context_menu(*m_listbox_where,
                   *Gtk::make_managed<Gtk::PopoverMenu>(helpers::shared_menu(menus, "menu_listbox_where")));
  add_context_menu(*m_listbox_order,
                   *Gtk::make_managed<Gtk::PopoverMenu>(helpers::shared_menu(menus, "menu_listbox_order")));

  // The column menus belong to this bar, as columns differ from table to table. initialize fills
  // these same objects in place, so row buttons can hold them before the columns are known.
  m_where_column_menu = Gio::Menu::create();
  m_order_column_menu = Gio::Menu::create();
  m_operation_menu = build_operation_menu();
  m_method_menu = build_method_menu();
  build_actions();

  // The add buttons travel from row to row; the bar owns them throughout (sunk references: a
  // floating one would outlive the bar).
  m_add_box = make_add_box();
  g_object_ref_sink(m_add_box->gobj());
  m_order_add = small_button("+");
  g_object_ref_sink(m_order_add->gobj());
  m_order_add->signal_clicked().connect(sigc::mem_fun(*this, &ContentBuilder::add_order_entry));
  // Needs the add buttons made above. From here on each list has at least one row, which the
  // delete-all actions rely on when they call front().
  append_empty_where_row();
  append_empty_order_row();
}

// Gives back the references taken in the constructor. A row that holds the buttons at this moment
// has a reference of its own.
ContentBuilder::~ContentBuilder() {
  m_add_box->unreference();
  m_order_add->unreference();
}

// Opens the popover on a right click in the widget, at the pointer.
void ContentBuilder::add_context_menu(Gtk::Widget& widget, Gtk::PopoverMenu& popover) {
  popover.set_has_arrow(false);
  popover.set_position(Gtk::PositionType::BOTTOM);
  // The bar holds the popover: list and flow boxes take only their own rows as children.
  append(popover);
  auto click = Gtk::GestureClick::create();
  click->set_button(3);
  click->signal_pressed().connect([this, &widget, &popover](int, double x, double y) {
    // The click comes in the widget's coordinates but the popover is placed in those of the bar.
    // For a list 40 pixels below the top of the bar, a click at (10, 5) points to (10, 45).
    double bar_x = x, bar_y = y;
    widget.translate_coordinates(*this, x, y, bar_x, bar_y);
    popover.set_pointing_to(Gdk::Rectangle(static_cast<int>(bar_x), static_cast<int>(bar_y), 0, 0));
    popover.popup();
  });
  widget.add_controller(click);
}

// The operator and method menus are the same for every bar: shared, as a popover keeps part of
// each menu model it showed.
Glib::RefPtr<Gio::Menu> ContentBuilder::build_operation_menu() {
  // Built on the first call and kept. One model can serve several bars because it names its action
  // only by text, and GTK looks that name up from the button that shows the menu, reaching the
  // group of its own bar.
  static const auto menu = build_menu_operations("contentbuilder.where-operator");
  return menu;
}

Glib::RefPtr<Gio::Menu> ContentBuilder::build_method_menu() {
  static const auto menu =
      build_menu_model("contentbuilder.order-method", methods_label(), {METHODS_SYMBOL.begin(), METHODS_SYMBOL.end()});
  return menu;
}

void ContentBuilder::build_actions() {
  m_actions = Gio::SimpleActionGroup::create();
  // Adds an action that takes a string, the target of the chosen menu item, and passes it on as a
  // plain std::string.
  auto with_text = [this](const char* name, std::function<void(const std::string&)> fn) {
    auto action = Gio::SimpleAction::create(name, Glib::VARIANT_TYPE_STRING);
    action->signal_activate().connect([fn](const Glib::VariantBase& parameter) {
      fn(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get());
    });
    m_actions->add_action(action);
  };
  // The target is null until a row's menu has been opened, and again after that row is removed;
  // the action then does nothing.
  with_text("where-operator", [this](const std::string& symbol) {
    if (m_where_target) set_operation(*m_where_target, symbol);
  });
  // The button's label is the only place the chosen column is kept, and where_rows reads it from
  // there, so the plain name is set, without doubled underscores.
  with_text("where-column", [this](const std::string& name) {
    if (m_where_target && m_where_target->column) m_where_target->column->set_label(name);
  });
  with_text("order-column", [this](const std::string& name) {
    if (m_order_target && m_order_target->column) m_order_target->column->set_label(name);
  });
  with_text("order-method", [this](const std::string& symbol) {
    if (!m_order_target || !m_order_target->method) return;
    // METHODS_SYMBOL and METHODS_LABEL run in parallel: the index of the symbol finds the label.
    // The symbol goes into the sort text and the translated label is only shown. An unknown symbol
    // changes nothing.
    const int index = find_symbol(METHODS_SYMBOL, symbol);
    if (index < 0) return;
    m_order_target->symbol = symbol;
    m_order_target->method->set_label(_(METHODS_LABEL[index]));
  });
  // Each box that changes fires its toggled signal and so runs update_columns; after the last one
  // the column text is complete.
  m_actions->add_action("listbox-column-all", [this] {
    for (auto* check : m_column_checks)
      if (!check->get_active()) check->set_active(true);
  });
  m_actions->add_action("listbox-column-none", [this] {
    for (auto* check : m_column_checks)
      if (check->get_active()) check->set_active(false);
  });
  m_actions->add_action("listbox-where-delete", [this] {
    auto* selected = m_listbox_where->get_selected_row();
    // Returns straight after the removal, because erasing from m_where invalidates the loop. With
    // no row selected nothing matches.
    for (auto& row : m_where)
      if (row->row == selected) return remove_where_row(row.get());
  });
  // Stops at one row: removing the last one puts an empty row in its place, so a loop that waited
  // for an empty list would never end.
  m_actions->add_action("listbox-where-delete-all", [this] {
    while (m_where.size() > 1) remove_where_row(m_where.back().get());
    // This removal brings in the fresh empty row, which also takes the add buttons.
    remove_where_row(m_where.front().get());
  });
  m_actions->add_action("listbox-order-delete", [this] {
    auto* selected = m_listbox_order->get_selected_row();
    for (auto& row : m_order)
      if (row->row == selected) return remove_order_row(row.get());
  });
  // Works like the deletion of all conditions, and stops at one row for the same reason.
  m_actions->add_action("listbox-order-delete-all", [this] {
    while (m_order.size() > 1) remove_order_row(m_order.back().get());
    remove_order_row(m_order.front().get());
  });
  insert_action_group("contentbuilder", m_actions);
}

// Fills the check boxes, the set of number columns and both column menus from the table. Without a
// connection or a table it logs a critical message and leaves the bar as it was.
void ContentBuilder::initialize(const Connection& connection,
                                const std::shared_ptr<model::meta::MetaTable>& meta_table) {
  g_return_if_fail(connection && meta_table);
  m_connection = connection;
  m_where_column_menu->remove_all();
  m_order_column_menu->remove_all();
  for (const auto& column : meta_table->get_columns()) {
    const std::string name = column->get_name();
    m_column_names.push_back(name);
    const auto type = static_cast<model::data::DataType>(column->get_data_type());
    // where_rows looks names up in this set to mark a condition as one on a number column.
    if (model::data::is_integer_type(type) || model::data::is_numeric_type(type)) m_number_columns.insert(name);
    auto* check = Gtk::make_managed<Gtk::CheckButton>(name);
    // The label must stay the exact column name, since update_columns reads it back.
    check->set_use_underline(false);
    check->signal_toggled().connect(sigc::mem_fun(*this, &ContentBuilder::update_columns));
    m_flowbox_column->append(*check);
    m_column_checks.push_back(check);
    // The label is escaped for display, but the target carries the real name, which is what the
    // action receives.
    auto where = Gio::MenuItem::create(menu_label(name), "");
    where->set_action_and_target("contentbuilder.where-column", Glib::Variant<Glib::ustring>::create(name));
    m_where_column_menu->append_item(where);
    auto order = Gio::MenuItem::create(menu_label(name), "");
    order->set_action_and_target("contentbuilder.order-column", Glib::Variant<Glib::ustring>::create(name));
    m_order_column_menu->append_item(order);
  }
}

// Goes through the boxes in the order they were added, so the chosen columns follow the table's
// order and not the order of the clicks.
void ContentBuilder::update_columns() {
  std::vector<std::string> chosen;
  for (auto* check : m_column_checks)
    if (check->get_active()) chosen.push_back(check->get_label());
  m_columns = ContentFilter::build_columns(chosen);
  m_chosen = std::move(chosen);
}

// When one toggle goes off as another goes on, either order of the two signals ends well: off
// first hides the panel and on shows it again, while off last finds another page's name in the
// stack and leaves the panel open.
void ContentBuilder::toolbar_button_clicked(Gtk::ToggleButton& button) {
  if (!button.get_active()) {
    // The page already shown was clicked again: the panel closes.
    if (m_stack->get_visible() && m_stack->get_visible_child_name() == button.get_name()) m_stack->set_visible(false);
  } else {
    m_stack->set_visible_child(button.get_name());
    m_stack->set_visible(true);
    if (button.get_name() == "Preview") {
      // Selects the whole statement, ready to be copied.
      m_preview->select_all();
    }
  }
  update_paned_position();
}

int ContentBuilder::get_toolbar_height() const {
  int minimum = 0, natural = 0, minimum_baseline = 0, natural_baseline = 0;
  m_toolbar->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, minimum_baseline, natural_baseline);
  return minimum;
}

// Fits the divider of the surrounding paned to the bar: the toolbar alone while the panel is
// closed, toolbar and panel while it is open. A bar placed in another kind of parent is left
// alone.
void ContentBuilder::update_paned_position() {
  auto* paned = dynamic_cast<Gtk::Paned*>(get_parent());
  if (!paned) return;
  int height = get_toolbar_height();
  if (m_stack->get_visible()) {
    int minimum = 0, natural = 0, minimum_baseline = 0, natural_baseline = 0;
    m_stack->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, minimum_baseline, natural_baseline);
    // The panel gets the largest of its present height, its natural height and 160. With a toolbar
    // of 40 and a newly opened panel whose natural height is 120, the divider goes to 40 + 160 =
    // 200.
    height += std::max({m_stack->get_allocated_height(), natural, 160});
  }
  paned->set_position(height);
}

// The box is returned with a floating reference, which the constructor sinks.
Gtk::Box* ContentBuilder::make_add_box() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  auto* plus = small_button("+");
  plus->signal_clicked().connect(sigc::mem_fun(*this, &ContentBuilder::add_where_condition));
  auto* brackets = small_button("()");
  brackets->signal_clicked().connect(sigc::mem_fun(*this, &ContentBuilder::add_where_bracket));
  box->append(*plus);
  box->append(*brackets);
  return box;
}

// The label is the state: a click swaps it, and where_rows reads it as the conjunction. It must
// therefore stay the untranslated SQL word.
Gtk::Button* ContentBuilder::make_conjunction() {
  auto* button = small_button("AND");
  button->signal_clicked().connect([button] { button->set_label(button->get_label() == "AND" ? "OR" : "AND"); });
  return button;
}

// The reference stays valid while m_where grows, because the vector moves its unique_ptrs and not
// the records they point to. The row buttons depend on this too, as they keep a raw pointer to
// their record.
ContentBuilder::WhereWidgets& ContentBuilder::append_where_row() {
  auto entry = std::make_unique<WhereWidgets>();
  entry->row = Gtk::make_managed<Gtk::ListBoxRow>();
  entry->content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  entry->row->set_child(*entry->content);
  m_listbox_where->append(*entry->row);
  m_where.push_back(std::move(entry));
  return *m_where.back();
}

void ContentBuilder::append_empty_where_row() { place_add_box(append_where_row()); }

void ContentBuilder::place_add_box(WhereWidgets& row) {
  // A GTK widget has one parent at a time, so the box must leave its old row before it is appended
  // to the new one.
  if (auto* parent = dynamic_cast<Gtk::Box*>(m_add_box->get_parent())) parent->remove(*m_add_box);
  row.content->append(*m_add_box);
}

namespace {

// The row the add buttons sit on: the last one, when they are still there.
template <class Rows, class Widget> auto* holder_of(Rows& rows, Widget& widget) {
  using Row = typename Rows::value_type::element_type;
  // Serves condition and sort rows alike, since both records have a `content` box.
  for (auto& row : rows)
    if (widget.get_parent() == row->content) return row.get();
  // The cast gives this return the same type as the one above, which the deduced return type
  // demands; a bare nullptr would not compile.
  return static_cast<Row*>(nullptr);
}

}  // namespace

// Turns the empty row into a condition, or adds a new row below. The first click fills the empty
// row; the second gives that row an "AND" button and puts the new condition under it.
void ContentBuilder::add_where_condition() {
  // Must come before the buttons are taken out, since the row is recognised by being their parent.
  WhereWidgets* holder = holder_of(m_where, *m_add_box);
  if (auto* parent = dynamic_cast<Gtk::Box*>(m_add_box->get_parent())) parent->remove(*m_add_box);
  WhereWidgets* target = nullptr;
  if (holder && holder->empty) {
    target = holder;
  } else {
    // A condition or a closing bracket before the new row is joined to it.
    const bool after_open =
        holder && holder->kind == Kind::BRACKET && holder->bracket && holder->bracket->get_label() == "(";
    // The conjunction sits on the earlier row and joins it to the next. An opening bracket gets
    // none, so the result reads "( a" and not "( AND a". A row that already has one keeps it.
    if (holder && !holder->conjunction && !after_open) {
      holder->conjunction = make_conjunction();
      holder->content->append(*holder->conjunction);
    }
    target = &append_where_row();
  }
  target->empty = false;
  target->kind = Kind::CONDITION;
  // Counts the other rows, so the first condition passes 0 to default_column, the second 1, and so
  // on.
  std::size_t n = 0;
  for (auto& row : m_where)
    if (row.get() != target) ++n;
  target->check = Gtk::make_managed<Gtk::CheckButton>();
  target->check->set_active(true);
  // Run each time one of this row's menus opens. The raw pointer is good as long as the row
  // exists, and remove_where_row clears m_where_target when the row goes.
  auto pick = [this, target] { m_where_target = target; };
  target->column = menu_button(ContentFilter::default_column(m_column_names, n), m_where_column_menu, pick);
  target->operation = menu_button("=", m_operation_menu, pick);
  target->value = Gtk::make_managed<Gtk::Entry>();
  target->value->set_hexpand(true);
  // N_ marks the text for the translators, and _ looks up its translation when the row is made.
  const char* hint = N_("<Value>|<Start>,<End>|<Value 1>,<Value 2>,<Value 3>,...");
  target->value->set_tooltip_text(_(hint));
  target->value->set_placeholder_text(_(hint));
  target->value->set_icon_from_icon_name("mail-attachment-symbolic", Gtk::Entry::IconPosition::SECONDARY);
  target->value->set_icon_tooltip_text(_("Click icon to choose data..."), Gtk::Entry::IconPosition::SECONDARY);
  target->value->add_css_class("list-entry");
  target->value->signal_icon_press().connect([](Gtk::Entry::IconPosition) {
    vossa::foundation::LoggingService::message(nullptr, "listbox_where_value_icon_pressed_handler");
  });
  target->content->append(*target->check);
  target->content->append(*target->column);
  target->content->append(*target->operation);
  target->content->append(*target->value);
  // Appended last, so the add buttons end the newest row.
  target->content->append(*m_add_box);
}

// Brackets alternate with the clicks: an even count gives "(", an odd one ")".
void ContentBuilder::add_where_bracket() {
  const bool open = m_bracket_count % 2 == 0;
  WhereWidgets* holder = holder_of(m_where, *m_add_box);
  if (auto* parent = dynamic_cast<Gtk::Box*>(m_add_box->get_parent())) parent->remove(*m_add_box);
  WhereWidgets* target = nullptr;
  if (holder && holder->empty) {
    target = holder;
  } else {
    // Only an opening bracket is joined to what stands before it: "a AND (" needs the conjunction,
    // "a )" does not. Two opening brackets in a row get none either.
    if (holder && open && !holder->conjunction &&
        !(holder->kind == Kind::BRACKET && holder->bracket && holder->bracket->get_label() == "(")) {
      holder->conjunction = make_conjunction();
      holder->content->append(*holder->conjunction);
    }
    target = &append_where_row();
  }
  target->empty = false;
  target->kind = Kind::BRACKET;
  target->check = Gtk::make_managed<Gtk::CheckButton>();
  target->check->set_active(true);
  target->bracket = small_button(open ? "(" : ")");
  auto* bracket = target->bracket;
  // The label is again the state that where_rows reads, so a click is enough to turn the bracket
  // round.
  bracket->signal_clicked().connect([bracket] { bracket->set_label(bracket->get_label() == "(" ? ")" : "("); });
  target->content->append(*target->check);
  target->content->append(*target->bracket);
  target->content->append(*m_add_box);
  ++m_bracket_count;
}

// Stores the symbol for the SQL text and shows the translated label. A symbol that find_operation
// does not know leaves the row as it was, and so does a bracket row, which has no operation
// button.
void ContentBuilder::set_operation(WhereWidgets& row, const std::string& symbol) {
  const auto* operation = ContentFilter::find_operation(symbol);
  if (!operation || !row.operation) return;
  row.symbol = symbol;
  row.operation->set_label(_(operation->label));
  // An operation without input only greys the entry out; the text typed there stays and is back in
  // use when another operation is chosen.
  if (row.value) row.value->set_sensitive(operation->takes_input);
  // A custom condition names its own columns.
  if (row.column) row.column->set_sensitive(symbol != "CUSTOMIZE");
}

void ContentBuilder::remove_where_row(WhereWidgets* row) {
  // The add buttons leave before the row is destroyed, so they can be placed in another row.
  if (m_add_box->get_parent() == row->content) row->content->remove(*m_add_box);
  m_listbox_where->remove(*row->row);
  // The record is freed just below, and a later menu action would otherwise follow a dangling
  // pointer.
  if (m_where_target == row) m_where_target = nullptr;
  m_where.erase(std::remove_if(m_where.begin(), m_where.end(), [row](const auto& r) { return r.get() == row; }),
                m_where.end());
  // Keeps the rule that the list has at least one row, and gives the add buttons a place again.
  if (m_where.empty()) append_empty_where_row();
}

// The sort list follows the same scheme as the conditions: one empty row at the start, which holds
// the "+" button and is filled by the first entry.
void ContentBuilder::append_empty_order_row() {
  auto entry = std::make_unique<OrderWidgets>();
  entry->row = Gtk::make_managed<Gtk::ListBoxRow>();
  entry->content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  entry->row->set_child(*entry->content);
  m_listbox_order->append(*entry->row);
  if (auto* parent = dynamic_cast<Gtk::Box*>(m_order_add->get_parent())) parent->remove(*m_order_add);
  entry->content->append(*m_order_add);
  m_order.push_back(std::move(entry));
}

void ContentBuilder::add_order_entry() {
  OrderWidgets* holder = holder_of(m_order, *m_order_add);
  if (auto* parent = dynamic_cast<Gtk::Box*>(m_order_add->get_parent())) parent->remove(*m_order_add);
  // An empty holder is filled in place; otherwise the entry gets a new row. Sort entries need no
  // conjunction button between them.
  OrderWidgets* target = holder && holder->empty ? holder : nullptr;
  if (!target) {
    auto entry = std::make_unique<OrderWidgets>();
    entry->row = Gtk::make_managed<Gtk::ListBoxRow>();
    entry->content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    entry->row->set_child(*entry->content);
    m_listbox_order->append(*entry->row);
    m_order.push_back(std::move(entry));
    target = m_order.back().get();
  }
  std::size_t n = 0;
  for (auto& row : m_order)
    if (row.get() != target) ++n;
  target->empty = false;
  target->check = Gtk::make_managed<Gtk::CheckButton>();
  target->check->set_active(true);
  auto pick = [this, target] { m_order_target = target; };
  target->column = menu_button(ContentFilter::default_column(m_column_names, n), m_order_column_menu, pick);
  // Only the shown label is set here; the record's symbol keeps its initial value until the
  // "order-method" action changes it.
  target->method = menu_button(_("None"), m_method_menu, pick);
  target->content->append(*target->check);
  target->content->append(*target->column);
  target->content->append(*target->method);
  target->content->append(*m_order_add);
}

// The same steps as for a condition: rescue the button, drop the row, clear the target, then make
// sure one row is left.
void ContentBuilder::remove_order_row(OrderWidgets* row) {
  if (m_order_add->get_parent() == row->content) row->content->remove(*m_order_add);
  m_listbox_order->remove(*row->row);
  if (m_order_target == row) m_order_target = nullptr;
  m_order.erase(std::remove_if(m_order.begin(), m_order.end(), [row](const auto& r) { return r.get() == row; }),
                m_order.end());
  if (m_order.empty()) append_empty_order_row();
}

// Reads the widgets into plain rows for ContentFilter. Unticked rows are passed on too, marked as
// not active.
std::vector<ContentFilter::WhereRow> ContentBuilder::where_rows() const {
  std::vector<ContentFilter::WhereRow> rows;
  for (const auto& widgets : m_where) {
    // The empty row holds nothing but the add buttons; its check, column and value pointers must
    // not be followed.
    if (widgets->empty) continue;
    ContentFilter::WhereRow row;
    row.kind = widgets->kind;
    row.active = widgets->check && widgets->check->get_active();
    // A row without the button, such as the last one after an addition, leaves the conjunction at
    // its default.
    if (widgets->conjunction) row.conjunction = widgets->conjunction->get_label();
    if (widgets->kind == Kind::BRACKET) {
      row.bracket = widgets->bracket->get_label();
    } else {
      row.column = widgets->column->get_label();
      row.operation = widgets->symbol;
      row.value = widgets->value->get_text();
      row.number = m_number_columns.count(row.column) > 0;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Rows come in list order, and the empty one is skipped because it has no widgets to read.
std::vector<ContentFilter::OrderRow> ContentBuilder::order_rows() const {
  std::vector<ContentFilter::OrderRow> rows;
  for (const auto& widgets : m_order) {
    if (widgets->empty) continue;
    rows.push_back({widgets->check->get_active(), widgets->column->get_label(), widgets->symbol});
  }
  return rows;
}

// Builds the text anew from the widgets at each call, so it shows the rows as they are now. The
// returned reference is to a member that the next call overwrites.
const std::string& ContentBuilder::get_wheres() {
  auto statement = m_connection ? m_connection->statement() : nullptr;
  // Both functions capture `statement` by reference, so they are good only while this call runs.
  // Without a connection or a statement they return an empty string instead of failing.
  m_wheres = ContentFilter::build_wheres(
      where_rows(),
      [&statement](const std::string& text) {
        return statement ? statement->parse_expression(0, text) : std::string();
      },
      [&statement](const ContentFilter::WhereRow& row) {
        return statement ? statement->parse_condition(
                               statement->quote_column(vossa::helpers::DatabaseHelper::quote_identifier(row.column)),
                               row.operation, row.value, true)
                         : std::string();
      });
  return m_wheres;
}

// Needs no connection, unlike the conditions: the text comes from the rows alone. The next call
// overwrites the returned member.
const std::string& ContentBuilder::get_orders() {
  m_orders = ContentFilter::build_orders(order_rows());
  return m_orders;
}

// The bar does not put the whole statement together itself; its owner passes the text in for the
// "Preview" page.
void ContentBuilder::set_preview_text(const std::string& text) { m_preview->set_text(text); }

}  // namespace orvandel::interface::objects
