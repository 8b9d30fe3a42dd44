#pragma once

#include <memory>
#include <vector>

#include <gtkmm/stringlist.h>

#include "interface/objects/pages/list_page.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;

namespace Gtk {
class SpinButton;
}

namespace orvandel::model::meta {
class MetaIndex;
class MetaTable;
}  // namespace orvandel::model::meta

namespace orvandel::interface::objects::mysql {

// The "Indexes" page of the MySQL table designer: the table's indexes (name, key parts as text,
// type, method, comment) above a panel of the selected index's key block size, parser, algorithm
// and lock. The key parts open the index columns dialog on the table being edited.
class MySQLPageIndex : public ListPage {
public:
  MySQLPageIndex();
  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void activate(const MetaObjectPtr& object_editing) override;
  orvandel::model::meta::DbObject get_meta_type() const override { return orvandel::model::meta::DbObject::INDEX; }

  // The index the panel shows and edits; null before the first selection.
  const std::shared_ptr<orvandel::model::meta::MetaIndex>& get_panel_index() const { return m_panel; }

protected:
  MetaList rows_of(const orvandel::model::meta::MetaObject& object) const override;
  void store_rows(orvandel::model::meta::MetaObject& object, const MetaList& rows) const override;

private:
  explicit MySQLPageIndex(const Glib::RefPtr<Gtk::Builder>& builder);
  void selection_changed_handler();
  void panel_changed(const std::function<void(orvandel::model::meta::MetaIndex&)>& write);

  Gtk::SpinButton& m_spin_blocksize;
  AdwEntryRow* m_entry_parser;
  AdwComboRow* m_combo_algorithm;
  AdwComboRow* m_combo_lock;
  Glib::RefPtr<Gtk::StringList> m_model_algorithm = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_lock = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_method = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_type = Gtk::StringList::create({});
  std::shared_ptr<orvandel::model::meta::MetaIndex> m_panel;
  std::vector<sigc::connection> m_panel_handlers;
  std::weak_ptr<orvandel::model::meta::MetaObject> m_edited;
};

}  // namespace orvandel::interface::objects::mysql
