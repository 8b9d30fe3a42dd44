/*
 * Checks the row actions shared by list, table and tree views on bare models, without showing a
 * window. ListRows and TableRows only supply get_model(); the actions change the rows and the
 * selection through that MultiSelection, and order() reads the result back from the model beneath
 * it. The tree part builds a database, a schema and a table and checks how a state travels up to
 * the parents and how checked objects are collected.
 */
#include <giomm/liststore.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>

#include "interface/contracts/ilist_model_actions.hpp"
#include "interface/contracts/itable_model_actions.hpp"
#include "interface/contracts/itree_model_actions.hpp"
#include "interface/contracts/meta_item.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::contracts::row_actions_gui_test {
namespace {

using Positions = std::vector<guint>;
using Texts = std::vector<std::string>;

class ListRows : public IListModelActions {
public:
  // Each row's text is its starting position, so order() shows directly where a row has gone.
  // m_model wraps the same store, and a change through one is seen through the other.
  explicit ListRows(int count) {
    m_store = Gio::ListStore<Gtk::StringObject>::create();
    for (int i = 0; i < count; ++i) m_store->append(Gtk::StringObject::create(std::to_string(i)));
    m_model = Gtk::MultiSelection::create(m_store);
  }
  Glib::RefPtr<Gtk::MultiSelection> get_model() const override { return m_model; }

  // The false argument keeps the rows selected so far; with true only the last position would
  // remain selected. The call to unselect_all clears what was selected before.
  void select(const Positions& positions) {
    m_model->unselect_all();
    for (auto position : positions) m_model->select_item(position, false);
  }
  // Positions come out in ascending order, which is how the expected values must be written.
  Positions selected() const {
    Positions positions;
    for (guint i = 0; i < m_model->get_n_items(); ++i)
      if (m_model->is_selected(i)) positions.push_back(i);
    return positions;
  }
  Texts order() const {
    Texts texts;
    for (guint i = 0; i < m_store->get_n_items(); ++i) texts.push_back(m_store->get_item(i)->get_string());
    return texts;
  }

private:
  Glib::RefPtr<Gio::ListStore<Gtk::StringObject>> m_store;
  Glib::RefPtr<Gtk::MultiSelection> m_model;
};

class RowActions : public tests::GuiTest {};

TEST_F(RowActions, ListRowsMoveDeleteAndSelect) {
  // The selection is set before the action runs; order and selected are the texts and positions
  // expected after it.
  struct Case {
    const char* name;
    Positions selection;
    std::function<void(ListRows&)> act;
    Texts order;
    Positions selected;
  };
  // Moving {1, 3} up swaps "1" with "0" and "3" with "2", giving 1 0 3 2 4, and the selection
  // follows to {0, 2}. If one selected row already touches the edge, nothing moves: {0, 3} up
  // leaves row 3 in place too, although it has room. After a deletion the selection goes to the
  // position of the first deleted row, so {1, 2} leaves position 1 selected, now "3". When the
  // tail was deleted it goes to the new last row: {3, 4} leaves position 2.
  const std::vector<Case> cases = {
      {"up with a gap", {1, 3}, [](ListRows& r) { r.rows_move_up(); }, {"1", "0", "3", "2", "4"}, {0, 2}},
      {"down with a gap", {1, 3}, [](ListRows& r) { r.rows_move_down(); }, {"0", "2", "1", "4", "3"}, {2, 4}},
      {"up from the top", {0, 3}, [](ListRows& r) { r.rows_move_up(); }, {"0", "1", "2", "3", "4"}, {0, 3}},
      {"down from the bottom", {1, 4}, [](ListRows& r) { r.rows_move_down(); }, {"0", "1", "2", "3", "4"}, {1, 4}},
      {"delete the last two", {3, 4}, [](ListRows& r) { r.rows_delete(); }, {"0", "1", "2"}, {2}},
      {"delete inside", {1, 2}, [](ListRows& r) { r.rows_delete(); }, {"0", "3", "4"}, {1}},
      {"delete all", {0, 1, 2, 3, 4}, [](ListRows& r) { r.rows_delete(); }, {}, {}},
      {"inverse of none", {}, [](ListRows& r) { r.rows_select_inverse(); }, {"0", "1", "2", "3", "4"}, {0, 1, 2, 3, 4}},
      {"inverse of all", {0, 1, 2, 3, 4}, [](ListRows& r) { r.rows_select_inverse(); }, {"0", "1", "2", "3", "4"}, {}},
      {"inverse", {0, 2}, [](ListRows& r) { r.rows_select_inverse(); }, {"0", "1", "2", "3", "4"}, {1, 3, 4}},
      {"refresh", {2, 4}, [](ListRows& r) { r.update_model_view(); }, {"0", "1", "2", "3", "4"}, {2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh rows for each case, so no case sees the order or selection left by another.
    ListRows rows(5);
    rows.select(c.selection);
    c.act(rows);
    EXPECT_EQ(rows.order(), c.order);
    EXPECT_EQ(rows.selected(), c.selected);
  }
}

class TableRows : public ITableModelActions {
public:
  // Holds the same five rows "0" to "4" as one string column. The table model is itself a list
  // model, so the selection wraps it directly.
  TableRows() {
    m_table = orvandel::model::data::TableModel::create_with_types({orvandel::model::data::DataType::STRING});
    for (int i = 0; i < 5; ++i) {
      auto row = m_table->new_row();
      row->set_value_at(0, orvandel::model::data::ValueString::create(std::to_string(i)));
      m_table->append(row);
    }
    m_model = Gtk::MultiSelection::create(m_table);
  }
  Glib::RefPtr<Gtk::MultiSelection> get_model() const override { return m_model; }
  Texts order() const {
    Texts texts;
    // The column comes first and the row second.
    for (guint i = 0; i < m_table->get_n_rows(); ++i) texts.emplace_back(m_table->get_value_at(0, i)->to_string());
    return texts;
  }

  Glib::RefPtr<orvandel::model::data::TableModel> m_table;
  Glib::RefPtr<Gtk::MultiSelection> m_model;
};

TEST_F(RowActions, TableRowsMoveAndDelete) {
  TableRows rows;
  // The true argument drops any earlier selection; the false on the next line adds row 3 to row 1.
  rows.m_model->select_item(1, true);
  rows.m_model->select_item(3, false);
  rows.rows_move_up();
  EXPECT_EQ(rows.order(), (Texts{"1", "0", "3", "2", "4"}));
  EXPECT_TRUE(rows.m_model->is_selected(0) && rows.m_model->is_selected(2));
  // Deletes what the move left selected, positions 0 and 2. Those rows now hold "1" and "3", so
  // "0", "2" and "4" remain.
  rows.rows_delete();
  EXPECT_EQ(rows.order(), (Texts{"0", "2", "4"}));
  // Unlike the list rows above, a table has no row selected after a deletion.
  for (guint i = 0; i < 3; ++i) EXPECT_FALSE(rows.m_model->is_selected(i));
}

class Tree : public ITreeModelActions {};

TEST_F(RowActions, TreeStatesGoUpAndCheckedObjectsAreCollected) {
  auto database = orvandel::model::meta::MetaDatabase::create_with_name("shop");
  auto schema = orvandel::model::meta::MetaSchema::create_with_names("shop", "shop");
  auto table = orvandel::model::meta::MetaTable::create_with_names("shop", "shop", "orders");
  auto roots = Gio::ListStore<MetaItem>::create();
  roots->append(MetaItem::create(database));
  // The function supplies each item's children: the schema below the database, the table below the
  // schema. Null for the table makes it a leaf. The first false makes the model hand out tree rows
  // rather than the bare items, which the actions need for finding parents; the second leaves rows
  // collapsed until they are expanded.
  auto tree = Gtk::TreeListModel::create(
      roots,
      [&](const Glib::RefPtr<Glib::ObjectBase>& item) -> Glib::RefPtr<Gio::ListModel> {
        auto object = MetaItem::object_of(item);
        auto children = Gio::ListStore<MetaItem>::create();
        if (object == database) children->append(MetaItem::create(schema));
        if (object == schema) children->append(MetaItem::create(table));
        return children->get_n_items() ? children : nullptr;
      },
      false, false);
  // The schema's row exists only once the database is expanded, so the order of these two lines
  // matters.
  tree->get_row(0)->set_expanded(true);
  tree->get_row(1)->set_expanded(true);
  ASSERT_EQ(tree->get_n_items(), 3u);

  Tree actions;
  // The state is written to the ancestors of the row and not to the row itself. The root has none,
  // so nothing changes; from the table's row both the schema and the database get 1 while the
  // table stays at 0.
  actions.travel_up_and_update_state(tree->get_row(0), 1);
  EXPECT_EQ(database->get_data(orvandel::model::meta::MetaObject::SELECTION), 0);
  actions.travel_up_and_update_state(tree->get_row(2), 1);
  EXPECT_EQ(database->get_data(orvandel::model::meta::MetaObject::SELECTION), 1);
  EXPECT_EQ(schema->get_data(orvandel::model::meta::MetaObject::SELECTION), 1);
  EXPECT_EQ(table->get_data(orvandel::model::meta::MetaObject::SELECTION), 0);

  // Both parents still hold 1 from the call above. They are cleared so that the table is the only
  // checked object.
  database->set_data(orvandel::model::meta::MetaObject::SELECTION, 0);
  schema->set_data(orvandel::model::meta::MetaObject::SELECTION, 0);
  table->set_data(orvandel::model::meta::MetaObject::SELECTION, 1);
  ITreeModelActions::Objects objects;
  // Every visible row is offered, and only the checked one is added, as a string object with its
  // schema and table name.
  for (guint i = 0; i < tree->get_n_items(); ++i) actions.collect_objects(tree->get_row(i), objects, true);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<Gtk::StringObject>(objects[0])->get_string(), "shop.orders");
}

}  // namespace
}  // namespace orvandel::interface::contracts::row_actions_gui_test
