/*
 * Supplies ObjectEditor with what a database needs: its meta object, its general page and its
 * message texts. The base calls create_meta and build_pages from initialize, and build_pages hands
 * the base's page adder to the static factory, which needs no access to the editor itself.
 */
#include "interface/objects/editors/database_view.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/notebook.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/database_general_my_sql.hpp"
#include "marnel/meta/meta_database.hpp"

namespace orvandel::interface::objects {

// For any other vendor nothing is added, and the SQL preview that ObjectEditor appends afterwards
// is the only tab.
void DatabaseFactory::build_pages(const ObjectEditor::AddPage& add, const std::string& vendor, const std::string&) {
  if (vendor == "MySQL")
    add([] { return Gtk::make_managed<mysql::DatabaseGeneralMySQL>(); }, "emblem-system-symbolic", _("General"));
}

DatabaseView::DatabaseView() : DatabaseView(helpers::create_builder("/app/gtk/Objects/Database/database.ui")) {}

DatabaseView::DatabaseView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelDatabaseView"), ObjectEditor(builder) {}

ObjectEditor::MetaObjectPtr DatabaseView::create_meta() const {
  return model::meta::MetaDatabase::create_with_name(get_object());
}

void DatabaseView::build_pages(const std::string& provider) {
  DatabaseFactory::build_pages(page_adder(), provider, get_extend());
}

std::string DatabaseView::load_error_format() const { return _("Failed to dump schema: %1"); }

std::string DatabaseView::save_error_format() const { return _("Failed to save database: %1"); }

}  // namespace orvandel::interface::objects
