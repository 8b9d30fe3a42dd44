/*
 * Shows one kind of constraint as editable rows although the table keeps all kinds in a single
 * list. Two templates do the sorting: one picks the constraints of a class out of the table, the
 * other puts an edited set back without touching the rest. The page plugs them into its list page
 * as the way to read and store rows, and adds cells for name, expression and the enforced flag.
 */
#include "interface/objects/mysql/my_sql_page_check.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "interface/dialogs/code_view_dialog.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_table.hpp"

namespace orvandel::interface::objects::mysql {

using model::meta::MetaCheck;

// The rows are the table's own constraint objects, not copies, in the order of the table. An
// object that is not a table gives an empty list.
template <class T> ITablePage::MetaList constraints_of(const model::meta::MetaObject& object) {
  ITablePage::MetaList rows;
  if (auto* table = dynamic_cast<const model::meta::MetaTable*>(&object))
    for (const auto& constraint : table->get_constraints())
      if (std::dynamic_pointer_cast<T>(constraint)) rows.push_back(constraint);
  return rows;
}

// The other kinds keep their order and the rows follow at the end. With fk1, chk1, fk2 in the
// table, storing chk1 and chk2 leaves fk1, fk2, chk1, chk2.
template <class T> void store_constraints(model::meta::MetaObject& object, const ITablePage::MetaList& rows) {
  auto* table = dynamic_cast<model::meta::MetaTable*>(&object);
  if (!table) return;
  // The constraints of other kinds stay where they are.
  auto& list = table->get_constraints();
  // Removing first keeps constraints that stay in the rows from appearing twice, and drops those
  // the user deleted. The rows hold their own references, so the kept objects survive the removal.
  std::erase_if(list, [](const auto& constraint) { return std::dynamic_pointer_cast<T>(constraint) != nullptr; });
  for (const auto& row : rows)
    if (auto constraint = std::dynamic_pointer_cast<T>(row)) list.push_back(constraint);
}

// The template bodies are visible in this source only, so users elsewhere link against these
// instantiations. A further constraint class needs its own pair here.
template ITablePage::MetaList constraints_of<MetaCheck>(const model::meta::MetaObject&);
template void store_constraints<MetaCheck>(model::meta::MetaObject&, const ITablePage::MetaList&);
template ITablePage::MetaList constraints_of<model::meta::MetaForeignKey>(const model::meta::MetaObject&);
template void store_constraints<model::meta::MetaForeignKey>(model::meta::MetaObject&, const ITablePage::MetaList&);

namespace {
// The cast is unchecked, so each row of the page must be a MetaCheck; rows_of supplies no other
// class.
MetaCheck& check_of(MetaCells::Object& object) { return static_cast<MetaCheck&>(object); }
}  // namespace

MySQLPageCheck::MySQLPageCheck()
    : MySQLPageCheck(helpers::create_builder("/app/mysql/gtk/Objects/Table/mysql/check.ui")) {}

MySQLPageCheck::MySQLPageCheck(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelMySQLPageCheck"), ListPage(builder) {
  auto changed = changed_handler();
  set_cells("column_name",
            MetaCells::entry([](MetaCells::Object& o) { return o.get_name(); },
                             [](MetaCells::Object& o, const std::string& t) { o.set_name(t); }, changed));
  set_cells("column_check",
            MetaCells::entry([](MetaCells::Object& o) { return check_of(o).get_check(); },
                             [](MetaCells::Object& o, const std::string& t) { check_of(o).set_check(t); }, changed,
                             [this](Gtk::Entry& entry, const MetaCells::ObjectPtr&) {
                               // The dialog is given the cell's entry rather than the check, whose
                               // parameter is left unnamed because it is not needed.
                               auto* dialog = new dialogs::CodeViewDialog(entry, _("Check expression"), "");
                               present_owned(dialog);
                             }));
  set_cells("column_enforced",
            MetaCells::toggle([](MetaCells::Object& o) { return check_of(o).get_enforced(); },
                              [](MetaCells::Object& o, bool v) { check_of(o).set_enforced(v); }, changed));
}

ITablePage::MetaList MySQLPageCheck::rows_of(const model::meta::MetaObject& object) const {
  return constraints_of<MetaCheck>(object);
}

void MySQLPageCheck::store_rows(model::meta::MetaObject& object, const MetaList& rows) const {
  store_constraints<MetaCheck>(object, rows);
}

}  // namespace orvandel::interface::objects::mysql
