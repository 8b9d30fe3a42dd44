/*
 * Edits a table's columns in a grid and, for the settings that fit only some types, in a detail
 * pane below one shared set of MetaColumn objects. Selecting a row makes its column m_detail and
 * fills the pane with the pane's handlers blocked, so that showing is not mistaken for editing.
 * Edits from either side write into the column and mark the page as changed. A new type or virtual
 * flag also decides anew which detail rows are visible. Character sets and collations arrive later
 * than the grid, and m_loading and m_lists_changing mark the times when signals do not come from
 * the user.
 */
#include "interface/objects/mysql/my_sql_page_column.hpp"

#include <algorithm>

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/listbox.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include "interface/contracts/meta_item.hpp"
#include "interface/contracts/row_selection.hpp"
#include "interface/datagrid/type_values_dialog.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/dialogs/text_view_dialog.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/helpers/string_helper.hpp"

namespace orvandel::interface::objects::mysql {

using model::meta::MetaColumn;
using model::meta::MetaTable;
using vossa::contracts::database::DbMetaType;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

// Marks the columns that came from the server, whose type a name never presets.
constexpr const char* LOADED = "LOADED";
// The focus controller made with a name cell is kept under this key, so that the bind step can
// find it again.
constexpr const char* FOCUS = "orvandel-name-focus";

// The cast is unchecked and relies on the rows of this page being MetaColumn objects, as rows_of
// supplies them.
MetaColumn& as_column(MetaCells::Object& object) { return static_cast<MetaColumn&>(object); }

// The decimal number at the start of a text (leading blanks and one sign allowed); 0 without digits.
long long leading_decimal(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool negative = false;
  // The character is compared first and then stepped over, for a plus as well as a minus. "
  // -12abc" gives -12 and "abc" gives 0.
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && g_ascii_isdigit(text[i]); ++i) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

// Names are neither trimmed nor filtered: "CHAR,BIT" gives two names, "CHAR," gives CHAR and an
// empty one, and an empty list gives a single empty name. After the last piece start lies past the
// end, which stops the loop.
std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Types whose size is read alike: a change within a family keeps the length, a change to another
// family gives the new type's own.
enum class Family { UNKNOWN, INTEGER, TEXT_SIZED, DECIMAL, FLOAT, BIT, TIME, UNSIZED };
// Holds the column's last recognized family as a number. UNKNOWN is 0 and is not stored, so a zero
// under this key can be read as nothing remembered yet.
constexpr const char* FAMILY = "orvandel-type-family";

// Compares whole words in capitals, so the argument should come from base_type. A half-typed or
// unlisted word gives UNKNOWN, which type_changed takes as a sign to wait.
Family family_of(const std::string& base) {
  static const std::pair<Family, std::vector<const char*>> families[] = {
      {Family::INTEGER, {"TINYINT", "SMALLINT", "MEDIUMINT", "INT", "INTEGER", "BIGINT", "YEAR"}},
      {Family::TEXT_SIZED, {"CHAR", "VARCHAR", "BINARY", "VARBINARY", "NCHAR", "NVARCHAR"}},
      {Family::DECIMAL, {"DECIMAL", "NUMERIC", "DEC", "FIXED"}},
      {Family::FLOAT, {"FLOAT", "DOUBLE", "REAL"}},
      {Family::BIT, {"BIT"}},
      {Family::TIME, {"DATETIME", "TIMESTAMP", "TIME"}},
      {Family::UNSIZED,
       {"TINYTEXT",
        "TEXT",
        "MEDIUMTEXT",
        "LONGTEXT",
        "TINYBLOB",
        "BLOB",
        "MEDIUMBLOB",
        "LONGBLOB",
        "JSON",
        "DATE",
        "BOOL",
        "BOOLEAN",
        "ENUM",
        "SET",
        "UUID",
        "INET4",
        "INET6",
        "GEOMETRY",
        "POINT",
        "LINESTRING",
        "POLYGON",
        "MULTIPOINT",
        "MULTILINESTRING",
        "MULTIPOLYGON",
        "GEOMETRYCOLLECTION"}}};
  for (const auto& [family, words] : families)
    for (const char* word : words)
      if (base == word) return family;
  return Family::UNKNOWN;
}

// The size a type takes when it is chosen anew: a character type the preset 64, a decimal (10,0),
// anything else none (the server's own default).
void reset_size(MetaColumn& column, Family family) {
  column.set_length(family == Family::TEXT_SIZED ? 64 : family == Family::DECIMAL ? 10 : 0);
  column.set_scale(0);
}

// The rows of a list or tree store of texts as choices, each top-level row with children a heading.
std::vector<MetaCells::Choice> tree_choices(const Glib::RefPtr<Gtk::TreeModel>& model) {
  // Reads two levels and flattens them: a heading with two children becomes three choices, of
  // which the first is marked as a group. Rows of a flat list have no children and so become plain
  // choices.
  std::vector<MetaCells::Choice> choices;
  for (const auto& row : model->children()) {
    const bool group = !row.children().empty();
    choices.push_back({row.get_value(FormRows::text_column()), group});
    for (const auto& child : row.children()) choices.push_back({child.get_value(FormRows::text_column()), false});
  }
  return choices;
}

}  // namespace

MySQLPageColumn::MySQLPageColumn()
    : MySQLPageColumn(helpers::create_builder("/app/mysql/gtk/Objects/Table/mysql/column.ui")) {}

MySQLPageColumn::MySQLPageColumn(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelMySQLPageColumn"),
      ListPage(builder),
      m_preferences(helpers::get_widget<Gtk::ListBox>(builder, "preferences")),
      m_combo_virtualtype(FormRows::combo(builder, "combo_virtualtype")),
      m_row_expression(FormRows::entry(builder, "action_row_expression")),
      m_row_enumvalues(FormRows::entry(builder, "action_row_enumvalues")),
      m_row_srid(FormRows::entry(builder, "action_row_srid")),
      m_combo_charset(FormRows::combo(builder, "combo_charset")),
      m_combo_collation(FormRows::combo(builder, "combo_collation")),
      m_spin_keylength(helpers::get_widget<Gtk::SpinButton>(builder, "action_spin_keylength")),
      m_switch_binary(helpers::get_widget<Gtk::Switch>(builder, "switch_binary")),
      m_switch_autoincrement(helpers::get_widget<Gtk::Switch>(builder, "switch_autoincrement")),
      m_switch_unsigned(helpers::get_widget<Gtk::Switch>(builder, "switch_unsigned")),
      m_switch_fillzero(helpers::get_widget<Gtk::Switch>(builder, "switch_fillzero")),
      m_switch_current(helpers::get_widget<Gtk::Switch>(builder, "switch_current")),
      m_switch_generated(helpers::get_widget<Gtk::Switch>(builder, "switch_generated")),
      m_defaults(FormRows::text_list_store()),
      m_types(FormRows::text_tree_store()) {
  // Rows that are added, removed or moved go through column_model_changed. While load() fills the
  // store, m_loading holds this back.
  get_rows_store()->signal_items_changed().connect([this](guint, guint, guint) {
    if (!m_loading) column_model_changed(*get_rows_store());
  });
  get_model()->signal_selection_changed().connect([this](guint, guint) { selection_changed_handler(); });
  setup_cells();
  setup_details();
}

// The rows refer to the table's own column objects. Anything that is not a table has no rows.
ITablePage::MetaList MySQLPageColumn::rows_of(const model::meta::MetaObject& object) const {
  MetaList rows;
  if (auto* table = dynamic_cast<const MetaTable*>(&object))
    for (const auto& column : table->get_columns()) rows.push_back(column);
  return rows;
}

// The whole column list is replaced, so the order of the rows becomes the order of the columns and
// a row that is gone drops its column. The new list is built aside and moved in at the end.
void MySQLPageColumn::store_rows(model::meta::MetaObject& object, const MetaList& rows) const {
  auto* table = dynamic_cast<MetaTable*>(&object);
  if (!table) return;
  std::vector<std::shared_ptr<MetaColumn>> columns;
  for (const auto& row : rows)
    if (auto column = std::dynamic_pointer_cast<MetaColumn>(row)) columns.push_back(column);
  table->get_columns() = std::move(columns);
}

void MySQLPageColumn::load(const MetaObjectPtr& object) {
  // Loaded columns keep the ordinals the server gave them.
  m_loading = true;
  ListPage::load(object);
  m_loading = false;
}

// The mark sets loaded columns apart from rows added later. It keeps name_committed from giving
// them a type and lets the name cell remember their first name.
void MySQLPageColumn::rows_loaded() {
  for (const auto& row : get_rows()) row->set_data(LOADED, 1);
}

// Cuts the first word of letters, digits and underscores: " varchar(64) binary" gives VARCHAR and
// "int unsigned" gives INT. Blank text gives an empty result. The capitals matter, because
// family_of and the detail rows compare exactly.
std::string MySQLPageColumn::base_type(const std::string& raw_type) {
  std::size_t start = raw_type.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  std::size_t end = start;
  while (end < raw_type.size() && (g_ascii_isalnum(raw_type[end]) || raw_type[end] == '_')) ++end;
  std::string base = raw_type.substr(start, end - start);
  for (auto& c : base) c = g_ascii_toupper(c);
  return base;
}

// ---- grid cells --------------------------------------------------------------------------------

void MySQLPageColumn::setup_cells() {
  // One handler serves the cells below that take it; the name cell reports its changes itself.
  auto changed = changed_handler();
  MetaCells::CellRecipe name_cell{
      [] {
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        auto focus = Gtk::EventControllerFocus::create();
        entry->add_controller(focus);
        // The entry holds the controller once it is added, so the plain pointer stays valid as
        // long as the entry does.
        entry->set_data(FOCUS, focus.get());
        return entry;
      },
      [](Gtk::Widget& widget, MetaCells::Object& object) {
        static_cast<Gtk::Entry&>(widget).set_text(object.get_name());
      },
      [this](Gtk::Widget& widget, const MetaCells::ObjectPtr& object) {
        auto& entry = static_cast<Gtk::Entry&>(widget);
        auto column = std::static_pointer_cast<MetaColumn>(object);
        // The handlers below hold the column of this one binding. Their connections are returned
        // so that they can be cut when the cell is given another row.
        std::vector<sigc::connection> connections;
        connections.push_back(entry.signal_changed().connect([this, &entry, column] {
          // The first name of a loaded column lets the DDL rename it.
          if (column->get_data(LOADED) && !column->get_attribute("__name__"))
            column->set_attribute("__name__", column->get_name());
          // Must come after the attribute is set, since the old name is gone from here on.
          // Renaming id to key and then to code leaves "__name__" at id.
          column->set_name(entry.get_text());
          make_dirty_and_event();
        }));
        // Enter commits the name before moving on. If the move also makes the cell lose its focus,
        // the second commit returns at once when the column has a type by then.
        connections.push_back(entry.signal_activate().connect([this, &entry, column] {
          name_committed(*column);
          name_activated(entry);
        }));
        // A name is committed by Enter or by leaving its cell.
        auto* focus = static_cast<Gtk::EventControllerFocus*>(entry.get_data(FOCUS));
        if (focus) connections.push_back(focus->signal_leave().connect([this, column] { name_committed(*column); }));
        return connections;
      },
      {}};
  name_cell.text = [](MetaCells::Object& object) { return object.get_name(); };
  set_cells("column_name", MetaCells::make(std::move(name_cell)));
  // The choices are passed as functions because the cells are set up in the constructor, while
  // m_types is filled later by initialize_async.
  set_cells("column_type",
            MetaCells::entry_with_choices([](MetaCells::Object& o) { return as_column(o).get_raw_type(); },
                                          [this](MetaCells::Object& o, const std::string& text) {
                                            type_changed(as_column(o), text);
                                            // The detail rows depend on the base word of the type,
                                            // so they are checked again after each edit of the
                                            // text.
                                            update_extension_visible(as_column(o));
                                          },
                                          changed, [this] { return tree_choices(m_types); }, {"raw_type"},
                                          [this] { return type_completions(); }));
  // Text goes through leading_decimal, so "12abc" is taken as 12 and an emptied cell as 0.
  set_cells("column_length",
            MetaCells::entry(
                [](MetaCells::Object& o) { return std::to_string(as_column(o).get_length()); },
                [](MetaCells::Object& o, const std::string& text) { as_column(o).set_length(leading_decimal(text)); },
                changed, {}, {"length"}));
  set_cells("column_scale",
            MetaCells::entry([](MetaCells::Object& o) { return std::to_string(as_column(o).get_scale()); },
                             [](MetaCells::Object& o, const std::string& text) {
                               const long long scale = leading_decimal(text);
                               // The scale is stored in 8 bits. Without the clamp 300 would wrap
                               // to 44; with it 300 becomes 255 and -1 becomes 0.
                               as_column(o).set_scale(static_cast<std::uint8_t>(std::clamp<long long>(scale, 0, 255)));
                             },
                             changed, {}, {"scale"}));
  // Wraps a setter so that the detail rows are checked right after the flag is written. The order
  // matters, because the check reads the column.
  auto with_visibility = [this](std::function<void(MetaColumn&, bool)> set) {
    return [this, set](MetaCells::Object& o, bool value) {
      set(as_column(o), value);
      update_extension_visible(as_column(o));
    };
  };
  // The toggle shows the not-null flag, so an active cell means that the column refuses NULL,
  // whatever the cell's name suggests.
  set_cells("column_null", MetaCells::toggle([](MetaCells::Object& o) { return as_column(o).get_not_null(); },
                                             with_visibility([](MetaColumn& c, bool v) { c.set_not_null(v); }), changed,
                                             {"not_null"}));
  set_cells("column_virtual", MetaCells::toggle([](MetaCells::Object& o) { return as_column(o).get_is_virtual(); },
                                                with_visibility([](MetaColumn& c, bool v) { c.set_is_virtual(v); }),
                                                changed, {"is_virtual"}));
  // The bind step connects nothing: key_changed_handler finds the column from the clicked box
  // itself.
  MetaCells::CellRecipe key_cell{
      [this] { return make_primary_box(); },
      [](Gtk::Widget& widget, MetaCells::Object& object) { show_primary_value(widget, &as_column(object)); },
      [](Gtk::Widget&, const MetaCells::ObjectPtr&) { return std::vector<sigc::connection>{}; },
      {"is_primary_key", "primary_ordinal", "primary_order"}};
  key_cell.fill = true;
  set_cells("column_key", MetaCells::make(std::move(key_cell)));
  set_cells("column_default",
            MetaCells::entry_with_choices(
                [](MetaCells::Object& o) { return as_column(o).get_default_value(); },
                [](MetaCells::Object& o, const std::string& text) { as_column(o).set_default_value(text); }, changed,
                [this] { return tree_choices(m_defaults); }));
  set_cells("column_comment",
            MetaCells::entry([](MetaCells::Object& o) { return o.get_comment(); },
                             [](MetaCells::Object& o, const std::string& text) { o.set_comment(text); }, changed,
                             [this](Gtk::Entry& entry, const MetaCells::ObjectPtr&) {
                               auto* dialog = new dialogs::TextViewDialog(entry, _("Comment"));
                               present_owned(dialog);
                             }));
}

// The texts are changed in the copied choices, headings included, so the list opened from the cell
// still shows the spelling of m_types.
std::vector<MetaCells::Choice> MySQLPageColumn::type_completions() const {
  // A type typed is completed in capitals, as the statements spell their words.
  auto choices = tree_choices(m_types);
  for (auto& choice : choices)
    for (auto& c : choice.text) c = g_ascii_toupper(c);
  return choices;
}

// Runs while the text is being edited. Going from INT to VARCHAR, the words up to "VARCHA" are
// unknown and leave the size alone; the full word then sets length 64 and scale 0. Going from
// VARCHAR to CHAR stays within a family and keeps the length.
void MySQLPageColumn::type_changed(MetaColumn& column, const std::string& text) {
  // The family of the last type typed in full: a word on its way ("VARCH") changes nothing.
  const auto stored = column.get_data(FAMILY);
  // Without a remembered family the type the column still holds is used, so this must be read
  // before set_raw_type below.
  const Family before = stored ? static_cast<Family>(stored) : family_of(base_type(column.get_raw_type()));
  // Remembered before the text is overwritten. Otherwise a half-typed word would be all the next
  // call could see, and the change of family would be missed.
  if (!stored && before != Family::UNKNOWN) column.set_data(FAMILY, static_cast<std::int64_t>(before));
  column.set_raw_type(text);
  const Family after = family_of(base_type(text));
  // The text itself is already stored, but size and remembered family wait for a word that is
  // known.
  if (after == Family::UNKNOWN) return;
  // A column whose former type is unknown, such as a new one, keeps the size it has.
  if (after != before && before != Family::UNKNOWN) reset_size(column, after);
  column.set_data(FAMILY, static_cast<std::int64_t>(after));
}

// Called on Enter and when the name cell loses the focus, so it has to bear being called twice for
// one name. A type that is already there ends it at once.
void MySQLPageColumn::name_committed(MetaColumn& column) {
  // Only a new column without a type takes one from its name, and an empty name is none.
  if (column.get_data(LOADED) || !column.get_raw_type().empty() || column.get_name().empty()) return;
  // Without a connection the column simply stays without a type, and a later commit can try again.
  auto connection = get_connection();
  if (!connection) return;
  helpers::DataHelper::take_type_with_name(*connection, column);
  // The column may have a type now, so the pane, which shows all rows for an empty type, is
  // narrowed to fit.
  update_extension_visible(column);
  make_dirty_and_event();
}

void MySQLPageColumn::name_activated(Gtk::Entry&) {
  const guint next = row_focus_next();
  // The invalid position means that there is no row to move to, so the view stays where it is.
  if (next == GTK_INVALID_LIST_POSITION) return;
  reveal_row(next);
}

void MySQLPageColumn::key_changed_handler(Gtk::GestureClick& gesture, int n_press, double, double) {
  // Claimed as the other cells claim theirs: the row does not take the focus, which would put a
  // text cell of the row into editing (the list page selects the row).
  gesture.set_state(Gtk::EventSequenceState::CLAIMED);
  // The gesture answers the primary button only; the second press of a double click is no new click.
  if (n_press != 1) return;
  auto* box = gesture.get_widget();
  auto object = box ? MetaCells::object_of(*box) : nullptr;
  auto column = std::dynamic_pointer_cast<MetaColumn>(object);
  if (!column) return;
  auto store = std::static_pointer_cast<Gio::ListModel>(get_rows_store());
  // Clicks walk through a cycle: no key, key with order 0, order 1, order 2, then no key again.
  if (!column->get_is_primary_key()) {
    column->set_is_primary_key(true);
    // Joining or leaving the key can shift the positions of the key columns, so it is given the
    // whole store. Changing only the order of a key column skips this step.
    update_primary_ordinal(store, *column);
    update_extension_visible(*column);
  } else if (column->get_primary_order() < 2) {
    column->set_primary_order(static_cast<std::uint8_t>(column->get_primary_order() + 1));
  } else {
    column->set_is_primary_key(false);
    // The order goes back to 0, so that the next click starts the cycle from its beginning.
    column->set_primary_order(0);
    update_primary_ordinal(store, *column);
    update_extension_visible(*column);
  }
  make_dirty_and_event();
}

// ---- initialize ----------------------------------------------------------------------------------

void MySQLPageColumn::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                       AsyncCallback<void> callback) {
  // The connection is dereferenced below, so a null one is turned away here with a logged warning,
  // and the callback is not run.
  g_return_if_fail(conn != nullptr);
  // The base class gets an empty callback, because the caller's own is run at the end of this
  // method.
  WorkPage::initialize_async(conn, database, schema, {});
  fill_type_model(*conn, m_types);
  fill_list_store_with_type(m_defaults, DbMetaType::COLUMN_DEFAULT, true, "");
  fill_text_model_with_type(m_model_virtualtype, DbMetaType::VIRTUAL_TYPE, true, "");
  // Holds the connection by reference, which is fine because it is used only within this call.
  auto first = [&conn](DbMetaType kind) { return FormRows::first_query(*conn, kind); };
  // The character sets and collations serve the details only: the grid does not wait for them, and
  // the column shown meanwhile shows its own as they come.
  fill_lists_async({{m_model_charset, first(DbMetaType::CHARSET)}, {m_model_collation, first(DbMetaType::COLLATION)}},
                   {});
  // Filling the lists is not an edit, so the page starts out as unchanged.
  m_dirty = false;
  // Success here speaks for the steps up to this point only; the character sets and collations may
  // still be on their way.
  if (callback) callback(std::make_shared<AsyncResult<void>>());
}

// ---- details -----------------------------------------------------------------------------------

void MySQLPageColumn::setup_details() {
  // A list that changes leaves the column as it is and shows its value again.
  for (const auto& list : {m_model_charset, m_model_collation})
    FormRows::hold_choice(
        list, m_lists_changing,
        [this] {
          if (!m_detail) return;
          // Selecting the value again would otherwise look like a choice by the user, be written
          // to the column and mark the page as changed.
          for (auto& handler : m_detail_handlers) handler.block();
          show_text_choices(*m_detail);
          for (auto& handler : m_detail_handlers) handler.unblock();
        },
        *this);
  FormRows::set_model(m_combo_virtualtype, m_model_virtualtype);
  FormRows::set_model(m_combo_charset, m_model_charset);
  FormRows::set_model(m_combo_collation, m_model_collation);
  // Ties a widget's property to a write into the shown column. The connection goes into
  // m_detail_handlers, which bind_details blocks; a handler kept out of that list would write back
  // while a column is merely being shown.
  auto on = [this](GtkWidget* widget, const char* property, std::function<void(MetaColumn&)> write) {
    m_detail_handlers.push_back(FormRows::on_notify(widget, property, [this, write] { detail_changed(write); }));
  };
  on(GTK_WIDGET(m_combo_virtualtype), "selected",
     [this](MetaColumn& c) { c.set_virtual_type(FormRows::selected(m_combo_virtualtype)); });
  on(GTK_WIDGET(m_row_expression), "text",
     [this](MetaColumn& c) { c.set_expression(FormRows::text(m_row_expression)); });
  on(GTK_WIDGET(m_row_enumvalues), "text",
     [this](MetaColumn& c) { c.set_enum_values(FormRows::text(m_row_enumvalues)); });
  // The SRID, the character set and the collation do not use the helper above, because they check
  // the new value before anything is written.
  m_detail_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_row_srid), "text", [this] { srid_changed(); }));
  m_detail_handlers.push_back(
      FormRows::on_notify(GTK_WIDGET(m_combo_charset), "selected", [this] { charset_changed_handler(); }));
  m_detail_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_combo_collation), "selected", [this] {
    // A list being refilled moves the selection by itself, and that must not reach the column.
    if (m_lists_changing || !m_detail) return;
    const std::string collation = FormRows::selected(m_combo_collation);
    // A notification that brings no new value must not mark the page as changed.
    if (collation == m_detail->get_collation()) return;
    detail_changed([collation](MetaColumn& c) { c.set_collation(collation); });
  }));
  m_detail_handlers.push_back(m_spin_keylength.signal_value_changed().connect([this] {
    detail_changed([this](MetaColumn& c) {
      c.set_primary_length(static_cast<unsigned long long>(m_spin_keylength.get_value_as_int()));
    });
  }));
  // Switches that only copy a flag are driven by this table. Another one needs an entry here and a
  // line in bind_details that shows its state.
  const std::pair<Gtk::Switch*, void (MetaColumn::*)(const bool&)> switches[] = {
      {&m_switch_binary, &MetaColumn::set_is_binary},
      {&m_switch_autoincrement, &MetaColumn::set_auto_increment},
      {&m_switch_unsigned, &MetaColumn::set_is_unsigned},
      {&m_switch_fillzero, &MetaColumn::set_is_fill_zero},
      {&m_switch_current, &MetaColumn::set_update_timestamp},
      {&m_switch_generated, &MetaColumn::set_is_generated_always},
  };
  for (auto [toggle, setter] : switches)
    m_detail_handlers.push_back(toggle->property_active().signal_changed().connect([this, toggle, setter] {
      // The setter is a pointer to a member function, so it is called on the column that is shown
      // when the switch moves, not on one fixed at setup.
      detail_changed([toggle, setter](MetaColumn& c) { (c.*setter)(toggle->get_active()); });
    }));
  auto& button = helpers::get_widget<Gtk::Button>(m_builder, "button_enumvalues");
  button.signal_clicked().connect([this] { enum_values_clicked_handler(); });
}

// Writes in place and then reports the change. It does not check the visible rows again, since
// they depend on the type and the virtual flag, which are not written through here.
void MySQLPageColumn::detail_changed(const std::function<void(MetaColumn&)>& write) {
  // The lists fill before any column is shown.
  if (!m_detail) return;
  write(*m_detail);
  make_dirty_and_event();
}

void MySQLPageColumn::selection_changed_handler() {
  auto positions = contracts::detail::selected_positions(get_model());
  // With nothing selected the pane keeps the last column, so m_detail can be a column that is no
  // longer selected.
  if (positions.empty()) return;
  // Only the first selected row is shown. Its position in the view is used directly in the store,
  // so both must keep the same order.
  auto item = get_rows_store()->get_item(positions.front());
  auto column = item ? std::dynamic_pointer_cast<MetaColumn>(item->get_object()) : nullptr;
  if (column) bind_details(column);
}

// The handlers stay blocked from before m_detail changes until the last widget is set. Otherwise
// values of the former column still in the widgets could be written into the new one.
void MySQLPageColumn::bind_details(const std::shared_ptr<MetaColumn>& column) {
  // Showing a column writes nothing back.
  for (auto& handler : m_detail_handlers) handler.block();
  m_detail = column;
  FormRows::select(m_combo_virtualtype, column->get_virtual_type());
  show_text_choices(*column);
  FormRows::set_text(m_row_expression, column->get_expression());
  FormRows::set_text(m_row_enumvalues, column->get_enum_values());
  FormRows::set_text(m_row_srid, column->get_attribute_or("SRID"));
  // Text refused for the former column may have left the mark, and srid_changed, which would clear
  // it, is blocked at this point.
  gtk_widget_remove_css_class(GTK_WIDGET(m_row_srid), "error");
  m_spin_keylength.set_value(static_cast<double>(column->get_primary_length()));
  m_switch_binary.set_active(column->get_is_binary());
  m_switch_autoincrement.set_active(column->get_auto_increment());
  m_switch_unsigned.set_active(column->get_is_unsigned());
  m_switch_fillzero.set_active(column->get_is_fill_zero());
  m_switch_current.set_active(column->get_update_timestamp());
  m_switch_generated.set_active(column->get_is_generated_always());
  for (auto& handler : m_detail_handlers) handler.unblock();
  // Works only after m_detail is set, because a column other than the shown one is ignored there.
  update_extension_visible(*column);
}

// The callers must block the detail handlers first. Falling back to the empty entry would
// otherwise count as a choice and clear the column's character set or collation.
void MySQLPageColumn::show_text_choices(const MetaColumn& column) {
  // A value the list lacks yet (it is still coming) shows as the empty entry: a row left without a
  // selection while its list grows breaks at its next selection.
  for (auto [row, value] :
       {std::pair{m_combo_charset, column.get_charset()}, std::pair{m_combo_collation, column.get_collation()}})
    if (!FormRows::select(row, value)) FormRows::select(row, "");
}

void MySQLPageColumn::update_extension_visible(const MetaColumn& column) {
  // Grid cells call this for whichever row they edit. Comparing addresses lets the call pass
  // without effect unless that column is the one in the pane.
  if (m_detail.get() != &column) return;
  const std::string base = base_type(column.get_raw_type());
  for (auto* row = m_preferences.get_first_child(); row; row = row->get_next_sibling()) {
    // A column without a type shows all rows, since nothing can be ruled out yet.
    bool visible = base.empty();
    // A row's widget name is a list of the types it fits. One named "CHAR,VARCHAR" is shown for
    // varchar(64) and hidden for int, while one that lists VIRTUAL is shown for a virtual column
    // of whatever type.
    for (const auto& name : split_names(row->get_name())) {
      if (name == base || (column.get_is_virtual() && name == "VIRTUAL")) visible = true;
    }
    row->set_visible(visible);
  }
}

void MySQLPageColumn::charset_changed_handler() {
  if (m_lists_changing || !m_detail) return;
  // The collations arrive later, when another row may be selected, so the column is held here for
  // the callback.
  auto column = m_detail;
  const std::string charset = FormRows::selected(m_combo_charset);
  // Choosing the same set again must not replace the collation the column has.
  if (charset == column->get_charset()) return;
  column->set_charset(charset);
  make_dirty_and_event();
  auto connection = get_connection();
  auto inspector = connection ? connection->inspector() : nullptr;
  if (!inspector || charset.empty()) return;
  auto queries = inspector->support(DbMetaType::COLLATION);
  // The second query is the one that takes a character set. Without it the collation list stays as
  // it is and the column keeps its collation.
  if (queries.size() < 2) return;
  const std::string sql = FormRows::format_query(*connection, queries[1], charset);
  fill_text_model_with_sql_async(m_model_collation, sql, 0, true, "",
                                 [this, column](const std::shared_ptr<AsyncResult<void>>& result) {
                                   // fill_finish throws if the query failed. The message is shown
                                   // and the collation is left alone, while the new character set,
                                   // stored before the query, stays.
                                   try {
                                     fill_finish(result);
                                   } catch (const Glib::Error& error) {
                                     dialogs::MessageBox::error(*this, error.what(), "");
                                     return;
                                   }
                                   // The server's first collation of the new character set.
                                   if (m_model_collation->get_n_items() < 2) return;
                                   // Entry 0 is the empty choice, so entry 1 is the first real
                                   // collation and a list with fewer than two entries has none. If
                                   // the column is still shown, the combo is moved and its handler
                                   // does the writing; if not, the column is written directly,
                                   // because the combo belongs to another one by now.
                                   if (column == m_detail) adw_combo_row_set_selected(m_combo_collation, 1);
                                   else column->set_collation(m_model_collation->get_string(1));
                                 });
}

// "4326" and "004326" both store 4326, while "43a" is refused and marks the row.
void MySQLPageColumn::srid_changed() {
  if (!m_detail) return;
  const std::string text = vossa::helpers::StringHelper::trim(FormRows::text(m_row_srid));
  // An empty text passes this test as well, which is how clearing the row gets to remove the
  // attribute below.
  const bool number = std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isdigit(c); });
  // What is not a number is not taken: the column keeps the system it had, and the row says so.
  if (!number) {
    gtk_widget_add_css_class(GTK_WIDGET(m_row_srid), "error");
    return;
  }
  gtk_widget_remove_css_class(GTK_WIDGET(m_row_srid), "error");
  // The text may be captured by reference because detail_changed runs the function before it
  // returns.
  detail_changed([&text](MetaColumn& c) {
    // Empty text and plain zeros such as "000" remove the attribute instead of storing a zero.
    if (text.empty() || text.find_first_not_of('0') == std::string::npos) c.remove_attribute("SRID");
    else c.set_attribute("SRID", text.substr(text.find_first_not_of('0')));
  });
}

void MySQLPageColumn::enum_values_clicked_handler() {
  if (!m_detail) return;
  auto* row = m_row_enumvalues;
  // The dialog works on the text of the row and not on the column. Setting that text fires the
  // row's own handler, which writes the values to the column and marks the page as changed.
  datagrid::TextTarget target{[row] { return FormRows::text(row); },
                              [row](const std::string& text) { FormRows::set_text(row, text); }};
  auto* dialog = new datagrid::TypeValuesDialog(std::move(target), _("Values"));
  dialog->initialize(get_connection());
  present_owned(dialog);
}

}  // namespace orvandel::interface::objects::mysql
