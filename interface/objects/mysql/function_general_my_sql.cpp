/*
 * Edits stored routines on two pages: one for routines with a body, with a parameter table, a
 * return type and a code editor, and one for functions that come from a library. On the first,
 * each table row is an object holding a parameter's text; cells write into it, and the signature
 * and test call are rebuilt from the rows after an edit. m_showing marks changes made by code, so
 * that they do not count as edits. The second page blocks its handlers for the same purpose. Both
 * take a MetaRoutine in load and save, and keep a return type that their list lacks.
 */
#include "interface/objects/mysql/function_general_my_sql.hpp"

#include <adwaita.h>

#include <map>

#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/helpers/string_helper.hpp"

namespace orvandel::interface::objects::mysql {

using model::meta::MetaRoutine;
using vossa::contracts::database::DbMetaType;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

// Names the part of a parameter that a table column edits. It is unscoped so that it passes as the
// plain int that add_column and field_of take.
enum Field { NAME, DIRECTION, TYPE, EXTRA, VALUE };

// Returns a reference, so that a cell's binding reads and its change handler writes the same
// string. Any number not listed falls through to the test value.
std::string& field_of(ParameterText& text, int field) {
  switch (field) {
    case NAME: return text.name;
    case DIRECTION: return text.direction;
    case TYPE: return text.type.word;
    case EXTRA: return text.type.extra;
    default: return text.value;
  }
}

// Empty without a selection, which callers take as "use the kept type". The position is checked
// against the list, since it may be the invalid position.
std::string selected_text(Gtk::DropDown& drop_down) {
  auto list = std::dynamic_pointer_cast<Gtk::StringList>(drop_down.get_model());
  const guint position = drop_down.get_selected();
  if (!list || position == GTK_INVALID_LIST_POSITION || position >= list->get_n_items()) return {};
  return list->get_string(position);
}

void select_text(Gtk::DropDown& drop_down, const std::string& text) {
  auto list = std::dynamic_pointer_cast<Gtk::StringList>(drop_down.get_model());
  const int found = list ? helpers::DataHelper::find_string_list(list, text, false) : -1;
  // A text the list lacks must clear the selection. Otherwise a recycled cell would go on showing
  // the type of the row it displayed before.
  drop_down.set_selected(found < 0 ? GTK_INVALID_LIST_POSITION : static_cast<guint>(found));
}

// Tells a drop-down how to get the text of an item, both for showing it and for searching the
// list.
Glib::RefPtr<Gtk::Expression<Glib::ustring>> string_expression() {
  return Gtk::PropertyExpression<Glib::ustring>::create(Gtk::StringObject::get_type(), "string");
}

}  // namespace

ParameterRow::ParameterRow() : Glib::ObjectBase(typeid(ParameterRow)) {}

Glib::RefPtr<ParameterRow> ParameterRow::create(ParameterText text) {
  auto row = Glib::make_refptr_for_instance<ParameterRow>(new ParameterRow());
  row->text = std::move(text);
  return row;
}

FunctionGeneralMySQL::FunctionGeneralMySQL(bool function)
    : FunctionGeneralMySQL(helpers::create_builder("/app/mysql/gtk/Objects/Routine/general_mysql.ui"), function) {}

FunctionGeneralMySQL::FunctionGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder, bool function)
    : Glib::ObjectBase("OrvandelFunctionGeneralMySQL"),
      m_function(function),
      m_name(helpers::get_widget<Gtk::Entry>(builder, "entry_routine_name")),
      m_return_type(helpers::get_widget<Gtk::DropDown>(builder, "combo_return_type")),
      m_return_extra(helpers::get_widget<Gtk::Entry>(builder, "entry_return_extra")),
      m_signature(helpers::get_widget<Gtk::Label>(builder, "label_routine_signature")),
      m_statement(helpers::get_widget<Gtk::Label>(builder, "label_routine_statement")),
      m_view(helpers::get_widget<Gtk::ColumnView>(builder, "view_parameters")),
      m_editor(Gtk::make_managed<editor::CodeView>()) {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  // The editor is a managed widget, so the box it is appended to owns it, and m_editor is only a
  // pointer to it.
  helpers::get_widget<Gtk::Box>(builder, "box_editor").append(*m_editor);
  m_editor->set_hexpand(true);
  m_editor->set_vexpand(true);
  helpers::get_widget<Gtk::Widget>(builder, "box_routine_return").set_visible(function);

  m_return_type.set_model(m_return_types);
  m_return_type.set_expression(string_expression());
  // The selection model wraps the store, so a selected position is also the index of the row in
  // m_store.
  m_selection = Gtk::MultiSelection::create(m_store);
  m_view.set_model(m_selection);
  add_column(_("Name"), NAME);
  // A MySQL function takes only input parameters, so the direction column is for procedures.
  if (!function) add_column(_("Direction"), DIRECTION);
  add_column(_("Type"), TYPE);
  add_column(_("Extra"), EXTRA);
  add_column(_("Test value"), VALUE);

  m_name.signal_changed().connect([this] { edited(); });
  m_return_extra.signal_changed().connect([this] { edited(); });
  m_return_type.property_selected().signal_changed().connect([this] {
    // Selection moves made while the page loads or fills its lists are not choices and must leave
    // the kept type and the suffix alone.
    if (m_showing) return;
    // Another type takes none of the old one's signedness or character set.
    m_return_kept.clear();
    m_return_suffix.clear();
    edited();
  });
  // The body appears in neither label, so an edit of it only marks the page dirty and skips the
  // rebuilding that edited() does on each keystroke elsewhere.
  m_editor->signal_changed().connect([this] {
    if (!m_showing) make_dirty_and_event();
  });
  helpers::get_widget<Gtk::Expander>(builder, "expander_signature")
      .property_expanded()
      .signal_changed()
      .connect([this] { update_signature(); });
  // Runs the row action first and edited() after it, so that the labels are built from the new
  // order and number of rows.
  auto rows_changed = [this](std::function<void()> action) {
    return [this, action] {
      action();
      edited();
    };
  };
  // The buttons leave the keyboard where it was: Return after "+" is no second row.
  for (const char* id : {"button_append", "button_delete", "button_up", "button_down"})
    helpers::get_widget<Gtk::Button>(builder, id).set_focus_on_click(false);
  helpers::get_widget<Gtk::Button>(builder, "button_append").signal_clicked().connect(rows_changed([this] {
    m_store->append(ParameterRow::create());
  }));
  helpers::get_widget<Gtk::Button>(builder, "button_delete").signal_clicked().connect(rows_changed([this] {
    rows_delete();
  }));
  helpers::get_widget<Gtk::Button>(builder, "button_up").signal_clicked().connect(rows_changed([this] {
    rows_move_up();
  }));
  helpers::get_widget<Gtk::Button>(builder, "button_down").signal_clicked().connect(rows_changed([this] {
    rows_move_down();
  }));
}

// Adds one table column for one field. Setup builds a cell widget and its handlers once; the view
// then reuses that cell for different rows, and bind puts the current row's text into it. The
// handlers therefore look their row up when they run and never hold on to one.
void FunctionGeneralMySQL::add_column(const char* title, int field) {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this, field](const Glib::RefPtr<Gtk::ListItem>& item) {
    // The handlers hold a plain pointer to the list item. A counted reference inside handlers of
    // the item's own child would form a cycle, and neither would be freed.
    Gtk::ListItem* raw = item.get();
    auto row_of = [raw]() { return std::dynamic_pointer_cast<ParameterRow>(raw->get_item()); };
    // A cell a click or Tab goes into picks its row, which Delete and the moves then act on.
    auto picks_row = [this, raw](Gtk::Widget& cell) {
      auto focus = Gtk::EventControllerFocus::create();
      focus->signal_enter().connect([this, raw] {
        const guint position = raw->get_position();
        // A row that is already selected is left alone, so that focusing one of several selected
        // rows keeps them all. Otherwise the row replaces the selection, which is what the second
        // argument asks for.
        if (position != GTK_INVALID_LIST_POSITION && !m_selection->is_selected(position))
          m_selection->select_item(position, true);
      });
      cell.add_controller(focus);
    };
    if (field == DIRECTION || field == TYPE) {
      auto* drop_down =
          Gtk::make_managed<Gtk::DropDown>(field == DIRECTION ? m_directions : m_types, string_expression());
      drop_down->set_valign(Gtk::Align::CENTER);
      // Only the type list can be searched; the list of directions has no search field.
      drop_down->set_enable_search(field == TYPE);
      drop_down->property_selected().signal_changed().connect([this, drop_down, row_of, field] {
        auto row = row_of();
        // No selection also means that the list lacks the row's type. Writing that back would
        // erase a type that came from the routine, so the row's text stays as it is.
        if (m_showing || !row || drop_down->get_selected() == GTK_INVALID_LIST_POSITION) return;
        const std::string picked = selected_text(*drop_down);
        // Selecting the value the row already has is no edit. Going on would drop the type's
        // suffix and mark the page dirty for nothing.
        if (field_of(row->text, field) == picked) return;
        field_of(row->text, field) = picked;
        // The suffix was parsed with the former type and does not carry over to the new one. The
        // extra text stays, since the user can see and change it in its own column.
        if (field == TYPE) row->text.type.suffix.clear();
        edited();
      });
      picks_row(*drop_down);
      raw->set_child(*drop_down);
      return;
    }
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_has_frame(true);
    if (field == NAME) entry->set_placeholder_text(_("Parameter name"));
    if (field == EXTRA) entry->set_placeholder_text("<length> | <precision,scale> | <enum values> | <set values>");
    if (field == VALUE) entry->set_placeholder_text(_("Test value"));
    entry->signal_changed().connect([this, entry, row_of, field] {
      auto row = row_of();
      // A cell between rows has no item, and text set by bind is the row's own, so neither is
      // written back.
      if (m_showing || !row) return;
      field_of(row->text, field) = entry->get_text();
      // A test value belongs to the test run, not to the routine: it changes nothing to save.
      if (field == VALUE) update_signature();
      else edited();
    });
    picks_row(*entry);
    raw->set_child(*entry);
  });
  factory->signal_bind().connect([this, field](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto row = std::dynamic_pointer_cast<ParameterRow>(item->get_item());
    if (!row) return;
    // Setting a cell's selection or text fires the same signals as the user does. Without the
    // flag, scrolling a row into view would mark the page dirty.
    m_showing = true;
    if (auto* drop_down = dynamic_cast<Gtk::DropDown*>(item->get_child()))
      select_text(*drop_down, field_of(row->text, field));
    else if (auto* entry = dynamic_cast<Gtk::Entry*>(item->get_child())) entry->set_text(field_of(row->text, field));
    m_showing = false;
  });
  auto column = Gtk::ColumnViewColumn::create(title, factory);
  column->set_expand(true);
  column->set_resizable(true);
  m_view.append_column(column);
}

// The common end of every edit except those of the body and of test values. Name and extra fields
// call it straight from their signals, so the flag is tested here for them.
void FunctionGeneralMySQL::edited() {
  if (m_showing) return;
  update_signature();
  // Every part of the definition is saved with the routine, so every edit is an unsaved change.
  make_dirty_and_event();
}

void FunctionGeneralMySQL::initialize_async(const Connection& conn, const std::string& database,
                                            const std::string& schema, AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  WorkPage::initialize_async(conn, database, schema, {});
  // The editor is set up with the user's settings and the connection's server before load gives it
  // a body.
  m_editor->initialize(helpers::ServiceHelper::setting(), conn->get_server(), true);
  m_showing = true;
  fill_text_model_with_type(m_directions, DbMetaType::ROUTINE_DIRECTION, true, "");
  fill_text_model_with_type(m_types, DbMetaType::COLUMN_TYPE, false, "");
  fill_text_model_with_type(m_return_types, DbMetaType::COLUMN_TYPE, false, "");
  // Filling the list may leave an entry selected. Clearing it keeps a new function from showing a
  // return type that nobody chose.
  m_return_type.set_selected(GTK_INVALID_LIST_POSITION);
  m_showing = false;
  update_signature();
  m_dirty = false;
  // The callback may be empty. If given, it is passed to the main loop with a successful result
  // once the lists are filled and the page is marked unchanged.
  if (!callback) return;
  vossa::foundation::invoke_on_main_loop([callback] { callback(std::make_shared<AsyncResult<void>>()); },
                                         G_PRIORITY_DEFAULT);
}

// Shows a routine. An object of another kind is refused before any widget is touched.
void FunctionGeneralMySQL::load(const MetaObjectPtr& object) {
  auto routine = std::dynamic_pointer_cast<MetaRoutine>(object);
  g_return_if_fail(routine != nullptr);
  m_showing = true;
  m_name.set_text(routine->get_name());
  if (m_function) {
    // The type is split three ways: the word goes to the drop-down and the extra to its entry,
    // while the suffix has no widget and is only remembered, so that write can put the whole type
    // together again.
    const TypeText returns = TypeText::parse(routine->get_return_type());
    select_text(m_return_type, returns.word);
    m_return_kept = m_return_type.get_selected() == GTK_INVALID_LIST_POSITION ? returns.word : "";
    m_return_extra.set_text(returns.extra);
    m_return_suffix = returns.suffix;
  }
  // The rows are the routine's: a reload after a save replaces them. The test values typed are
  // the user's and stay with the parameters of the same name.
  std::map<std::string, std::string> values;
  // The values are gathered before the store is emptied. Rows without a name or a value are passed
  // over, and of two rows with the same name the later one's value is kept.
  for (guint i = 0; i < m_store->get_n_items(); ++i) {
    const auto& text = m_store->get_item(i)->text;
    if (!text.name.empty() && !text.value.empty()) values[text.name] = text.value;
  }
  m_store->remove_all();
  for (const auto& entry : routine->get_parameters()) {
    auto text = ParameterText::parse(entry);
    // A value that comes with the parameter itself wins over the one typed earlier.
    if (auto kept = values.find(text.name); kept != values.end() && text.value.empty()) text.value = kept->second;
    m_store->append(ParameterRow::create(std::move(text)));
  }
  m_editor->set_text(routine->get_body());
  m_showing = false;
  update_signature();
  m_dirty = false;
}

// Copies the page into a routine, for saving as well as for a test run. `with_values` decides
// whether each parameter's text includes its test value.
void FunctionGeneralMySQL::write(const MetaObjectPtr& object, bool with_values) {
  auto routine = std::dynamic_pointer_cast<MetaRoutine>(object);
  g_return_if_fail(routine != nullptr);
  routine->set_name(vossa::helpers::StringHelper::trim(m_name.get_text()));
  if (m_function) {
    // The chosen word comes first, then the kept one. For a loaded type the list lacks, the
    // drop-down is empty, and the kept word preserves the type.
    const std::string word = selected_text(m_return_type);
    routine->set_return_type(TypeText{word.empty() ? m_return_kept : word,
                                      vossa::helpers::StringHelper::trim(m_return_extra.get_text()), m_return_suffix}
                                 .compose());
  }
  std::vector<std::string> parameters;
  for (guint i = 0; i < m_store->get_n_items(); ++i) {
    // A row that composes to nothing, such as one just added and never filled in, is left out of
    // the routine.
    const std::string entry = vossa::helpers::StringHelper::trim(m_store->get_item(i)->text.compose(with_values));
    if (!entry.empty()) parameters.push_back(entry);
  }
  routine->set_parameters(parameters);
  routine->set_body(m_editor->get_text());
}

// Writes without test values, which are no part of the definition, and then counts the page as
// unchanged.
void FunctionGeneralMySQL::save(const MetaObjectPtr& object) {
  write(object, false);
  m_dirty = false;
}

// Leaves the dirty mark as it was: filling an object with test values does not save the user's
// edits.
void FunctionGeneralMySQL::save_with_value(const MetaObjectPtr& object) { write(object, true); }

std::string FunctionGeneralMySQL::get_signature() const {
  std::string signature;
  if (m_function) {
    // The cast is needed because selected_text takes a drop-down it could change; it only reads
    // from it.
    const std::string word = selected_text(const_cast<Gtk::DropDown&>(m_return_type));
    signature = TypeText{word.empty() ? m_return_kept : word, m_return_extra.get_text(), m_return_suffix}.compose();
    // The space goes in only after a return type, so a function without one starts directly with
    // its name.
    if (!signature.empty()) signature += " ";
  }
  signature += m_name.get_text() + "(";
  for (guint i = 0; i < m_store->get_n_items(); ++i)
    signature += (i ? ", " : "") + m_store->get_item(i)->text.compose(false);
  return signature + ")";
}

// Builds the test call from the values exactly as typed, so a string needs its own quotes. A
// procedure p with the values 1 and 'x' gives CALL p(1, 'x'), and a function gives SELECT instead.
std::string FunctionGeneralMySQL::get_statement() const {
  std::string statement = std::string(m_function ? "SELECT " : "CALL ") + m_name.get_text() + "(";
  for (guint i = 0; i < m_store->get_n_items(); ++i) statement += (i ? ", " : "") + m_store->get_item(i)->text.value;
  return statement + ")";
}

void FunctionGeneralMySQL::update_signature() {
  // The labels read their text as markup, so a "&" or an angle bracket in a name, an enum list or
  // a value has to be escaped to show as itself.
  m_signature.set_markup(Glib::Markup::escape_text(get_signature()));
  m_statement.set_markup(Glib::Markup::escape_text(get_statement()));
}

FunctionExternalMySQL::FunctionExternalMySQL()
    : FunctionExternalMySQL(helpers::create_builder("/app/mysql/gtk/Objects/Routine/external_mysql.ui")) {}

FunctionExternalMySQL::FunctionExternalMySQL(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelFunctionExternalMySQL"),
      m_name(FormRows::entry(builder, "text_external_name")),
      m_return(FormRows::combo(builder, "combo_external_return")),
      m_aggregate(GTK_SWITCH(helpers::get_widget<Gtk::Widget>(builder, "switch_external_aggregate").gobj())),
      m_library(FormRows::entry(builder, "text_external_library")) {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  FormRows::set_model(m_return, m_returns);
  // As soon as the selection moves, the stored type that the list lacked is given up, and save
  // takes what the row shows.
  m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_return), "selected", [this] {
    m_return_kept.clear();
    make_dirty_and_event();
  }));
  m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_aggregate), "active", [this] { make_dirty_and_event(); }));
  for (auto* row : {m_name, m_library})
    m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(row), "text", [this] { make_dirty_and_event(); }));
}

void FunctionExternalMySQL::initialize_async(const Connection& conn, const std::string& database,
                                             const std::string& schema, AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  // Blocked before the list is filled, because filling it and selecting the first entry both move
  // the selection that the handlers watch.
  for (auto& handler : m_handlers) handler.block();
  WorkPage::initialize_async(conn, database, schema, std::move(callback));
  fill_text_model_with_type(m_returns, DbMetaType::ROUTINE_RETURN_TYPE, false, "");
  // A new function starts with the first return type of the list; load replaces it with the stored
  // one.
  adw_combo_row_set_selected(m_return, 0);
  for (auto& handler : m_handlers) handler.unblock();
  m_dirty = false;
}

void FunctionExternalMySQL::load(const MetaObjectPtr& object) {
  auto routine = std::dynamic_pointer_cast<MetaRoutine>(object);
  g_return_if_fail(routine != nullptr);
  for (auto& handler : m_handlers) handler.block();
  FormRows::set_text(m_name, routine->get_name());
  // A return type missing from the list leaves the row without a selection and is kept here, so
  // that saving without a new choice does not lose it.
  m_return_kept = FormRows::select(m_return, routine->get_return_type()) ? "" : routine->get_return_type();
  // Only the exact text "true" turns the switch on; a missing attribute or any other text turns it
  // off.
  gtk_switch_set_active(m_aggregate, routine->get_attribute_or("AGGREGATE") == "true");
  FormRows::set_text(m_library, routine->get_attribute_or("SONAME"));
  for (auto& handler : m_handlers) handler.unblock();
  m_dirty = false;
}

void FunctionExternalMySQL::save(const MetaObjectPtr& object) {
  auto routine = std::dynamic_pointer_cast<MetaRoutine>(object);
  g_return_if_fail(routine != nullptr);
  routine->set_name(FormRows::text(m_name));
  routine->set_return_type(FormRows::selected_or(m_return, m_return_kept));
  // The attribute is written in both states, so turning the switch off replaces an earlier "true".
  routine->set_attribute("AGGREGATE", gtk_switch_get_active(m_aggregate) ? "true" : "false");
  routine->set_attribute("SONAME", FormRows::text(m_library));
  m_dirty = false;
}

}  // namespace orvandel::interface::objects::mysql
