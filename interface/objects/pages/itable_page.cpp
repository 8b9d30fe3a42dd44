/*
 * Implements editing of a list of meta objects through two views of the same rows: the selection
 * model says which positions are meant, and the store under it is changed at those positions.
 * Added rows come from new_row, from clones or from clipboard JSON, and are wrapped in a MetaItem
 * before they enter the store. Insert, clone and paste then call renumber_from, which acts on
 * column pages only. The row_created hook runs for appended and inserted rows, not for cloned or
 * pasted ones.
 */
#include "interface/objects/pages/itable_page.hpp"

#include <algorithm>

#include <json-glib/json-glib.h>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <glibmm/i18n.h>
#include <gtkmm/builder.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/treestore.h>

#include "interface/contracts/meta_item.hpp"
#include "interface/contracts/row_selection.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_exclude.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_rule.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_unique.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/contracts/serialization/ijson_serializer.hpp"
#include "vossa/helpers/json_guard.hpp"

namespace orvandel::interface::objects {

using model::meta::DbObject;
using model::meta::MetaColumn;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

GQuark paste_error_quark() { return g_quark_from_static_string("Orvandel"); }

// Takes over the reference that a json-glib constructor returns and drops it on every way out,
// exceptions included. It suits GObjects only; a JsonNode needs json_node_unref.
template <class T> std::unique_ptr<T, void (*)(gpointer)> owned(T* object) {
  return std::unique_ptr<T, void (*)(gpointer)>(object, g_object_unref);
}

// Gives null both for a position past the end and for a row that is not a column, so callers test
// one result.
std::shared_ptr<MetaColumn> column_at(ITablePage::Store& store, guint position) {
  auto item = store.get_item(position);
  return item ? std::dynamic_pointer_cast<MetaColumn>(item->get_object()) : nullptr;
}

}  // namespace

// The strings matter only when `named` is true, and even then a column takes none of them and only
// an index uses `entity`. Callers must handle the null returned for kinds that have no list.
ITablePage::MetaObjectPtr ITablePage::new_row(DbObject kind, bool named, const std::string& database,
                                              const std::string& schema, const std::string& entity) {
  using namespace model::meta;
  switch (kind) {
    case DbObject::CHECK:
      return named ? MetaCheck::create_with_names(database, schema, "", "") : MetaObjectPtr(MetaCheck::create());
    case DbObject::COLUMN: return named ? MetaColumn::create_with_type("", 0, "") : MetaObjectPtr(MetaColumn::create());
    case DbObject::EXCLUDE:
      return named ? MetaExclude::create_with_names(database, schema, "") : MetaObjectPtr(MetaExclude::create());
    case DbObject::FOREIGN_KEY:
      return named ? MetaForeignKey::create_with_names(database, schema, "") : MetaObjectPtr(MetaForeignKey::create());
    case DbObject::INDEX:
      return named ? MetaIndex::create_with_names(database, schema, entity, "") : MetaObjectPtr(MetaIndex::create());
    case DbObject::RULE:
      return named ? MetaRule::create_with_names(database, schema, "") : MetaObjectPtr(MetaRule::create());
    case DbObject::TRIGGER:
      return named ? MetaTrigger::create_with_names(database, schema, "") : MetaObjectPtr(MetaTrigger::create());
    case DbObject::UNIQUE:
      return named ? MetaUnique::create_with_names(database, schema, "") : MetaObjectPtr(MetaUnique::create());
    default: return nullptr;
  }
}

// Selection positions are used directly as store indices throughout, which holds because the store
// sits right under the selection. An override has to keep the two aligned.
Glib::RefPtr<ITablePage::Store> ITablePage::get_store() const {
  auto model = get_model();
  if (!model) return {};
  return std::dynamic_pointer_cast<Store>(model->get_model());
}

Glib::RefPtr<Gio::MenuModel> ITablePage::load_context_menu() {
  return helpers::shared_menu("/app/gtk/Objects/Table/menu.ui", "menu_common");
}

void ITablePage::fill_type_model(vossa::contracts::database::IConnection& connection,
                                 const Glib::RefPtr<Gtk::TreeStore>& store) {
  g_return_if_fail(store);
  auto inspector = connection.inspector();
  if (!inspector) return;
  Gtk::TreeModel::iterator group;
  bool grouped = false;
  for (const auto& entry : inspector->support(vossa::contracts::database::DbMetaType::COLUMN_TYPE)) {
    // A heading such as "##Numeric" becomes the row "Numeric", and the entries after it go under
    // it until the next heading. Entries before the first heading stay at the top level. The
    // iterator can be kept across appends because Gtk::TreeStore iterators persist.
    if (entry.find("##") != std::string::npos) {
      group = store->append();
      group->set_value(0, Glib::ustring(entry.substr(2)));
      grouped = true;
      continue;
    }
    auto row = grouped ? store->append(group->children()) : store->append();
    row->set_value(0, Glib::ustring(entry));
  }
}

// If the anchor at position 2 has ordinal 5, the rows at 3 and 4 get 6 and 7. A row that is not a
// column is skipped but still uses up a number. Only ordinals change here; the "after" names are
// column_model_changed's work.
void ITablePage::renumber_from(guint anchor) {
  auto store = get_store();
  if (!store || get_meta_type() != DbObject::COLUMN) return;
  auto first = column_at(*store, anchor);
  if (!first) return;
  const unsigned ordinal = first->get_ordinal();
  for (guint p = anchor; p < store->get_n_items(); ++p)
    if (auto column = column_at(*store, p)) column->set_ordinal(static_cast<std::uint16_t>(ordinal + (p - anchor)));
}

// Columns a, b, c get ordinals 0, 1, 2 and "after" values "", "a", "b". The walk must go from
// first to last, since each column takes the name of the one before it.
void ITablePage::column_model_changed(Store& store) {
  std::string before;
  const guint n = store.get_n_items();
  for (guint i = 0; i < n; ++i) {
    auto column = column_at(store, i);
    if (!column) continue;
    column->set_ordinal(static_cast<std::uint16_t>(i));
    column->set_after(before);
    before = column->get_name();
  }
}

guint ITablePage::row_focus_next() {
  auto model = get_model();
  auto store = get_store();
  if (!model || !store) return GTK_INVALID_LIST_POSITION;
  auto positions = contracts::detail::selected_positions(model);
  if (positions.size() != 1) return GTK_INVALID_LIST_POSITION;
  const guint next = positions.front() + 1;
  // With three rows and position 2 selected, next is 3, so a row is appended and lands exactly
  // there. It takes the database and schema of the current row. The call is virtual, so a page's
  // own append behaviour applies here too.
  if (next >= store->get_n_items()) {
    auto item = store->get_item(positions.front());
    auto object = item ? item->get_object() : nullptr;
    row_new_and_append(object ? object->get_database() : "", object ? object->get_schema() : "", "");
  }
  model->select_item(next, true);
  return next;
}

void ITablePage::row_new_and_append(const std::string& database, const std::string& schema, const std::string& entity) {
  auto store = get_store();
  if (!store) return;
  auto row = new_row(get_meta_type(), true, database, schema, entity);
  if (!row) return;
  row_created(*row);
  // The count before the append is the position of the new row, used below to select it.
  const guint n = store->get_n_items();
  if (auto column = std::dynamic_pointer_cast<MetaColumn>(row)) {
    auto last = n ? column_at(*store, n - 1) : nullptr;
    // Set after row_created, so this value replaces any ordinal the page preset, and before the
    // append, so listeners on the store see it. The first column of an empty store gets 1.
    column->set_ordinal(static_cast<std::uint16_t>(last ? last->get_ordinal() + 1 : 1));
  }
  store->append(contracts::MetaItem::create(row));
  get_model()->select_item(n, true);
}

void ITablePage::row_new_and_insert() {
  auto model = get_model();
  auto store = get_store();
  if (!model || !store) return;
  auto positions = contracts::detail::selected_positions(model);
  if (positions.empty()) return;
  auto row = new_row(get_meta_type(), false, "", "", "");
  if (!row) return;
  row_created(*row);
  // With rows 1 and 3 selected, the new row goes to position 2. Numbering restarts from row 1,
  // whose ordinal is kept, so the new row gets the next number and the later ones move up.
  const guint first = positions.front();
  store->insert(first + 1, contracts::MetaItem::create(row));
  renumber_from(first);
  model->select_item(first + 1, true);
}

void ITablePage::row_new_and_clone() {
  auto model = get_model();
  auto store = get_store();
  if (!model || !store) return;
  auto positions = contracts::detail::selected_positions(model);
  if (positions.empty()) return;
  // This row never enters the store; it only supplies the class that the selected rows are
  // compared with.
  auto model_row = new_row(get_meta_type(), false, "", "", "");
  if (!model_row) return;
  const guint last = positions.back();
  std::vector<Glib::RefPtr<contracts::MetaItem>> clones;
  for (auto position : positions) {
    auto item = store->get_item(position);
    auto object = item ? item->get_object() : nullptr;
    // Only rows of the page's own class are cloned.
    if (object && object->get_class_info().is_a(model_row->get_class_info()))
      clones.push_back(contracts::MetaItem::create(object->clone()));
  }
  // With rows 1 and 3 selected, the copies land at 4 and 5. Adding k keeps them in the order of
  // the originals.
  for (std::size_t k = 0; k < clones.size(); ++k) store->insert(last + 1 + static_cast<guint>(k), clones[k]);
  renumber_from(last);
  // The originals sit before the insertion point, so their positions are still valid for restoring
  // the selection.
  contracts::detail::select_only(model, positions);
}

// Builds one object with one member named after the kind, holding an array of property objects; no
// rows give an empty array. Each pointer in `rows` must be non-null, as it is dereferenced
// unchecked.
std::string ITablePage::rows_to_json(DbObject kind, const MetaList& rows) {
  auto builder = owned(json_builder_new());
  json_builder_begin_object(builder.get());
  json_builder_set_member_name(builder.get(), model::meta::to_string(kind).c_str());
  json_builder_begin_array(builder.get());
  for (const auto& row : rows) {
    json_builder_begin_object(builder.get());
    vossa::contracts::serialization::IJsonSerializer::serialize_properties(builder.get(), *row);
    json_builder_end_object(builder.get());
  }
  json_builder_end_array(builder.get());
  json_builder_end_object(builder.get());
  // The builder hands over a reference to the root, which is released below once the text exists.
  JsonNode* root = json_builder_get_root(builder.get());
  auto generator = owned(json_generator_new());
  json_generator_set_root(generator.get(), root);
  json_generator_set_pretty(generator.get(), TRUE);
  json_generator_set_indent(generator.get(), 2);
  json_generator_set_indent_char(generator.get(), ' ');
  gchar* text = json_generator_to_data(generator.get(), nullptr);
  std::string result = text ? text : "";
  g_free(text);
  json_node_unref(root);
  return result;
}

ITablePage::MetaList ITablePage::rows_from_json(DbObject kind, const std::string& text) {
  auto parser = owned(json_parser_new());
  GError* error = nullptr;
  // Glib::Error takes ownership of the GError, so it is not freed here.
  if (!vossa::helpers::JsonGuard::load_data(parser.get(), text, _("The pasted text"), &error)) throw Glib::Error(error);
  // The root and all nodes under it belong to the parser, which must therefore outlive the loop
  // below.
  JsonNode* root = json_parser_get_root(parser.get());
  JsonObject* object = root && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
  const std::string member = model::meta::to_string(kind);
  GList* names = object ? json_object_get_members(object) : nullptr;
  // Only the first member's name is compared. The list borrows its strings from the object, so
  // g_list_free releases just the list cells.
  const bool matches = names && member == static_cast<const char*>(names->data);
  g_list_free(names);
  if (!matches) throw Glib::Error(paste_error_quark(), -1, _("Data type not match"));
  MetaList rows;
  JsonNode* node = json_object_get_member(object, member.c_str());
  // A matching member that is not an array counts as no rows, not as an error; array elements that
  // are not objects are skipped in the same way.
  if (!node || !JSON_NODE_HOLDS_ARRAY(node)) return rows;
  JsonArray* array = json_node_get_array(node);
  for (guint i = 0; i < json_array_get_length(array); ++i) {
    JsonNode* element = json_array_get_element(array, i);
    if (!JSON_NODE_HOLDS_OBJECT(element)) continue;
    auto row = new_row(kind, false, "", "", "");
    if (!row) continue;
    vossa::contracts::serialization::IJsonSerializer::deserialize_properties(json_node_get_object(element), *row);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Without a selection this still writes to the clipboard, as an empty array under the kind's name.
void ITablePage::rows_copy_to_clipboard() {
  auto model = get_model();
  auto store = get_store();
  if (!model || !store) return;
  MetaList rows;
  for (auto position : contracts::detail::selected_positions(model))
    if (auto item = store->get_item(position); item && item->get_object()) rows.push_back(item->get_object());
  Gdk::Display::get_default()->get_clipboard()->set_text(rows_to_json(get_meta_type(), rows));
}

void ITablePage::rows_cut_to_clipboard() {
  auto model = get_model();
  auto store = get_store();
  if (!model || !store) return;
  rows_copy_to_clipboard();
  auto positions = contracts::detail::selected_positions(model);
  // Removal runs from the highest position down so that the remaining positions stay valid. With 1
  // and 3 selected, removing 1 first would move the other row to 2.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) store->remove(*it);
}

void ITablePage::rows_new_and_paste_async(AsyncCallback<void> callback) {
  auto clipboard = Gdk::Display::get_default()->get_clipboard();
  auto* page = get_page_widget();
  // The handler holds its own reference to the cancellable, so it can test it before touching
  // `this` or `page`. After cancellation it returns without running the callback.
  auto cancellable = get_page_cancellable();
  clipboard->read_text_async(
      [this, clipboard, page, cancellable, callback](const Glib::RefPtr<Gio::AsyncResult>& result) {
        // The page may have gone while the clipboard answered.
        if (cancellable && cancellable->is_cancelled()) return;
        std::exception_ptr failure;
        try {
          const std::string text = clipboard->read_text_finish(result);
          // The whole text is parsed before the store is touched, so a parse error or a wrong kind
          // leaves the rows unchanged.
          MetaList rows = rows_from_json(get_meta_type(), text);
          auto model = get_model();
          auto store = get_store();
          if (model && store) {
            auto positions = contracts::detail::selected_positions(model);
            const bool selected = !positions.empty();
            const guint n = store->get_n_items();
            // Both positions are fixed before inserting. With four rows and row 1 selected, the
            // anchor is 1 and rows go in from 2; with no selection the anchor is 3 and they go in
            // from 4.
            const guint anchor = selected ? positions.back() : (n ? n - 1 : 0);
            guint at = selected ? positions.back() + 1 : n;
            for (const auto& row : rows) store->insert(at++, contracts::MetaItem::create(row));
            // An empty store had no row to count on from, so this step leaves the pasted rows'
            // ordinals alone.
            if (n) renumber_from(anchor);
          }
        } catch (const Glib::Error& error) {
          // The failure is kept as well as shown, so the callback's result carries it too.
          failure = std::current_exception();
          if (page)
            dialogs::MessageBox::error(*page, Glib::ustring::compose(_("Failed to paste data: %1"), error.what()), "");
        }
        if (callback)
          callback(failure ? std::make_shared<AsyncResult<void>>(failure) : std::make_shared<AsyncResult<void>>());
      },
      cancellable);
}

void ITablePage::rows_new_and_paste_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

}  // namespace orvandel::interface::objects
