#pragma once

#include <memory>
#include <string>

#include <giomm/liststore.h>
#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>

#include "interface/objects/pages/iindex_general.hpp"
#include "interface/objects/pages/work_page.hpp"

typedef struct _AdwComboRow AdwComboRow;

namespace Gtk {
class MultiSelection;
}

namespace orvandel::interface::objects::mysql {

// One key part of the index being edited, as text ("id(10) DESC"); the cells rewrite it in place.
class KeyPartItem : public Glib::Object {
public:
  static Glib::RefPtr<KeyPartItem> create(const std::string& text);
  std::string text;

protected:
  explicit KeyPartItem(const std::string& text);
};

// The "General" page of the MySQL index editor: the index type, its table and its key parts, each
// edited as a column of the table, a prefix length and an order. Every edit marks the page changed.
class IndexGeneralMySQL : public WorkPage, public IIndexGeneral {
public:
  IndexGeneralMySQL();

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

  Gtk::ColumnView& get_columns() override { return m_view; }
  void append_column() override;
  // Chooses the table of a new index.
  void preset_table(const std::string& table);
  const Glib::RefPtr<Gio::ListStore<KeyPartItem>>& get_items() const { return m_items; }
  const Glib::RefPtr<Gtk::StringList>& get_names() const { return m_names; }

private:
  explicit IndexGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder);
  void table_changed();
  void fill_names(const std::string& table);
  void setup_cells(const Glib::RefPtr<Gtk::Builder>& builder);
  void rebind_rows();

  Gtk::ColumnView& m_view;
  AdwComboRow* m_combo_type;
  AdwComboRow* m_combo_table;
  Glib::RefPtr<Gtk::StringList> m_model_type = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_table = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_names = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_orders = Gtk::StringList::create({});
  Glib::RefPtr<Gio::ListStore<KeyPartItem>> m_items = Gio::ListStore<KeyPartItem>::create();
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  // Loaded values the lists lack, kept until the user picks another.
  std::string m_kept_type;
  std::string m_kept_table;
  sigc::connection m_type_handler;
  sigc::connection m_table_handler;
};

}  // namespace orvandel::interface::objects::mysql
