#pragma once

#include <gtkmm/stringlist.h>

#include "interface/objects/pages/list_page.hpp"

namespace orvandel::interface::objects::mysql {

// The "Triggers" page of the MySQL table designer: the table's triggers (name, body, fire time,
// fire event), in the order they run.
class MySQLPageTrigger : public ListPage {
public:
  MySQLPageTrigger();
  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  orvandel::model::meta::DbObject get_meta_type() const override { return orvandel::model::meta::DbObject::TRIGGER; }

  // What the body dialog starts from for an empty body.
  static constexpr const char* BODY_TEMPLATE = "BEGIN\n  -- Type the SQL Here.\nEND";

protected:
  MetaList rows_of(const orvandel::model::meta::MetaObject& object) const override;
  void store_rows(orvandel::model::meta::MetaObject& object, const MetaList& rows) const override;

private:
  explicit MySQLPageTrigger(const Glib::RefPtr<Gtk::Builder>& builder);

  Glib::RefPtr<Gtk::StringList> m_times = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_events = Gtk::StringList::create({});
};

}  // namespace orvandel::interface::objects::mysql
