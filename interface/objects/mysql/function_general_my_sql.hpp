#pragma once

#include <string>

#include <giomm/liststore.h>
#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>

#include "interface/contracts/ilist_model_actions.hpp"
#include "interface/objects/mysql/routine_declaration.hpp"
#include "interface/objects/pages/imockable.hpp"
#include "interface/objects/pages/work_page.hpp"

namespace Gtk {
class ColumnView;
class DropDown;
class Entry;
class Label;
class MultiSelection;
}  // namespace Gtk

namespace orvandel::interface::objects::mysql {

// One row of the parameter grid.
class ParameterRow : public Glib::Object {
public:
  static Glib::RefPtr<ParameterRow> create(ParameterText text = {});
  ParameterText text;

protected:
  ParameterRow();
};

// The "Definition" page of a MySQL function or procedure: the name, a function's return type, the
// parameter grid with a test value per parameter, the body, and above them a summary of the
// signature and of the statement a test run sends. Types keep what the page does not edit apart
// ("unsigned", a character set).
class FunctionGeneralMySQL : public WorkPage, public IMockable, public contracts::IListModelActions {
public:
  explicit FunctionGeneralMySQL(bool function);

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;
  void save_with_value(const MetaObjectPtr& object) override;
  editor::CodeView& get_editor() override { return *m_editor; }
  Glib::RefPtr<Gtk::MultiSelection> get_model() const override { return m_selection; }

  const Glib::RefPtr<Gio::ListStore<ParameterRow>>& get_store() const { return m_store; }
  Gtk::Entry& get_name_entry() { return m_name; }
  // Rebuilds the two summary lines.
  void update_signature();
  std::string get_signature() const;
  std::string get_statement() const;

private:
  FunctionGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder, bool function);
  void write(const MetaObjectPtr& object, bool with_values);
  void add_column(const char* title, int field);
  void edited();

  bool m_function;
  Gtk::Entry& m_name;
  Gtk::DropDown& m_return_type;
  Gtk::Entry& m_return_extra;
  Gtk::Label& m_signature;
  Gtk::Label& m_statement;
  Gtk::ColumnView& m_view;
  editor::CodeView* m_editor;
  Glib::RefPtr<Gtk::StringList> m_directions = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_types = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_return_types = Gtk::StringList::create({});
  Glib::RefPtr<Gio::ListStore<ParameterRow>> m_store = Gio::ListStore<ParameterRow>::create();
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  // The loaded return type's word when the list lacks it, and what the page does not edit apart.
  std::string m_return_kept;
  std::string m_return_suffix;
  // Set while the page shows values, so that showing is no edit.
  bool m_showing = false;
};

// The only page of a loadable function: its name, return type, aggregate flag and library.
class FunctionExternalMySQL : public WorkPage {
public:
  FunctionExternalMySQL();

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

private:
  explicit FunctionExternalMySQL(const Glib::RefPtr<Gtk::Builder>& builder);

  struct _AdwEntryRow* m_name;
  struct _AdwComboRow* m_return;
  struct _GtkSwitch* m_aggregate;
  struct _AdwEntryRow* m_library;
  Glib::RefPtr<Gtk::StringList> m_returns = Gtk::StringList::create({});
  std::string m_return_kept;
  std::vector<sigc::connection> m_handlers;
};

}  // namespace orvandel::interface::objects::mysql
