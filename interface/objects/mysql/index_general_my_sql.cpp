/*
 * Edits an index's type, table and key parts, the parts as rows of a grid with one cell each for
 * column name, prefix length and order. A row's only state is its text: a cell parses it with
 * KeyPart, shows its own piece, and on an edit writes the whole text anew. Column names depend on
 * the table and arrive asynchronously, after which the rows are bound again so that their names
 * can be found in the list. Type and table values the lists lack are kept aside for save. The two
 * combo handlers are blocked while code sets the rows, so only a user's choice clears a kept
 * value.
 */
#include "interface/objects/mysql/index_general_my_sql.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/bitset.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/listitem.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/mysql/key_part.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/meta/meta_index.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::interface::objects::mysql {

using model::meta::MetaIndex;
using vossa::contracts::database::DbMetaType;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

// Names the GType through ObjectBase, which gives the class a type of its own for use as a list
// store item.
KeyPartItem::KeyPartItem(const std::string& text) : Glib::ObjectBase("OrvandelKeyPartItem"), text(text) {}

Glib::RefPtr<KeyPartItem> KeyPartItem::create(const std::string& text) {
  return Glib::make_refptr_for_instance(new KeyPartItem(text));
}

namespace {

// The key under which a cell widget carries its Cell.
constexpr const char* BINDING = "orvandel-key-part";

// The item and handler of a recycled cell.
struct Cell {
  // Holding a reference keeps the item alive for as long as the handlers of this cell may write to
  // it.
  Glib::RefPtr<KeyPartItem> item;
  sigc::connection changed;
};

// Creates the Cell on first use and ties it to the widget, whose data destructor deletes it. The
// address stays the same for the widget's life, so the handlers can capture the Cell by reference.
Cell& cell_of(Gtk::Widget& widget) {
  auto* cell = static_cast<Cell*>(widget.get_data(BINDING));
  if (!cell) {
    cell = new Cell;
    widget.set_data(BINDING, cell, [](void* p) { delete static_cast<Cell*>(p); });
  }
  return *cell;
}

Gtk::DropDown* string_drop_down(const Glib::RefPtr<Gtk::StringList>& list) {
  auto* drop = Gtk::make_managed<Gtk::DropDown>(list);
  // The expression reads the "string" property of each StringObject, which gives the drop-down a
  // text for each entry.
  drop->set_expression(Gtk::PropertyExpression<Glib::ustring>::create(Gtk::StringObject::get_type(), "string"));
  drop->set_valign(Gtk::Align::CENTER);
  return drop;
}

}  // namespace

IndexGeneralMySQL::IndexGeneralMySQL()
    : IndexGeneralMySQL(helpers::create_builder("/app/mysql/gtk/Objects/Index/general_mysql.ui")) {}

// The selection wraps m_items, so m_items has to stay declared before m_selection in the class.
// The models are set before the handlers are connected, which keeps the selection changes this
// causes from marking the page as changed.
IndexGeneralMySQL::IndexGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelIndexGeneralMySQL"),
      m_view(helpers::get_widget<Gtk::ColumnView>(builder, "view_detail")),
      m_combo_type(FormRows::combo(builder, "combo_general_type")),
      m_combo_table(FormRows::combo(builder, "combo_general_table")),
      m_selection(Gtk::MultiSelection::create(m_items)) {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  helpers::get_derived_widget<widgets::Toolbar>(builder, "toolbar", widgets::ToolbarStyle::BOTH);
  m_view.set_model(m_selection);
  FormRows::set_model(m_combo_type, m_model_type);
  FormRows::set_model(m_combo_table, m_model_table);
  // A pick by the user replaces a loaded type the list lacked; without the clearing, save could
  // still fall back on the old one.
  m_type_handler = FormRows::on_notify(GTK_WIDGET(m_combo_type), "selected", [this] {
    m_kept_type.clear();
    make_dirty_and_event();
  });
  m_table_handler = FormRows::on_notify(GTK_WIDGET(m_combo_table), "selected", [this] {
    m_kept_table.clear();
    // The grid's name list belongs to the table, so a new table needs its columns fetched again.
    table_changed();
    make_dirty_and_event();
  });
  setup_cells(builder);
}

// Gives the three columns their cell factories. Each supplies a function that makes the widget,
// one that shows a key part in it and one that connects its change signal; the recycling of cells
// is handled once for all of them.
void IndexGeneralMySQL::setup_cells(const Glib::RefPtr<Gtk::Builder>& builder) {
  // Each cell rewrites its part of the item's text and keeps the other two.
  auto factory = [this](std::function<Gtk::Widget*()> create, std::function<void(Gtk::Widget&, const KeyPart&)> show,
                        std::function<sigc::connection(Gtk::Widget&, Cell&)> connect) {
    auto made = Gtk::SignalListItemFactory::create();
    made->signal_setup().connect([create](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*create()); });
    made->signal_bind().connect([show, connect](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto* child = item->get_child();
      auto part_item = std::dynamic_pointer_cast<KeyPartItem>(item->get_item());
      if (!child || !part_item) return;
      auto& cell = cell_of(*child);
      // The order matters: the old handler goes first, then the new item is shown, and only then
      // is the new handler connected. Otherwise showing a value would count as an edit, or would
      // be written into the row the cell showed before.
      cell.changed.disconnect();
      cell.item = part_item;
      show(*child, KeyPart::parse(part_item->text));
      cell.changed = connect(*child, cell);
    });
    made->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
      // A cell waiting for reuse must not write to the item it has left.
      if (auto* child = item->get_child()) cell_of(*child).changed.disconnect();
    });
    return made;
  };
  // Goes from text to parts and back, so one change leaves the rest alone: setting the length to
  // 20 turns "id(10) DESC" into "id(20) DESC".
  auto edit = [this](Cell& cell, const std::function<void(KeyPart&)>& change) {
    KeyPart part = KeyPart::parse(cell.item->text);
    change(part);
    cell.item->text = part.to_text();
    make_dirty_and_event();
  };
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_expr")
      ->set_factory(factory(
          [this] { return string_drop_down(m_names); },
          [this](Gtk::Widget& widget, const KeyPart& part) {
            static_cast<Gtk::DropDown&>(widget).set_selected(MetaCells::position_of(m_names, part.name));
          },
          [this, edit](Gtk::Widget& widget, Cell& cell) {
            auto& drop = static_cast<Gtk::DropDown&>(widget);
            // A refilled list moves the selection by itself; the rows show again once it is full.
            auto count = std::make_shared<guint>(m_names->get_n_items());
            // The count is shared so that the handler can update it between calls. If 5 names were
            // listed at bind time and a selection change arrives with 8, it is put down to the
            // refill, 8 is remembered and the row's text stays as it was.
            return drop.property_selected().signal_changed().connect([this, &drop, &cell, edit, count] {
              if (m_names->get_n_items() != *count) {
                *count = m_names->get_n_items();
                return;
              }
              edit(cell, [&](KeyPart& part) { part.name = MetaCells::selected_text(m_names, drop.get_selected()); });
            });
          }));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_length")
      ->set_factory(factory(
          [] {
            auto* entry = Gtk::make_managed<Gtk::Entry>();
            entry->set_placeholder_text(_("Column length"));
            entry->set_input_purpose(Gtk::InputPurpose::DIGITS);
            entry->set_valign(Gtk::Align::CENTER);
            return entry;
          },
          [](Gtk::Widget& widget, const KeyPart& part) {
            // Length 0 means no prefix length and shows as an empty field.
            static_cast<Gtk::Entry&>(widget).set_text(part.length > 0 ? std::to_string(part.length) : "");
          },
          [edit](Gtk::Widget& widget, Cell& cell) {
            auto& entry = static_cast<Gtk::Entry&>(widget);
            return entry.signal_changed().connect([&entry, &cell, edit] {
              // An empty field parses as 0, which to_text leaves out, so clearing the field turns
              // "id(10)" into "id".
              edit(cell, [&](KeyPart& part) { part.length = g_ascii_strtoll(entry.get_text().c_str(), nullptr, 10); });
            });
          }));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_order")
      ->set_factory(factory([this] { return string_drop_down(m_orders); },
                            [this](Gtk::Widget& widget, const KeyPart& part) {
                              std::string order = part.order;
                              // Looks the order up in upper case, so that "desc" finds an entry
                              // "DESC"; the row's text keeps its own spelling until it is edited.
                              for (auto& c : order) c = g_ascii_toupper(c);
                              static_cast<Gtk::DropDown&>(widget).set_selected(MetaCells::position_of(m_orders, order));
                            },
                            [this, edit](Gtk::Widget& widget, Cell& cell) {
                              auto& drop = static_cast<Gtk::DropDown&>(widget);
                              return drop.property_selected().signal_changed().connect([this, &drop, &cell, edit] {
                                edit(cell, [&](KeyPart& part) {
                                  part.order = MetaCells::selected_text(m_orders, drop.get_selected());
                                });
                              });
                            }));
}

// Both combo handlers stay blocked until the table list has arrived, and the caller's callback
// runs after that, so that a load started from it can find its table.
void IndexGeneralMySQL::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                         AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  WorkPage::initialize_async(conn, database, schema, {});
  m_type_handler.block();
  m_table_handler.block();
  fill_text_model_with_type(m_model_type, DbMetaType::INDEX_TYPE, true, "");
  fill_text_model_with_type(m_orders, DbMetaType::ORDER_NORMAL, true, "");
  auto statement = conn->statement();
  int column = 0;
  const std::string sql = statement ? statement->show_tables(database, schema, &column) : std::string();
  fill_lists_async({{m_model_table, sql, static_cast<unsigned>(column), false}}, [this, callback] {
    // Clears whatever selection the filled list received; a table is chosen only by load,
    // preset_table or the user.
    adw_combo_row_set_selected(m_combo_table, GTK_INVALID_LIST_POSITION);
    m_type_handler.unblock();
    m_table_handler.unblock();
    m_dirty = false;
    if (callback) callback(std::make_shared<AsyncResult<void>>());
  });
}

void IndexGeneralMySQL::table_changed() { fill_names(FormRows::selected(m_combo_table)); }

void IndexGeneralMySQL::fill_names(const std::string& table) {
  auto connection = get_connection();
  auto statement = connection ? connection->statement() : nullptr;
  // With no statement or an empty table name there is nothing to ask the server, and the name list
  // stays as it is.
  if (!statement || table.empty()) return;
  int column = 0;
  const std::string sql = statement->show_structure(get_database(), get_schema(), table, &column);
  fill_text_model_with_sql_async(
      m_names, sql, static_cast<unsigned>(column), false, "", [this](const std::shared_ptr<AsyncResult<void>>& result) {
        try {
          fill_finish(result);
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(*this, Glib::ustring::compose(_("Failed to load columns: %1."), error.what()), "");
        }
        // Runs after a failure too, so the rows are shown again against whatever the list now
        // holds.
        rebind_rows();
      });
}

// Replacing the items with themselves makes the grid bind its cells anew. The splice would lose
// the selection, so it is copied before and put back after, with a mask that covers all rows.
void IndexGeneralMySQL::rebind_rows() {
  // The name cells show their column once the table's columns are listed.
  std::vector<Glib::RefPtr<KeyPartItem>> items;
  for (guint i = 0; i < m_items->get_n_items(); ++i) items.push_back(m_items->get_item(i));
  auto selection = m_selection->get_selection()->copy();
  m_items->splice(0, m_items->get_n_items(), items);
  auto mask = Gtk::Bitset::create();
  mask->add_range(0, m_items->get_n_items());
  m_selection->set_selection(selection, mask);
}

// The new row is empty until a column is picked, and save passes over it as long as it stays so.
void IndexGeneralMySQL::append_column() { m_items->append(KeyPartItem::create("")); }

// With the handler blocked, the page does not count as changed, and the names must be fetched here
// directly. A table the list lacks is kept, so save still writes it.
void IndexGeneralMySQL::preset_table(const std::string& table) {
  m_table_handler.block();
  m_kept_table = FormRows::select(m_combo_table, table) ? "" : table;
  m_table_handler.unblock();
  fill_names(table);
}

void IndexGeneralMySQL::load(const MetaObjectPtr& object) {
  auto index = std::dynamic_pointer_cast<MetaIndex>(object);
  g_return_if_fail(index != nullptr);
  m_type_handler.block();
  m_table_handler.block();
  // The kept values are set while the handlers are blocked, because selecting an entry would
  // otherwise run the handlers that clear them.
  m_kept_type = FormRows::select(m_combo_type, index->get_kind()) ? "" : index->get_kind();
  m_kept_table = FormRows::select(m_combo_table, index->get_entity()) ? "" : index->get_entity();
  m_type_handler.unblock();
  m_table_handler.unblock();
  std::vector<Glib::RefPtr<KeyPartItem>> items;
  for (const auto& column : index->get_columns()) items.push_back(KeyPartItem::create(column));
  m_items->splice(0, m_items->get_n_items(), items);
  // Needed because the blocked table handler did not fetch the names. The rows are already in
  // place by then, and rebind_rows shows their columns once the list is there.
  fill_names(index->get_entity());
  m_dirty = false;
}

// Passes each row's text on without parsing it, so a part the user never touched keeps its loaded
// spelling.
void IndexGeneralMySQL::save(const MetaObjectPtr& object) {
  auto index = std::dynamic_pointer_cast<MetaIndex>(object);
  g_return_if_fail(index != nullptr);
  index->set_kind(FormRows::selected_or(m_combo_type, m_kept_type));
  index->set_entity(FormRows::selected_or(m_combo_table, m_kept_table));
  std::vector<std::string> columns;
  for (guint i = 0; i < m_items->get_n_items(); ++i)
    if (!m_items->get_item(i)->text.empty()) columns.push_back(m_items->get_item(i)->text);
  index->set_columns(columns);
  m_dirty = false;
}

}  // namespace orvandel::interface::objects::mysql
