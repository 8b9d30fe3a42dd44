#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/liststore.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/treestore.h>

#include "interface/contracts/iview_primary_key.hpp"
#include "interface/objects/pages/list_page.hpp"
#include "interface/objects/pages/meta_cells.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;

namespace Gtk {
class Entry;
class ListBox;
class SpinButton;
class Switch;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaColumn;
}

namespace orvandel::interface::objects::mysql {

// The "Columns" page of the MySQL table designer: a grid of the table's columns (name, type,
// length, scale, not null, virtual, primary-key part, default, comment) above the type-dependent
// details of the selected column (generation, enum values, character set and collation, key
// length and the flags), of which only the rows that apply to the column's type show.
//
// A new column's type is preset from its name when its name is committed (Enter or leaving the
// cell) and it has no type yet; a loaded column, or one whose type the user chose, keeps its type.
// Renaming a loaded column keeps its first name in the attribute "__name__", so that the DDL
// renames it instead of dropping it.
class MySQLPageColumn : public ListPage, public contracts::IViewPrimaryKey {
public:
  MySQLPageColumn();

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  orvandel::model::meta::DbObject get_meta_type() const override { return orvandel::model::meta::DbObject::COLUMN; }
  void key_changed_handler(Gtk::GestureClick& gesture, int n_press, double x, double y) override;

  // The column the details show and edit; null before the first selection.
  const std::shared_ptr<orvandel::model::meta::MetaColumn>& get_detail_column() const { return m_detail; }
  // The detail rows shown for `column`: a row applies when its type list names the column's base
  // type (letter case ignored); a virtual column also shows the generation rows.
  void update_extension_visible(const orvandel::model::meta::MetaColumn& column);
  Gtk::ListBox& get_preferences() { return m_preferences; }
  const Glib::RefPtr<Gtk::StringList>& get_collations() const { return m_model_collation; }

  // The base type of a column's type text, upper-cased ("int unsigned" -> "INT", "varchar(20)" ->
  // "VARCHAR"); empty for an empty text.
  static std::string base_type(const std::string& raw_type);

protected:
  MetaList rows_of(const orvandel::model::meta::MetaObject& object) const override;
  void store_rows(orvandel::model::meta::MetaObject& object, const MetaList& rows) const override;
  void rows_loaded() override;

private:
  explicit MySQLPageColumn(const Glib::RefPtr<Gtk::Builder>& builder);
  void setup_cells();
  void setup_details();
  void name_committed(orvandel::model::meta::MetaColumn& column);
  // Takes a typed type; a type of another family brings its own length and scale.
  void type_changed(orvandel::model::meta::MetaColumn& column, const std::string& text);
  void name_activated(Gtk::Entry& entry);
  void selection_changed_handler();
  void bind_details(const std::shared_ptr<orvandel::model::meta::MetaColumn>& column);
  // Shows the column's character set and collation in their rows (the handlers blocked).
  void show_text_choices(const orvandel::model::meta::MetaColumn& column);
  void charset_changed_handler();
  void enum_values_clicked_handler();
  // The types a Type cell completes what is typed to.
  std::vector<MetaCells::Choice> type_completions() const;
  // The spatial reference system of a geometry column, a number or none.
  void srid_changed();
  void detail_changed(const std::function<void(orvandel::model::meta::MetaColumn&)>& write);

  Gtk::ListBox& m_preferences;
  AdwComboRow* m_combo_virtualtype;
  AdwEntryRow* m_row_expression;
  AdwEntryRow* m_row_enumvalues;
  AdwEntryRow* m_row_srid;
  AdwComboRow* m_combo_charset;
  AdwComboRow* m_combo_collation;
  Gtk::SpinButton& m_spin_keylength;
  Gtk::Switch& m_switch_binary;
  Gtk::Switch& m_switch_autoincrement;
  Gtk::Switch& m_switch_unsigned;
  Gtk::Switch& m_switch_fillzero;
  Gtk::Switch& m_switch_current;
  Gtk::Switch& m_switch_generated;
  Glib::RefPtr<Gtk::StringList> m_model_virtualtype = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_charset = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_collation = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::ListStore> m_defaults;
  Glib::RefPtr<Gtk::TreeStore> m_types;
  std::shared_ptr<orvandel::model::meta::MetaColumn> m_detail;
  // The detail rows' change handlers, blocked while a column is being shown.
  std::vector<sigc::connection> m_detail_handlers;
  bool m_loading = false;
  // While the character set or collation list changes.
  bool m_lists_changing = false;
};

}  // namespace orvandel::interface::objects::mysql
