/*
 * Edits a table's indexes in two places that act on the same MetaIndex objects: the grid cells,
 * which read and write a row directly, and a panel of four widgets for the selected row. Selecting
 * a row makes it m_panel and copies its values into the widgets; a later change in a widget goes
 * through panel_changed back to m_panel and marks the page dirty. Because the widgets also signal
 * when code sets them, their handlers are kept in m_panel_handlers and blocked while a row is
 * shown or the lists are filled.
 */
#include "interface/objects/mysql/my_sql_page_index.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/entry.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/spinbutton.h>

#include "interface/contracts/row_selection.hpp"
#include "interface/dialogs/text_view_dialog.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/mysql/key_part.hpp"
#include "interface/objects/mysql/my_sql_columns_dialog.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"

namespace orvandel::interface::objects::mysql {

using model::meta::MetaIndex;
using vossa::contracts::database::DbMetaType;

namespace {

MetaIndex& index_of(MetaCells::Object& object) { return static_cast<MetaIndex&>(object); }

// Gives {"a", "b"} as "a, b" and no items as an empty text.
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

// Delegates so that the base page and the four panel members take their widgets from one and the
// same builder.
MySQLPageIndex::MySQLPageIndex()
    : MySQLPageIndex(helpers::create_builder("/app/mysql/gtk/Objects/Table/mysql/index.ui")) {}

MySQLPageIndex::MySQLPageIndex(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelMySQLPageIndex"),
      ListPage(builder),
      m_spin_blocksize(helpers::get_widget<Gtk::SpinButton>(builder, "action_spin_blocksize")),
      m_entry_parser(FormRows::entry(builder, "action_row_parser")),
      m_combo_algorithm(FormRows::combo(builder, "combo_algorithm")),
      m_combo_lock(FormRows::combo(builder, "combo_lock")) {
  auto changed = changed_handler();
  set_cells("column_name",
            MetaCells::entry([](MetaCells::Object& o) { return o.get_name(); },
                             [](MetaCells::Object& o, const std::string& t) { o.set_name(t); }, changed));
  set_cells("column_columns",
            MetaCells::entry([](MetaCells::Object& o) { return joined(index_of(o).get_columns()); },
                             [](MetaCells::Object& o, const std::string& text) {
                               std::vector<std::string> items;
                               // Empty parts, such as a doubled separator can leave, are dropped
                               // so that the index gets no column without a name.
                               for (auto& item : KeyPart::split(text))
                                 if (!item.empty()) items.push_back(item);
                               index_of(o).set_columns(items);
                             },
                             changed,
                             [this](Gtk::Entry& entry, const MetaCells::ObjectPtr&) {
                               auto* dialog = new MySQLColumnsDialog(datagrid::TextTarget::of(entry), _("Columns"));
                               dialog->initialize(get_connection());
                               auto edited = std::dynamic_pointer_cast<model::meta::MetaTable>(m_edited.lock());
                               // load_table is given an object, not a pointer, so an empty table
                               // stands in when the edited one is gone; that temporary lives until
                               // the call returns.
                               dialog->load_table(edited ? *edited : *model::meta::MetaTable::create());
                               present_owned(dialog);
                             }));
  set_cells("column_type",
            MetaCells::choice([this](MetaCells::Object&) { return m_model_type; },
                              [](MetaCells::Object& o) { return index_of(o).get_kind(); },
                              [](MetaCells::Object& o, const std::string& t) { index_of(o).set_kind(t); }, changed));
  set_cells("column_method",
            MetaCells::choice([this](MetaCells::Object&) { return m_model_method; },
                              [](MetaCells::Object& o) { return index_of(o).get_method(); },
                              [](MetaCells::Object& o, const std::string& t) { index_of(o).set_method(t); }, changed));
  set_cells("column_comment",
            MetaCells::entry([](MetaCells::Object& o) { return o.get_comment(); },
                             [](MetaCells::Object& o, const std::string& t) { o.set_comment(t); }, changed,
                             [this](Gtk::Entry& entry, const MetaCells::ObjectPtr&) {
                               present_owned(new dialogs::TextViewDialog(entry, _("Comment")));
                             }));

  // The models are set before the handlers are connected, so the selection change this can cause
  // reaches no handler.
  FormRows::set_model(m_combo_algorithm, m_model_algorithm);
  FormRows::set_model(m_combo_lock, m_model_lock);
  m_panel_handlers.push_back(m_spin_blocksize.signal_value_changed().connect([this] {
    panel_changed([this](MetaIndex& i) {
      i.set_key_block_size(static_cast<unsigned long long>(m_spin_blocksize.get_value_as_int()));
    });
  }));
  m_panel_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_entry_parser), "text", [this] {
    panel_changed([this](MetaIndex& i) { i.set_parser(FormRows::text(m_entry_parser)); });
  }));
  m_panel_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_combo_algorithm), "selected", [this] {
    panel_changed([this](MetaIndex& i) { i.set_algorithm(FormRows::selected(m_combo_algorithm)); });
  }));
  m_panel_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_combo_lock), "selected", [this] {
    panel_changed([this](MetaIndex& i) { i.set_lock(FormRows::selected(m_combo_lock)); });
  }));
  // The signal's range is ignored because it tells which rows may have changed, not which are
  // selected; the handler asks the model.
  get_model()->signal_selection_changed().connect([this](guint, guint) { selection_changed_handler(); });
}

void MySQLPageIndex::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                      vossa::foundation::AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  WorkPage::initialize_async(conn, database, schema, std::move(callback));
  // Filling an empty list can move a combo's selection to the first entry, which would otherwise
  // count as an edit and mark the page dirty.
  for (auto& handler : m_panel_handlers) handler.block();
  fill_text_model_with_type(m_model_method, DbMetaType::INDEX_METHOD, true, "");
  fill_text_model_with_type(m_model_type, DbMetaType::INDEX_TYPE, true, "");
  fill_text_model_with_type(m_model_algorithm, DbMetaType::INDEX_ALGORITHM, true, "");
  fill_text_model_with_type(m_model_lock, DbMetaType::INDEX_LOCK, true, "");
  for (auto& handler : m_panel_handlers) handler.unblock();
}

void MySQLPageIndex::activate(const MetaObjectPtr& object_editing) {
  g_return_if_fail(object_editing != nullptr);
  m_edited = object_editing;
}

// Hands out the table's own index pointers rather than copies; an object that is not a table gives
// an empty list.
ITablePage::MetaList MySQLPageIndex::rows_of(const model::meta::MetaObject& object) const {
  MetaList rows;
  if (auto* table = dynamic_cast<const model::meta::MetaTable*>(&object))
    for (const auto& index : table->get_indexes()) rows.push_back(index);
  return rows;
}

// Replaces the whole list in row order: rows A and C, left after B was removed, make the table's
// list A, C. Rows of another type are left out.
void MySQLPageIndex::store_rows(model::meta::MetaObject& object, const MetaList& rows) const {
  auto* table = dynamic_cast<model::meta::MetaTable*>(&object);
  if (!table) return;
  std::vector<std::shared_ptr<MetaIndex>> indexes;
  for (const auto& row : rows)
    if (auto index = std::dynamic_pointer_cast<MetaIndex>(row)) indexes.push_back(index);
  table->get_indexes() = std::move(indexes);
}

// Only the first selected row is shown when several are selected. With none selected the method
// returns early, and the panel stays with the index it had.
void MySQLPageIndex::selection_changed_handler() {
  auto positions = contracts::detail::selected_positions(get_model());
  if (positions.empty()) return;
  auto item = get_rows_store()->get_item(positions.front());
  auto index = item ? std::dynamic_pointer_cast<MetaIndex>(item->get_object()) : nullptr;
  // Showing an index writes nothing back.
  for (auto& handler : m_panel_handlers) handler.block();
  // Set even when null, so that panel_changed no longer writes to the earlier index.
  m_panel = index;
  if (index) {
    // The spin button clamps a value outside its range for display; with the handlers blocked, the
    // index keeps its own number until the user edits it.
    m_spin_blocksize.set_value(static_cast<double>(index->get_key_block_size()));
    FormRows::set_text(m_entry_parser, index->get_parser());
    FormRows::select(m_combo_algorithm, index->get_algorithm());
    FormRows::select(m_combo_lock, index->get_lock());
  }
  for (auto& handler : m_panel_handlers) handler.unblock();
}

// Takes the write as a function so that the panel's handlers share the null check and the dirty
// mark.
void MySQLPageIndex::panel_changed(const std::function<void(MetaIndex&)>& write) {
  if (m_panel) write(*m_panel);
  make_dirty_and_event();
}

}  // namespace orvandel::interface::objects::mysql
