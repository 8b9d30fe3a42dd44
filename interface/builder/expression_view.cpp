/*
 * Builds and edits the rows of a query clause as GTK widgets, sharing one picker popover that is
 * moved to whichever button, entry or view needs it. A button's popup function attaches and
 * prepares the picker; when the picker completes, its choice comes back through
 * `value_completed_handler`, which either rewrites the widget the picker was started for or adds
 * rows at the current row. The current row is shared state: the buttons and the right click set
 * it, and the insert operations do nothing when it is not in the list. Inserts and assignments
 * finish in `make_dirty`, which re-marks typed SQL and then tells listeners.
 */
#include "interface/builder/expression_view.hpp"

#include <algorithm>

#include <glibmm/i18n.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popovermenu.h>

#include "interface/builder/clause_text.hpp"
#include "interface/helpers/popover_parent.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::interface::builder {

namespace {

// The buttons of a line are not boxes, so a child that is a `Gtk::Box` is the line's action box.
// Null means that the line has none.
Gtk::Widget* first_box(Gtk::Box& line) {
  for (auto* child : RowData::children(line))
    if (dynamic_cast<Gtk::Box*>(child)) return child;
  return nullptr;
}

// Takes `widget` out of its box while keeping it alive for its next place.
void take_out(Gtk::Box& line, Gtk::Widget& widget, WidgetRef& keep) {
  keep.reset(&widget);
  line.remove(widget);
}

}  // namespace

// During this constructor virtual calls reach the versions of this class, so the first row gets
// the base action box. A subclass uses the `NoRows` constructor and adds its first row itself.
ExpressionView::ExpressionView() : ExpressionView(NoRows{}) { create_empty_row(-1, 0); }

// `Glib::ObjectBase` is a virtual base, so the type name given here counts only when the object is
// an `ExpressionView` itself; a derived class names its own.
ExpressionView::ExpressionView(NoRows)
    : Glib::ObjectBase("OrvandelBuilderExpressionView"), Gtk::Box(Gtk::Orientation::VERTICAL) {
  construct();
}

void ExpressionView::construct() {
  auto builder = helpers::create_builder("/app/gtk/Builder/expression.ui");
  append(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_hexpand(true);
  set_vexpand(true);
  // The raw pointer does not own the list box: the widget tree under this view does.
  m_listbox = &helpers::get_widget<Gtk::ListBox>(builder, "listbox_expression");

  m_title_values = _("Values");
  m_title_columns = _("Columns");
  m_title_entities = _("Entities");
  m_title_expression = _("Expression");

  m_context_menu = Gtk::make_managed<Gtk::PopoverMenu>();
  m_context_menu->set_has_arrow(false);
  m_context_menu->set_position(Gtk::PositionType::BOTTOM);
  m_context_menu->set_autohide(true);
  // The menu hangs below the view, not the list box, which takes only rows: moves and walks see
  // only rows.
  helpers::attach_popover(GTK_WIDGET(m_context_menu->gobj()), GTK_WIDGET(gobj()));

  auto keys = Gtk::EventControllerKey::create();
  // The `false` puts the handler ahead of the default one, and returning true from it stops the
  // key there.
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) { return listbox_expression_keypress_handler(keyval); }, false);
  m_listbox->add_controller(keys);
  auto click = Gtk::GestureClick::create();
  // Only the secondary button is caught, which leaves ordinary clicks to the list box for
  // selecting rows.
  click->set_button(GDK_BUTTON_SECONDARY);
  click->signal_pressed().connect(sigc::mem_fun(*this, &ExpressionView::listbox_expression_clicked_handler));
  m_listbox->add_controller(click);

  m_candidates = std::make_unique<Candidates>();
  m_candidates->signal_completed().connect([this](Gtk::Widget* widget) { value_completed_handler(widget); });
  // The picker may hang below the view (the "Insert" command); it must leave before the view goes.
  signal_destroy().connect([this] {
    if (m_candidates && m_candidates->get_parent() == this) m_candidates->unparent();
  });
}

// The picker must leave its host while both still exist: the members, and with them the picker,
// are destroyed after this body has run.
ExpressionView::~ExpressionView() { detach_picker(); }

void ExpressionView::initialize(const Connection& connection, bool is_from) {
  // A null connection is logged as a critical message and leaves the view and the picker with what
  // they had.
  g_return_if_fail(connection != nullptr);
  m_connection = connection;
  m_candidates->initialize(connection, is_from);
}

std::string ExpressionView::expression() { return ""; }

void ExpressionView::set_current_row(Gtk::ListBoxRow* row) { m_current_row.reset(row); }

Gtk::ListBoxRow* ExpressionView::get_current_row() const { return m_current_row.as<Gtk::ListBoxRow>(); }

// The result is a copy of the list's order at this moment, so a caller may remove rows while it
// loops over it. Children that are not rows are skipped.
std::vector<Gtk::ListBoxRow*> ExpressionView::rows() const {
  std::vector<Gtk::ListBoxRow*> result;
  for (auto* child : RowData::children(*m_listbox))
    if (auto* row = dynamic_cast<Gtk::ListBoxRow*>(child)) result.push_back(row);
  return result;
}

// The current row may be null, after a click below the last row, or a row that has since been
// taken out of the list. Comparing the parent catches both, so row operations call this before
// they use the row.
bool ExpressionView::current_in_list() const {
  auto* row = get_current_row();
  return row && row->get_parent() == m_listbox;
}

// The search starts at the parent, so a row passed in does not find itself. A widget outside the
// rows gives null.
Gtk::ListBoxRow* ExpressionView::row_of(Gtk::Widget& widget) {
  for (auto* parent = widget.get_parent(); parent; parent = parent->get_parent())
    if (auto* row = dynamic_cast<Gtk::ListBoxRow*>(parent)) return row;
  return nullptr;
}

// The start margin is more than layout: it is where a row's nesting depth is stored, and the
// insert and bracket operations compare margins to tell siblings from other levels.
Gtk::ListBoxRow* ExpressionView::new_row(int margin, Gtk::Box& line) const {
  auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
  row->set_child(line);
  row->set_margin_start(margin);
  return row;
}

Gtk::ListBoxRow* ExpressionView::bracket_row(const char* text, int margin) const {
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  line->append(*const_cast<ExpressionView*>(this)->make_bracket(text));
  auto* row = new_row(margin, *line);
  // The bracket is also stored on the row itself, where `ungroup_rows` reads it to find the ends
  // of a group.
  RowData::set(*row, RowData::VALUE, text);
  return row;
}

void ExpressionView::create_empty_row(int index, int margin) {
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  // A view without an action box still gets the row, with an empty line that `insert_expression`
  // can fill.
  if (auto* box = build_action_box()) line->append(*box);
  m_listbox->insert(*new_row(margin, *line), index);
}

Gtk::Widget* ExpressionView::build_action_box() {
  auto* box = dynamic_cast<Gtk::Box*>(build_add_box());
  auto* bracket = RowData::button("()");
  bracket->set_size_request(20, -1);
  bracket->set_tooltip_text(_("Insert bracket"));
  // Capturing the raw pointer is sound because the handler belongs to the button it points to.
  bracket->signal_clicked().connect([this, bracket] { action_insert_bracket_clicked(*bracket); });
  box->append(*bracket);
  return box;
}

Gtk::Widget* ExpressionView::build_add_box() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  auto* add = popup_button("+", &ExpressionView::expression_popup_create_handler);
  add->set_size_request(20, -1);
  add->set_tooltip_text(_("Insert"));
  box->append(*add);
  return box;
}

// The handler is a pointer to a virtual member, so calling it runs a subclass's override. It runs
// just before the popup shows, which is what lets many buttons share one picker: the picker is
// moved here at the last moment.
Gtk::MenuButton* ExpressionView::popup_button(const std::string& label, void (ExpressionView::*handler)(Gtk::Widget&)) {
  auto* button = RowData::menu_button(label);
  button->set_create_popup_func([this, button, handler] {
    // Called as the popup opens; what it closes with arrives through the picker.
    (this->*handler)(*button);
  });
  return button;
}

// The menu is captured when the button is made, so assigning another model to the member later
// does not reach existing buttons. The button is noted as target on opening, so that a menu action
// can find out which one it is for.
Gtk::MenuButton* ExpressionView::menu_target_button(const std::string& label,
                                                    const Glib::RefPtr<Gio::MenuModel>& menu) {
  auto* button = RowData::menu_button(label);
  button->set_create_popup_func([this, button, menu] {
    m_target.reset(button);
    button->set_menu_model(menu);
  });
  return button;
}

// The label is the connector's state: a click reads it and writes the other word.
Gtk::Button* ExpressionView::make_connector() {
  auto* button = RowData::button("AND");
  RowData::set(*button, RowData::IDENTITY, RowData::ROLE_CONNECT);
  button->signal_clicked().connect([this, button] {
    button->set_label(button->get_label() == "AND" ? "OR" : "AND");
    make_dirty();
  });
  return button;
}

Gtk::Button* ExpressionView::make_bracket(const char* text) {
  auto* button = Gtk::make_managed<Gtk::Button>(text);
  button->add_css_class("list-expression-bracket");
  RowData::set(*button, RowData::IDENTITY, RowData::ROLE_BRACKET);
  return button;
}

// The operator must come before the value in the line, because `refresh_marks` reads left to right
// and judges a value by the operator it has already passed.
void ExpressionView::build_expression_widgets(Gtk::Box& line, const Pick& pick) {
  auto* name = popup_button(pick.label, &ExpressionView::name_popup_create_handler);
  RowData::assign(*name, pick);
  RowData::set(*name, RowData::IDENTITY, RowData::ROLE_NAME);
  line.append(*name);
  auto* operation = menu_target_button("=", m_operation_menu);
  RowData::set(*operation, RowData::OPERATION, "=");
  RowData::set(*operation, RowData::IDENTITY, RowData::ROLE_OPERATOR);
  line.append(*operation);
  const std::string placeholder = _("<Value>");
  auto* value = popup_button(placeholder, &ExpressionView::value_popup_create_handler);
  // The placeholder is kept as the default so that `assign_or_insert_expression` can put it back
  // when the picker closes with nothing chosen.
  RowData::set(*value, RowData::DEFAULT, placeholder);
  RowData::set(*value, RowData::IDENTITY, RowData::ROLE_VALUE);
  line.append(*value);
}

void ExpressionView::append_name_and_alias(Gtk::Box& line, const Pick& pick) {
  auto* name = popup_button(pick.label, &ExpressionView::name_popup_create_handler);
  RowData::assign(*name, pick);
  RowData::set(*name, RowData::IDENTITY, RowData::ROLE_NAME);
  line.append(*name);
  const std::string placeholder = _("<Alias>");
  auto* alias = popup_button(placeholder, &ExpressionView::value_popup_create_handler);
  RowData::set(*alias, RowData::DEFAULT, placeholder);
  RowData::set(*alias, RowData::IDENTITY, RowData::ROLE_ALIAS);
  line.append(*alias);
}

// The connector goes into the line itself, so the result is false. Callers add one to their row
// index on true, to step over a separate connector row.
bool ExpressionView::build_join_widgets(Gtk::Box& line) {
  line.append(*make_connector());
  return false;
}

void ExpressionView::show_context_menu(double, double) {}

void ExpressionView::popup_context_menu(const char* name, double x, double y) {
  // The menu is loaded once and kept, so `name` has no effect after a successful load. A failed
  // load is tried again on the next call.
  if (!m_context_model) m_context_model = create_context_menu("/app/gtk/Builder/menus.ui", name);
  if (!m_context_model) return;
  m_context_menu->set_menu_model(m_context_model);
  m_context_menu->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 0, 0));
  m_context_menu->popup();
}

Glib::RefPtr<Gio::MenuModel> ExpressionView::create_context_menu(const std::string& path, const std::string& name) {
  try {
    auto builder = Gtk::Builder::create_from_resource(path);
    // An object that is not a menu model also gives null, but without the warning below.
    return std::dynamic_pointer_cast<Gio::MenuModel>(builder->get_object(name));
  } catch (const Glib::Error& error) {
    vossa::foundation::LoggingService::warning(nullptr, "Unable to menu resource: %s", error.what());
    return {};
  }
}

// A popover can have one parent at a time, so it is detached before it moves. A menu button takes
// it as its own popover, while another widget simply becomes its parent; `detach_picker` has to
// undo it in the matching way.
void ExpressionView::attach_picker(Gtk::Widget& host) {
  auto* picker = m_candidates.get();
  if (picker->get_parent() == &host) return;
  detach_picker();
  if (auto* button = dynamic_cast<Gtk::MenuButton*>(&host)) button->set_popover(*picker);
  else picker->set_parent(host);
}

void ExpressionView::detach_picker() {
  if (!m_candidates) return;
  auto* parent = m_candidates->get_parent();
  if (auto* button = dynamic_cast<Gtk::MenuButton*>(parent)) button->unset_popover();
  else if (parent) m_candidates->unparent();
}

void ExpressionView::open_picker(Gtk::Widget& sender, Gtk::Widget* widget, const std::string& page, bool aggregate,
                                 const std::string& candidate_title) {
  attach_picker(sender);
  m_candidates->update_page_title("candidate", candidate_title, "");
  m_candidates->update_page_title("customize", m_title_expression, "");
  update_candidates(sender, widget, page, aggregate);
}

void ExpressionView::expression_popup_create_handler(Gtk::Widget& sender) {
  set_current_row(row_of(sender));
  prepare_insert(sender);
}

void ExpressionView::prepare_insert(Gtk::Widget& sender) {
  // The null widget marks an insertion: on completion the picks become new rows instead of
  // replacing a button's content.
  open_picker(sender, nullptr, "", aggregate_names(), m_title_columns);
}

void ExpressionView::name_popup_create_handler(Gtk::Widget& sender) {
  // Passing the button itself as the widget makes the choice replace its content.
  open_picker(sender, &sender, "", aggregate_names(), m_title_columns);
}

void ExpressionView::value_popup_create_handler(Gtk::Widget& sender) {
  open_picker(sender, &sender, "customize", false, m_title_columns);
}

void ExpressionView::update_candidates(Gtk::Widget&, Gtk::Widget* widget, const std::string& page, bool aggregate) {
  std::string text = RowData::label(widget);
  // A placeholder such as "<Value>" counts as no text, so it is not offered for editing.
  if (RowData::is_placeholder(text)) text.clear();
  m_candidates->reset(text, page == "customize" ? text : "");
  m_candidates->start(widget, page, aggregate);
}

void ExpressionView::insert_general() {
  if (!current_in_list()) return;
  auto* row = get_current_row();
  // No button was pressed here, so the view hosts the picker, and the rectangle below is in the
  // view's coordinates. The size is at least 1 by 1 even for a row that has no size yet.
  attach_picker(*this);
  double x = 0, y = 0;
  row->translate_coordinates(*this, 0, 0, x, y);
  m_candidates->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), std::max(1, row->get_width()),
                                               std::max(1, row->get_height())));
  // This skips `expression_popup_create_handler` on purpose: that would look for the row around
  // the view and lose the current row.
  prepare_insert(*this);
  m_candidates->popup();
}

void ExpressionView::entry_icon_press_handler(Gtk::Entry& entry) {
  attach_picker(entry);
  m_candidates->update_page_title("customize", m_title_expression, "");
  update_candidates(entry, &entry, "customize", false);
  m_candidates->popup();
}

void ExpressionView::value_completed_handler(Gtk::Widget* widget) { assign_or_insert_expression(widget); }

void ExpressionView::make_dirty() {
  m_dirty = true;
  // The marks are brought up to date before the signal, so its handlers see finished rows.
  refresh_marks();
  m_signal_changed.emit(*this);
}

bool ExpressionView::shows_typed_sql(const std::string&) const { return false; }

// Marks the menu buttons whose typed text goes into the statement as SQL. A value counts only
// under the CUSTOMIZE operator and when it was not picked: typed `a + 1` is marked there, but not
// under "=".
void ExpressionView::refresh_marks() {
  for (auto* row : rows()) {
    auto* line = RowData::line_box(*row);
    if (!line) continue;
    std::string operation;
    for (auto* widget : RowData::children(*line)) {
      const std::string role = RowData::role(*widget);
      if (role == RowData::ROLE_OPERATOR) operation = RowData::get(*widget, RowData::OPERATION);
      if (!dynamic_cast<Gtk::MenuButton*>(widget)) continue;
      const std::string text = RowData::label(widget);
      bool typed = false;
      if (!RowData::has(*widget, RowData::SQL) && !text.empty() && !RowData::is_placeholder(text)) {
        if (role == RowData::ROLE_VALUE) typed = operation == "CUSTOMIZE" && !RowData::has(*widget, RowData::PICKED);
        else
          typed = shows_typed_sql(role) ||
                  (role == RowData::ROLE_NAME && typed_names_are_sql() && !ClauseText::is_name(text));
      }
      RowData::mark_typed(*widget, typed);
    }
  }
}

// Fills the current line if it is empty apart from the action box, and otherwise adds a row after
// it. With row 0 holding a condition and the action box, row 0 gets a connector, the new condition
// becomes row 1 and the action box moves there. The new row becomes current, so repeated calls
// keep their order.
void ExpressionView::insert_expression(const Pick& pick) {
  if (!current_in_list()) return;
  auto* row = get_current_row();
  auto* line = RowData::line_box(*row);
  if (!line) return;
  const int margin = row->get_margin_start();
  int index = row->get_index();
  WidgetRef keep;
  Gtk::Box* target = line;
  if (auto* action = first_box(*line)) {
    take_out(*line, *action, keep);
    if (RowData::children(*line).empty()) {
      build_expression_widgets(*line, pick);
    } else {
      // With a connector row of its own at index 1, `index` becomes 1 and the new row goes to 2,
      // after the connector.
      if (build_join_widgets(*line)) ++index;
      target = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
      auto* added = new_row(margin, *target);
      set_current_row(added);
      m_listbox->insert(*added, index + 1);
      build_expression_widgets(*target, pick);
    }
    target->append(*action);
  } else if (!RowData::children(*line).empty()) {
    target = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* added = new_row(margin, *target);
    m_listbox->insert(*added, index + 1);
    build_expression_widgets(*target, pick);
    set_current_row(added);
  } else {
    build_expression_widgets(*line, pick);
  }
  auto* current = get_current_row();
  auto* next = m_listbox->get_row_at_index(current->get_index() + 1);
  // A following row with the same margin is a sibling and needs a connector in between. A closing
  // bracket has a smaller margin, so the last condition of a group gets none.
  if (next && next->get_margin_start() == current->get_margin_start())
    if (auto* current_line = RowData::line_box(*current)) build_join_widgets(*current_line);
  make_dirty();
}

void ExpressionView::assign_or_insert_expression(Gtk::Widget* widget) {
  const bool typed = m_candidates->is_customize();
  const std::string text = typed ? m_candidates->get_expression() : std::string();
  std::vector<Pick> pieces;
  if (typed) {
    // Names typed as a list: split at the commas outside brackets and quotes.
    for (auto& piece : vossa::supports::database::builder_text::split_top_level(text))
      if (!piece.empty()) pieces.push_back(Pick{piece, {}, {}});
  } else {
    pieces = m_candidates->get_picks();
  }
  // Each insertion marks the view dirty itself, so an empty choice changes nothing and emits
  // nothing.
  if (!widget) {
    for (const auto& piece : pieces) insert_expression(piece);
    return;
  }
  if (pieces.empty() && RowData::has(*widget, RowData::DEFAULT)) {
    RowData::assign(*widget, Pick{RowData::get(*widget, RowData::DEFAULT), {}, {}});
    RowData::unset(*widget, RowData::PICKED);
  } else if (RowData::role(*widget) == RowData::ROLE_VALUE) {
    // A value takes the whole text: a list or a range keeps its commas.
    std::string whole = text;
    // Picked values are joined into one text: picks `a` and `b` give `a,b`.
    if (!typed)
      for (const auto& piece : pieces) whole += (whole.empty() ? "" : ",") + piece.label;
    RowData::assign(*widget, Pick{whole, {}, {}});
    // The flag records where the text came from, so that `refresh_marks` does not take a picked
    // value for typed SQL.
    if (typed) RowData::unset(*widget, RowData::PICKED);
    else RowData::set(*widget, RowData::PICKED, "1");
  } else if (!pieces.empty()) {
    // The first piece replaces the button's content and the others become rows after it: `a,b,c`
    // puts `a` here and adds two rows. The current row must be moved to this button's row first,
    // or they would land wherever the last operation was.
    RowData::assign(*widget, pieces.front());
    if (auto* row = row_of(*widget)) set_current_row(row);
    for (std::size_t i = 1; i < pieces.size(); ++i) insert_expression(pieces[i]);
  }
  make_dirty();
}

bool ExpressionView::listbox_expression_keypress_handler(guint keyval) {
  if (keyval != GDK_KEY_Delete && keyval != GDK_KEY_KP_Delete) return false;
  if (auto* row = m_listbox->get_selected_row()) {
    m_listbox->remove(*row);
    // An emptied list gets a new empty row, so that there is still a row to insert into.
    if (rows().empty()) create_empty_row(-1, 0);
  }
  return true;
}

void ExpressionView::listbox_expression_clicked_handler(int, double x, double y) {
  // Below the last row this is null, which turns the row operations into no-ops until another row
  // becomes current.
  set_current_row(m_listbox->get_row_at_y(static_cast<int>(y)));
  // The menu points from the view, which holds it.
  double view_x = x, view_y = y;
  m_listbox->translate_coordinates(*this, x, y, view_x, view_y);
  show_context_menu(view_x, view_y);
}

void ExpressionView::toggle_distinct() {
  m_distinct = !m_distinct;
  make_dirty();
}

// Quoting is left to the connection's builder; with no connection or no builder the name comes
// back unchanged.
std::string ExpressionView::quote_name(const std::string& name) const {
  auto builder = m_connection ? m_connection->builder() : nullptr;
  return builder ? builder->quote_id_names({name}, "") : name;
}

}  // namespace orvandel::interface::builder
