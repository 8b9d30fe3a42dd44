/*
 * Checks three small helpers that views inherit: numbering and drawing of primary key columns, and
 * turning table data into text. The key tests change a column's flag, call update_primary_ordinal
 * and read the places back, or let a real column view build and bind the cells and then read its
 * widgets. The transform tests call to_text and to_buffer on small tables and look at the text and
 * at the exporters kept in the view between calls.
 */
#include <giomm/liststore.h>
#include <gtkmm/box.h>
#include <gtkmm/columnview.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/window.h>

#include "interface/contracts/itransformable.hpp"
#include "interface/contracts/iview_primary_key.hpp"
#include "interface/contracts/meta_item.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_spatial.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/contracts/data/iexporter.hpp"

namespace orvandel::interface::contracts::small_contracts_gui_test {
namespace {

using orvandel::model::meta::MetaColumn;

class SmallContracts : public tests::GuiTest {};

class KeyView : public IViewPrimaryKey {};

// An ordinal of 0 means that the column is outside the key; 1 and up is its place in the key. The
// order is stored separately and may be set on a column outside the key too.
std::shared_ptr<MetaColumn> key_column(const std::string& name, int ordinal, int order = 0) {
  auto column = MetaColumn::create();
  column->set_name(name);
  column->set_is_primary_key(ordinal > 0);
  column->set_primary_ordinal(static_cast<std::uint8_t>(ordinal));
  column->set_primary_order(static_cast<std::uint8_t>(order));
  return column;
}

TEST_F(SmallContracts, KeyPlacesAreRenumberedWhenColumnsJoinOrLeave) {
  auto a = key_column("a", 1);
  auto b = key_column("b", 2);
  auto c = key_column("c", 0);
  auto model = Gio::ListStore<MetaItem>::create();
  // The items refer to the same column objects as a, b and c, so a place changed through the model
  // can be read from these variables.
  for (const auto& each : {a, b, c}) model->append(MetaItem::create(each));
  KeyView view;

  // The flag is changed first and the view told afterwards; the call reads the new flag to see
  // whether the column joined or left. Here c joins behind places 1 and 2 and gets 3.
  c->set_is_primary_key(true);
  view.update_primary_ordinal(model, *c);
  EXPECT_EQ(c->get_primary_ordinal(), 3);

  c->set_is_primary_key(false);
  view.update_primary_ordinal(model, *c);
  // With c already gone, a leaves as well. Its place drops to 0 and b moves up from 2 to 1, so the
  // places stay without a gap.
  a->set_is_primary_key(false);
  view.update_primary_ordinal(model, *a);
  EXPECT_EQ(a->get_primary_ordinal(), 0);
  EXPECT_EQ(b->get_primary_ordinal(), 1);
  EXPECT_EQ(c->get_primary_ordinal(), 0);

  // With no other key column in the model, the first one to join gets place 1.
  auto lone = Gio::ListStore<MetaItem>::create();
  auto first = key_column("first", 0);
  lone->append(MetaItem::create(first));
  first->set_is_primary_key(true);
  view.update_primary_ordinal(lone, *first);
  EXPECT_EQ(first->get_primary_ordinal(), 1);
}

TEST_F(SmallContracts, KeyCellShowsPlaceAndOrderOfKeyColumnsOnly) {
  auto model = Gio::ListStore<MetaItem>::create();
  model->append(MetaItem::create(key_column("id", 1, 2)));
  model->append(MetaItem::create(key_column("code", 2, 0)));
  // An order of 1 on a column outside the key: its cell must stay empty all the same.
  auto outside = key_column("note", 0, 1);
  model->append(MetaItem::create(outside));

  KeyView view;
  auto factory = Gtk::SignalListItemFactory::create();
  // Setup builds the cell's empty layout and bind fills it for one column. Both handlers hold a
  // reference to view, which is declared before the factory and the column view and therefore
  // outlives them.
  factory->signal_setup().connect([&](const Glib::RefPtr<Gtk::ListItem>& item) { view.build_primary_layout(item); });
  factory->signal_bind().connect([&](const Glib::RefPtr<Gtk::ListItem>& item) { view.bind_primary_value(item); });
  Gtk::ColumnView columns(Gtk::NoSelection::create(model));
  columns.append_column(Gtk::ColumnViewColumn::create("Key", factory));
  Gtk::Window window;
  window.set_default_size(200, 200);
  window.set_child(columns);
  window.present();
  // The list builds its cells during layout, some turns of the main loop after present(). The wait
  // counts the boxes that have a column bound to them, and three of them means that every row is
  // there.
  ASSERT_TRUE(tests::iterate_until([&] {
    int boxes = 0;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
      if (dynamic_cast<Gtk::Box*>(&widget) && IViewPrimaryKey::column_of(widget)) ++boxes;
      for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    walk(columns);
    return boxes == 3;
  }));

  // Keyed by column name, so the checks do not depend on the order in which the walk meets the
  // cells.
  std::map<std::string, std::vector<std::string>> shown;
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
    if (dynamic_cast<Gtk::Box*>(&widget)) {
      if (auto column = IViewPrimaryKey::column_of(widget)) {
        // A column outside the key has an empty cell.
        if (!widget.get_first_child()) {
          shown[column->get_name()] = {"", "", ""};
          return;
        }
        // The children of a filled cell are the key icon, the label with the place and, last, the
        // icon for the sort order.
        auto* key = dynamic_cast<Gtk::Image*>(widget.get_first_child());
        auto* place = dynamic_cast<Gtk::Label*>(key->get_next_sibling());
        auto* order = dynamic_cast<Gtk::Image*>(widget.get_last_child());
        shown[column->get_name()] = {key->get_icon_name(), place->get_text(), order->get_icon_name()};
      }
    }
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
  };
  walk(columns);
  using Cell = std::vector<std::string>;
  // "id" has order 2 and shows the descending icon; "code" has order 0 and its order icon has no
  // name.
  EXPECT_EQ(shown["id"], (Cell{"orvandel-entity-key", "1", "view-sort-descending-symbolic"}));
  EXPECT_EQ(shown["code"], (Cell{"orvandel-entity-key", "2", ""}));
  EXPECT_EQ(shown["note"], (Cell{"", "", ""}));
  // The column view is a local and not owned by the window, so it is taken out before the window
  // closes.
  window.unset_child();
  window.close();
}

class Transformable : public ITransformable {
public:
  // Returned by reference, so the exporters that a transform creates stay in this view and are
  // found again by the next call.
  Exporters& get_exporters() override { return m_exporters; }
  Exporters m_exporters;
};

TEST_F(SmallContracts, TransformKeepsOneExporterPerFamilyAndSwitchesItsAction) {
  auto model = orvandel::model::data::TableModel::create_with_types(
      {orvandel::model::data::DataType::STRING, orvandel::model::data::DataType::STRING});
  model->get_columns()[0]->set_name("a");
  model->get_columns()[1]->set_name("b");
  auto row = model->new_row();
  row->set_value_at(0, orvandel::model::data::ValueString::create("x"));
  row->set_value_at(1, orvandel::model::data::ValueString::create("y"));
  model->append(row);
  auto table = orvandel::model::meta::MetaTable::create_with_names("", "shop", "t");

  Transformable view;
  // The delimiter is passed as two characters, a backslash and a t, and must come out as one real
  // tab between the columns.
  EXPECT_EQ(view.to_text(nullptr, table, *model, "dsv", false, "\\t", true), "a\tb\nx\ty\n");
  // The "dsv" format is kept under the key "csv". The bare pointer is compared after the next call
  // to show that the same exporter was used again with only its options changed.
  auto* csv = view.get_exporters().at("csv").get();
  view.to_text(nullptr, table, *model, "dsv", false, ";", false);
  EXPECT_EQ(view.get_exporters().at("csv").get(), csv);
  EXPECT_EQ(csv->get_options().at("DELIMITER_COLUMN"), ";");

  const auto insert = view.to_text(nullptr, table, *model, "insert", false, ",", true);
  EXPECT_NE(insert.find("INSERT INTO"), std::string::npos) << insert;
  // "insert" and "update" share the exporter under "sql"; the second call only switches its ACTION
  // option.
  auto* sql = view.get_exporters().at("sql").get();
  view.to_text(nullptr, table, *model, "update", false, ",", true);
  EXPECT_EQ(view.get_exporters().at("sql").get(), sql);
  EXPECT_EQ(sql->get_options().at("ACTION"), "update");
  EXPECT_EQ(sql->get_options().at("TABLENAME"), "t");

  auto buffer = Gtk::TextBuffer::create();
  buffer->set_text("old");
  // The upper-case name gives no text: the old contents are replaced by nothing, and the map still
  // holds just "csv" and "sql".
  view.to_buffer(*buffer, nullptr, table, *model, "CSV", false, ",", true);
  EXPECT_EQ(buffer->get_text(), "");
  EXPECT_EQ(view.get_exporters().size(), 2u);
}

// The grid's exports to text write a geometry's SRID in a field of its own after the columns, which
// its text leaves out, so that an import keeps it; SQL takes the geometry's bytes, which hold it.
TEST_F(SmallContracts, TransformedTextKeepsAGeometrysSridBesideIt) {
  using orvandel::model::data::DataType;
  auto model = orvandel::model::data::TableModel::create_with_types({DataType::INT, DataType::GEOMETRY});
  model->get_columns()[0]->set_name("id");
  model->get_columns()[1]->set_name("g");
  model->get_columns()[1]->set_original_name("g");
  for (int id : {1, 2}) {
    auto row = model->new_row();
    row->set_value_at(0, orvandel::model::data::ValueString::create(std::to_string(id), DataType::INT));
    // Row 2 keeps this NULL, while row 1 gets a point with SRID 4326, so both a filled and an
    // empty SRID field are covered.
    orvandel::model::data::ValuePtr shape = orvandel::model::data::ValueNull::create(DataType::GEOMETRY);
    if (id == 1)
      shape =
          orvandel::model::data::ValueSpatial::create(*orvandel::model::data::ValueSpatial::parse("POINT(1 2)", 4326));
    row->set_value_at(1, shape);
    model->append(row);
  }
  auto table = orvandel::model::meta::MetaTable::create_with_names("", "shop", "t");
  Transformable view;
  // The extra field is named after its column, "g.srid", and stands behind all the columns. A NULL
  // geometry has NULL there as well.
  EXPECT_EQ(view.to_text(nullptr, table, *model, "dsv", false, ",", true),
            "id,g,g.srid\n1,POINT(1 2),4326\n2,NULL,NULL\n");
  const auto json = view.to_text(nullptr, table, *model, "json", false, ",", true);
  EXPECT_NE(json.find("\"g.srid\""), std::string::npos) << json;
  EXPECT_NE(json.find("4326"), std::string::npos) << json;
  const auto insert = view.to_text(nullptr, table, *model, "insert", false, ",", true);
  EXPECT_EQ(insert.find("srid"), std::string::npos) << insert;
}

}  // namespace
}  // namespace orvandel::interface::contracts::small_contracts_gui_test
