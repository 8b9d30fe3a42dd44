#pragma once

#include "interface/objects/pages/list_page.hpp"

namespace orvandel::interface::objects::mysql {

// The "Checks" page of the MySQL table designer: the table's CHECK constraints (name, expression,
// enforced). They share the table's constraint list with the foreign keys, which the page leaves
// alone.
class MySQLPageCheck : public ListPage {
public:
  MySQLPageCheck();
  orvandel::model::meta::DbObject get_meta_type() const override { return orvandel::model::meta::DbObject::CHECK; }

protected:
  MetaList rows_of(const orvandel::model::meta::MetaObject& object) const override;
  void store_rows(orvandel::model::meta::MetaObject& object, const MetaList& rows) const override;

private:
  explicit MySQLPageCheck(const Glib::RefPtr<Gtk::Builder>& builder);
};

// The table's constraints of one class, and the same list with those replaced by `rows`.
template <class T> ITablePage::MetaList constraints_of(const orvandel::model::meta::MetaObject& object);
template <class T> void store_constraints(orvandel::model::meta::MetaObject& object, const ITablePage::MetaList& rows);

}  // namespace orvandel::interface::objects::mysql
