#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include <gtkmm/builder.h>

#include "interface/contracts/itree_model_proxy.hpp"
#include "interface/storages/base_page.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;
typedef struct _AdwExpanderRow AdwExpanderRow;
typedef struct _AdwPreferencesGroup AdwPreferencesGroup;

namespace Gtk {
class CheckButton;
class ListView;
class SingleSelection;
class SpinButton;
class Switch;
class TreeListModel;
class TreeListRow;
}  // namespace Gtk
namespace orvandel::model::meta {
class MetaObject;
class MetaTable;
}  // namespace orvandel::model::meta

namespace orvandel::interface::storages::transform {

class FieldMapping;
class Recordset;
class TransformAssistant;

// The source server's databases with their tables and views, each with a check box; on the right
// the settings of the selected object. Every choice goes into the option map at once, under
// "<KIND>|<name>|<WORD>": checking an object writes its MODE ("false", Automatic), unchecking
// removes it; an Advanced table gets NAME, FIELDS, RECORDS and BATCH, an Advanced view NAME,
// VIEW2TABLE and BATCH. Checking an object also selects the schema and database it lies in, which
// the engine needs; checking a node whose content was never read opens it, so that what it holds is
// read and checked too.
class ObjectsPage : public BasePage, public contracts::ITreeModelProxy {
public:
  explicit ObjectsPage(TransformAssistant& wizard);
  ~ObjectsPage() override;

  void initialize() override;
  // Reads the database list again (a profile was loaded); the page is then complete.
  void assistant_changed_handler();

  // "<KIND>|<name>|<word>" of the object.
  static std::string object_key(const orvandel::model::meta::MetaObject& object, const char* word);

  // Checks or unchecks the object of a tree row, as its check box does.
  void list_item_toggled_handler(const Glib::RefPtr<Gtk::TreeListRow>& row, bool active);
  void list_selection_changed_handler();
  void transfer_mode_changed_handler();
  void fields_expansion_changed_handler();
  void rowsets_expansion_changed_handler();
  void view_fields_changed_handler();
  void view_recordsets_changed_handler();
  void target_name_changed_handler(bool view);
  void transfer_table_changed_handler();
  void batch_limit_changed_handler(bool view);

  // Whether a list or a table is being read from the server.
  bool get_loading() const { return m_loading > 0; }
  const Glib::RefPtr<Gtk::TreeListModel>& get_tree() const { return m_tree; }
  // The row of the tree that shows `name` (the first one, as far as the tree is expanded).
  Glib::RefPtr<Gtk::TreeListRow> find_row(const std::string& name) const;
  // Selects the row, which shows its object's settings.
  void select_row(const Glib::RefPtr<Gtk::TreeListRow>& row);

  // ITreeModelProxy
  Glib::RefPtr<Gio::ListModel> create_model_handler(const Glib::RefPtr<Glib::ObjectBase>& item) override;
  bool get_has_additional() const override { return false; }
  bool get_has_classifier() const override { return true; }
  bool get_has_column() const override { return false; }
  bool get_is_repository() const override { return false; }
  std::shared_ptr<vossa::contracts::database::IConnection> get_connection() const override;
  Glib::RefPtr<Gio::Cancellable> get_load_cancellable() const override;
  Gtk::Widget* get_error_parent() override { return this; }

  Gtk::ListView& view_objects;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  AdwComboRow* combo_row_mode;
  AdwPreferencesGroup* group_table;
  AdwPreferencesGroup* group_view;
  AdwEntryRow* entry_table_name;
  AdwEntryRow* entry_view_name;
  AdwExpanderRow* expander_fields;
  AdwExpanderRow* expander_recordsets;
  Gtk::SpinButton& spin_table_batch;
  Gtk::SpinButton& spin_view_batch;
  Gtk::Switch& switch_transfer_table;
  FieldMapping& view_fields;
  Recordset& view_recordsets;

private:
  ObjectsPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);

  void load_databases();
  // The source connection and database the tree was read for.
  std::pair<const void*, std::string> loaded_source() const;
  // The object whose settings are shown; null for none or one without settings.
  std::shared_ptr<orvandel::model::meta::MetaObject> shown_object() const;
  void show_groups(const orvandel::model::meta::MetaObject* object, bool advanced);
  // Reads the table's columns and prepares both editors for it, then shows FIELDS and RECORDS.
  void load_table(const std::shared_ptr<orvandel::model::meta::MetaObject>& object);
  void set_option(const char* word, const std::string& value);
  void erase_option(const char* word);
  // Checks or unchecks the object and what it holds as far as it was read.
  void mark(orvandel::model::meta::MetaObject& object, bool active, bool whole);
  void refresh_checks();

  TransformAssistant& m_transform;
  Glib::RefPtr<Gtk::TreeListModel> m_tree;
  std::map<Gtk::CheckButton*, Glib::RefPtr<Gtk::TreeListRow>> m_bound;
  int m_loading = 0;
  // Set while the page itself sets the widgets: such changes write nothing.
  bool m_showing = false;
  unsigned m_generation = 0;
  std::pair<const void*, std::string> m_loaded;
};

}  // namespace orvandel::interface::storages::transform
