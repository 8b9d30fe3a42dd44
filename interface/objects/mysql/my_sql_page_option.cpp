/*
 * Shows a table's options as a fixed sequence of form rows and moves their values between the
 * editors and the table's attributes. The constructor binds one widget to each name in
 * row_names(), and that position is the index the engine sets and the change handlers use.
 * Initialising fills the choice lists, load() then puts the attributes into the editors, and
 * save() writes them back. m_showing is set while code changes the editors, so that row_changed()
 * reacts to the user alone, and m_loaded and m_touched tell save() where a value comes from.
 */
#include "interface/objects/mysql/my_sql_page_option.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/builder.h>
#include <gtkmm/listbox.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/switch.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "marnel/meta/meta_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"

namespace orvandel::interface::objects::mysql {

using vossa::contracts::database::DbMetaType;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

std::string upper(const std::string& text) {
  gchar* up = g_utf8_strup(text.c_str(), -1);
  std::string result = up;
  g_free(up);
  return result;
}

}  // namespace

// A name's position ties three things together: the order of the add_row() calls, the numbers in
// get_engine_options() and the engine's place at 0. A name put in the middle needs its add_row()
// call at the same place and shifts the later numbers in the engine sets.
const std::vector<std::string>& MySQLPageOption::row_names() {
  static const std::vector<std::string> names = {"ENGINE",
                                                 "TABLESPACE",
                                                 "STORAGE",
                                                 "UNION",
                                                 "INSERT_METHOD",
                                                 "CHARACTER SET",
                                                 "COLLATE",
                                                 "AUTO_INCREMENT",
                                                 "CHECKSUM",
                                                 "ROW_FORMAT",
                                                 "AVG_ROW_LENGTH",
                                                 "MAX_ROWS",
                                                 "MIN_ROWS",
                                                 "KEY_BLOCK_SIZE",
                                                 "PACK_KEYS",
                                                 "DELAY_KEY_WRITE",
                                                 "DATA DIRECTORY",
                                                 "INDEX DIRECTORY",
                                                 "STATS_PERSISTENT",
                                                 "STATS_AUTO_RECALC",
                                                 "STATS_SAMPLE_PAGES",
                                                 "COMPRESSION",
                                                 "ENCRYPTION"};
  return names;
}

// Looks the engine up in upper case, so "InnoDB" finds the "INNODB" set, where 7 stands for
// AUTO_INCREMENT and 16 for DATA DIRECTORY. Position 0 is in no set, because engine_changed()
// leaves the engine's own row visible.
std::vector<int> MySQLPageOption::get_engine_options(const std::string& engine) {
  static const std::map<std::string, std::vector<int>> sets = {
      {"ARCHIVE", {1, 2, 5, 6, 9, 10, 11, 12, 13}},
      {"BLACKHOLE", {1, 2, 5, 6, 9, 10, 11, 12, 13}},
      {"CSV", {1, 2, 5, 6, 9, 10, 11, 12, 13}},
      {"MEMORY", {1, 2, 5, 6, 9, 10, 11, 12, 13}},
      {"PERFORMANCE_SCHEMA", {1, 2, 5, 6, 9, 10, 11, 12, 13}},
      {"INNODB", {1, 2, 5, 6, 7, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22}},
      {"MRG_MYISAM", {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13}},
      {"MYISAM", {1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
  };
  auto found = sets.find(upper(engine));
  if (found != sets.end()) return found->second;
  std::vector<int> all;
  // 22 is the last position of the 23 names; a further option needs a higher bound here to show
  // for unlisted engines.
  for (int i = 1; i <= 22; ++i) all.push_back(i);
  return all;
}

MySQLPageOption::MySQLPageOption()
    : MySQLPageOption(helpers::create_builder("/app/mysql/gtk/Objects/Table/mysql/option.ui")) {}

MySQLPageOption::MySQLPageOption(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelMySQLPageOption"),
      m_preferences(helpers::get_widget<Gtk::ListBox>(builder, "preferences")) {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  add_row(builder, "combo_engine", Kind::COMBO, m_model_engine);
  add_row(builder, "combo_tablespace", Kind::COMBO, m_model_tablespace);
  add_row(builder, "combo_storage", Kind::COMBO, m_model_storage);
  add_row(builder, "action_row_union", Kind::ENTRY);
  add_row(builder, "combo_index_method", Kind::COMBO, m_model_insert_method);
  add_row(builder, "combo_charset", Kind::COMBO, m_model_charset);
  add_row(builder, "combo_collation", Kind::COMBO, m_model_collation);
  add_row(builder, "action_row_autoinc", Kind::SPIN);
  add_row(builder, "action_row_checksum", Kind::SWITCH);
  add_row(builder, "combo_row_format", Kind::COMBO, m_model_row_format);
  add_row(builder, "action_row_rowlength", Kind::SPIN);
  add_row(builder, "action_row_maxrows", Kind::SPIN);
  add_row(builder, "action_row_minrows", Kind::SPIN);
  add_row(builder, "combo_blocksize", Kind::COMBO, m_model_block_size);
  add_row(builder, "combo_packkeys", Kind::COMBO, m_model_pack_keys);
  add_row(builder, "action_row_delay_write", Kind::SWITCH);
  add_row(builder, "action_row_datadir", Kind::ENTRY);
  add_row(builder, "action_row_indexdir", Kind::ENTRY);
  add_row(builder, "combo_stats_persistent", Kind::COMBO, m_model_stats_persistent);
  add_row(builder, "combo_stats_recalc", Kind::COMBO, m_model_stats_recalc);
  add_row(builder, "action_row_stats_pages", Kind::SPIN);
  add_row(builder, "combo_compression", Kind::COMBO, m_model_compression);
  add_row(builder, "combo_encryption", Kind::COMBO, m_model_encryption);
}

void MySQLPageOption::add_row(const Glib::RefPtr<Gtk::Builder>& builder, const char* id, Kind kind,
                              const Glib::RefPtr<Gtk::StringList>& list) {
  auto& editor = helpers::get_widget<Gtk::Widget>(builder, id);
  Row entry{row_names()[m_rows.size()], kind, FormRows::row_of(editor.gobj()), editor.gobj(), list, {}};
  const char* property = kind == Kind::COMBO    ? "selected"
                         : kind == Kind::SWITCH ? "active"
                         : kind == Kind::SPIN   ? "value"
                                                : "text";
  // The model goes in before the handler is connected, so a selection change it causes can't reach
  // row_changed() for a row that isn't in m_rows yet.
  if (kind == Kind::COMBO) FormRows::set_model(ADW_COMBO_ROW(entry.editor), list);
  const std::size_t index = m_rows.size();
  // The handler keeps the index and looks the row up when it runs; a reference to the row would
  // dangle once a later push_back() moves the vector's storage.
  entry.handler = FormRows::on_notify(entry.editor, property, [this, index] { row_changed(m_rows[index]); });
  m_rows.push_back(std::move(entry));
}

void MySQLPageOption::row_changed(Row& row) {
  // Changes made by load() or by filling the lists end here; counting them would mark untouched
  // rows as the user's and the page as dirty.
  if (m_showing) return;
  // The user's value replaces the loaded one.
  m_loaded.erase(row.key);
  m_touched.insert(row.key);
  if (row.key == "ENGINE") engine_changed();
  make_dirty_and_event();
}

// Hides everything but the engine row first, so that rows of the former engine go away, then shows
// the set of the current one. With no engine known, all rows come back.
void MySQLPageOption::engine_changed() {
  std::vector<int> all;
  for (int i = 1; i < static_cast<int>(m_rows.size()); ++i) all.push_back(i);
  update_form_widget_visible(all, false);
  const std::string engine = FormRows::selected_or(ADW_COMBO_ROW(m_rows[0].editor), m_loaded["ENGINE"]);
  update_form_widget_visible(engine.empty() ? all : get_engine_options(engine), true);
}

void MySQLPageOption::update_form_widget_visible(const std::vector<int>& rows, bool visible) {
  for (int index : rows)
    if (index >= 0 && index < static_cast<int>(m_rows.size())) gtk_widget_set_visible(m_rows[index].row, visible);
}

void MySQLPageOption::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                       AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  // The base gets an empty callback, since the caller's own is run below, once the lists have been
  // filled.
  WorkPage::initialize_async(conn, database, schema, {});
  // Stays set until the lists are filled, because a changed model can move a combo's selection.
  // load() clears the flag itself, so it belongs after the callback.
  m_showing = true;
  fill_text_model_with_type(m_model_storage, DbMetaType::TABLE_STORAGE, true, "");
  fill_text_model_with_type(m_model_row_format, DbMetaType::ROW_FORMAT, true, "");
  fill_text_model_with_type(m_model_compression, DbMetaType::COMPRESSION, true, "");
  fill_text_model_with_type(m_model_block_size, DbMetaType::INDEX_KEY_BLOCK_SIZE, true, "");
  fill_text_model_with_type(m_model_pack_keys, DbMetaType::INSERT_METHOD, true, "");
  fill_text_model_with_type(m_model_stats_recalc, DbMetaType::INSERT_METHOD, true, "");
  fill_text_model_with_type(m_model_stats_persistent, DbMetaType::INSERT_METHOD, true, "");
  fill_text_model_with_type(m_model_encryption, DbMetaType::YESNO_DEFAULT, true, "");
  auto first = [&conn](DbMetaType kind) { return FormRows::first_query(*conn, kind); };
  const std::string tablespaces = FormRows::format_query(*conn, first(DbMetaType::TABLE_TABLESPACE), schema);
  fill_lists_async({{m_model_charset, first(DbMetaType::CHARSET)},
                    {m_model_collation, first(DbMetaType::COLLATION)},
                    {m_model_engine, first(DbMetaType::TABLE_ENGINE)},
                    {m_model_tablespace, tablespaces}},
                   [this, callback] {
                     m_showing = false;
                     m_dirty = false;
                     if (callback) callback(std::make_shared<AsyncResult<void>>());
                   });
}

// Gives the editor's value as attribute text: a spin button at 64.0 gives "64", a switch "1" or
// "0". These two kinds don't come out empty, so save() has to ask m_touched before it reads an
// editor, or an untouched spin button would write "0".
std::string MySQLPageOption::value_of(const Row& row) const {
  switch (row.kind) {
    case Kind::COMBO: return FormRows::selected(ADW_COMBO_ROW(row.editor));
    case Kind::ENTRY: return FormRows::text(ADW_ENTRY_ROW(row.editor));
    case Kind::SPIN:
      return std::to_string(static_cast<unsigned long long>(gtk_spin_button_get_value(GTK_SPIN_BUTTON(row.editor))));
    case Kind::SWITCH: return gtk_switch_get_active(GTK_SWITCH(row.editor)) ? "1" : "0";
  }
  return {};
}

// For an empty value both number parsers return 0, so the spin button is set to 0 and the switch
// to off. A switch also stays off for text such as "YES", while m_loaded still has the original
// text.
void MySQLPageOption::show_value(Row& row, const std::string& value) {
  switch (row.kind) {
    case Kind::COMBO: FormRows::select(ADW_COMBO_ROW(row.editor), value); break;
    case Kind::ENTRY: FormRows::set_text(ADW_ENTRY_ROW(row.editor), value); break;
    case Kind::SPIN:
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(row.editor), g_ascii_strtod(value.c_str(), nullptr));
      break;
    case Kind::SWITCH:
      gtk_switch_set_active(GTK_SWITCH(row.editor), g_ascii_strtoll(value.c_str(), nullptr, 10) > 0);
      break;
  }
}

void MySQLPageOption::load(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  m_loaded.clear();
  m_touched.clear();
  m_showing = true;
  for (auto& row : m_rows) {
    const std::string value = object->get_attribute_or(row.key);
    if (!value.empty()) m_loaded[row.key] = value;
    show_value(row, value);
  }
  m_showing = false;
  // Runs after the loop, because it reads the engine from the combo and from m_loaded, and both
  // have to hold the new table's value.
  engine_changed();
  m_dirty = false;
}

void MySQLPageOption::save(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  for (const auto& row : m_rows) {
    // The attribute is removed before the visibility check, so a hidden row loses it: COMPRESSION
    // isn't in the MYISAM set and is dropped from a table shown with that engine.
    object->remove_attribute(row.key);
    // This is the row's own flag and doesn't depend on its parents, so the options are also saved
    // while another page of the designer is in front.
    if (!gtk_widget_get_visible(row.row)) continue;
    // An entry in m_loaded wins over the editor, which keeps a value that the combo's list lacks.
    auto loaded = m_loaded.find(row.key);
    std::string value;
    if (loaded != m_loaded.end()) value = loaded->second;
    else if (m_touched.count(row.key)) value = value_of(row);
    if (!value.empty()) object->set_attribute(row.key, value);
  }
  m_dirty = false;
}

}  // namespace orvandel::interface::objects::mysql
