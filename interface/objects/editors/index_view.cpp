/*
 * Supplies ObjectEditor with the pages, names and messages of an index. Unlike the other editors
 * here it keeps the edited object's name in "extend" and the table in "object", so the naming
 * steps around a save are overridden to match. The general page must stay at position 0, where the
 * accessors and pages_ready look for it.
 */
#include "interface/objects/editors/index_view.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/notebook.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/index_advanced_my_sql.hpp"
#include "interface/objects/mysql/index_general_my_sql.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "interface/objects/pages/iindex_general.hpp"
#include "marnel/meta/meta_index.hpp"

namespace orvandel::interface::objects {

IndexView::IndexView() : IndexView(helpers::create_builder("/app/gtk/Objects/Index/index.ui")) {}

IndexView::IndexView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelIndexView"), ObjectEditor(builder) {}

ObjectEditor::MetaObjectPtr IndexView::create_meta() const {
  return model::meta::MetaIndex::create_with_names(get_database(), get_schema(), get_object(), get_extend());
}

void IndexView::build_pages(const std::string& provider) {
  if (provider != "MySQL") return;
  add_page([] { return Gtk::make_managed<mysql::IndexGeneralMySQL>(); }, "emblem-system-symbolic", _("General"));
  add_page([] { return Gtk::make_managed<mysql::IndexAdvancedMySQL>(); }, "emblem-system-symbolic", _("Advanced"));
  add_page([] { return Gtk::make_managed<CommentPage>(); }, "orvandel-object-comment", _("Comment"));
}

// get_page(0) builds the page if it is registered but not made yet. For a provider other than
// MySQL position 0 is the preview, and the cast gives null.
IIndexGeneral* IndexView::get_general() { return dynamic_cast<IIndexGeneral*>(get_page(0)); }

Gtk::ColumnView* IndexView::get_columns() {
  auto* general = dynamic_cast<IIndexGeneral*>(get_page(0));
  g_return_val_if_fail(general != nullptr, nullptr);
  return &general->get_columns();
}

std::string IndexView::load_error_format() const { return _("Failed to load index object: %1"); }

std::string IndexView::save_error_format() const { return _("Failed to save database: %1"); }

// Asked for only while "extend" is empty, since the base takes get_name_string for the object's
// name.
std::optional<ObjectEditor::NamePrompt> IndexView::name_prompt() const {
  return NamePrompt{_("Index name"), _("Input new index name here"), ""};
}

// The base version would write the index name into "object" and lose the table. Saving a new index
// idx_a on t1 sets "extend" to idx_a and "object" to t1, and the read that follows uses both.
void IndexView::take_names(const model::meta::MetaObject& saved) {
  auto* index = dynamic_cast<const model::meta::MetaIndex*>(&saved);
  if (!index || index->get_name() == get_extend()) return;
  set_extend(index->get_name());
  set_object(index->get_entity());
}

void IndexView::pages_ready() {
  // A new index is made on the table it was opened for.
  if (!get_extend().empty()) return;
  if (auto* general = dynamic_cast<mysql::IndexGeneralMySQL*>(get_page(0))) general->preset_table(get_object());
}

}  // namespace orvandel::interface::objects
