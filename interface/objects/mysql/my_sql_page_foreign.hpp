#pragma once

#include <map>
#include <memory>
#include <string>

#include <gtkmm/stringlist.h>

#include "interface/objects/pages/list_page.hpp"

namespace Gtk {
class Entry;
}

namespace orvandel::interface::objects::mysql {

// The "Foreign keys" page of the MySQL table designer: the table's foreign keys (name, local
// columns, referenced database, table and columns, match, delete and update actions). The
// referenced tables and columns offered are those of the database chosen in the row; each
// database's tables are read once, on the connection's worker, when a row first needs them.
class MySQLPageForeign : public ListPage {
public:
  MySQLPageForeign();
  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void activate(const MetaObjectPtr& object_editing) override;
  orvandel::model::meta::DbObject get_meta_type() const override {
    return orvandel::model::meta::DbObject::FOREIGN_KEY;
  }

  // The tables of `database` (the page's own when empty), read on first use.
  Glib::RefPtr<Gtk::StringList> tables_of(const std::string& database);
  const Glib::RefPtr<Gtk::StringList>& get_databases() const { return m_databases; }

protected:
  MetaList rows_of(const orvandel::model::meta::MetaObject& object) const override;
  void store_rows(orvandel::model::meta::MetaObject& object, const MetaList& rows) const override;
  void row_created(orvandel::model::meta::MetaObject& row) override;

private:
  explicit MySQLPageForeign(const Glib::RefPtr<Gtk::Builder>& builder);
  // The entry of the table list that names the table being designed while it has no name.
  static std::string this_table();
  void offer_self();
  void pick_local_columns(Gtk::Entry& entry);
  void pick_refer_columns(Gtk::Entry& entry, const MetaObjectPtr& object);

  Glib::RefPtr<Gtk::StringList> m_actions = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_matches = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_databases = Gtk::StringList::create({});
  std::map<std::string, Glib::RefPtr<Gtk::StringList>> m_tables;
  std::weak_ptr<orvandel::model::meta::MetaObject> m_edited;
};

}  // namespace orvandel::interface::objects::mysql
