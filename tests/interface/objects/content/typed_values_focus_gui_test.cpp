// BIT and geometry values typed into the grid as a user types them (the pointer on the cell, keys
// from the display's keyboard): digits are a decimal number, a geometry keeps its SRID, and text the
// server could not store as meant is refused with a notice naming the row and column, nothing written.
#include "tests/interface/objects/content/content_view_fixture.hpp"

namespace orvandel::interface::objects::typed_values_focus_gui_test {
namespace {

using TypedValuesTest = tests::ContentViewTest;

TEST_F(TypedValuesTest, BitsAndGeometriesTypedStoreWhatWasMeantOrAreRefused) {
  sql("CREATE TABLE typed (id INT PRIMARY KEY, b8 BIT(8), b1 BIT(1), b64 BIT(64), g GEOMETRY); "
      "INSERT INTO typed VALUES (1, b'1', b'0', b'1', ST_GeomFromText('POINT(0 0)', 4326))");
  // What shows each column's stored value.
  const std::string shown = "SELECT CONCAT_WS('|', b8 + 0, b1 + 0, b64 + 0, ST_SRID(g), ST_AsText(g)) FROM typed";
  auto& page = open("typed");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto row = page.get_model()->get_row(0);
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));

  const struct {
    const char* column;
    const char* typed;
    const char* stored;  // the row as `shown` reads it after the save; null: refused
  } cases[] = {
      {"b8", "10", "10|0|1|4326|POINT(0 0)"},
      {"b8", "b'101'", "5|0|1|4326|POINT(0 0)"},
      {"b8", "0x40", "64|0|1|4326|POINT(0 0)"},
      {"b8", "256", nullptr},
      {"b8", "0A", nullptr},
      {"b1", "1", "64|1|1|4326|POINT(0 0)"},
      {"b1", "2", nullptr},
      {"b64", "18446744073709551615", "64|1|18446744073709551615|4326|POINT(0 0)"},
      // Text without an SRID keeps the cell's, as the cell shows none.
      {"g", "POINT(1 2)", "64|1|18446744073709551615|4326|POINT(1 2)"},
      {"g", "SRID=3857;LINESTRING(0 0,1 1)", "64|1|18446744073709551615|3857|LINESTRING(0 0,1 1)"},
      {"g", "SRID=-1;POINT(1 1)", nullptr},
      {"g", "SRID=4326;", nullptr},
      {"g", "POLYGON((0 0,1 0,1 1))", nullptr},
      {"g", "PIONT(1 1)", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.typed);
    const int column = column_of(*page.get_model(), c.column);
    const std::string before = one(shown);
    const std::string cell_before = text_of(row, column);
    auto* cell = cell_of(grid, row, static_cast<std::size_t>(column));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cell->gobj())));
    ASSERT_TRUE(tests::iterate_until([&] { return cell->get_editing(); }));
    ASSERT_TRUE(tests::press_keys("ctrl+a"));
    ASSERT_TRUE(tests::type_text(c.typed));
    ASSERT_TRUE(tests::press_keys("Return"));
    ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing(); }));
    if (c.stored) {
      EXPECT_EQ(grid.get_read_only_notice(), "");
      EXPECT_EQ(save(page), "");
      EXPECT_EQ(one(shown), c.stored);
      continue;
    }
    const std::string notice = grid.get_read_only_notice();
    EXPECT_NE(notice.find("Row 1, column " + std::string(c.column)), std::string::npos) << notice;
    EXPECT_EQ(text_of(row, column), cell_before);
    EXPECT_FALSE(grid.get_data_dirty());
    EXPECT_EQ(one(shown), before);
  }
  // The cell shows the number in decimal, the geometry without its SRID, and the tooltip the forms.
  auto* bits = cell_of(grid, row, static_cast<std::size_t>(column_of(*page.get_model(), "b8")));
  ASSERT_NE(bits, nullptr);
  EXPECT_NE(tests::find_label(GTK_WIDGET(bits->gobj()), "64"), nullptr);
  EXPECT_NE(bits->get_tooltip_text().raw().find("b'"), std::string::npos);
  auto* shape = cell_of(grid, row, static_cast<std::size_t>(column_of(*page.get_model(), "g")));
  ASSERT_NE(shape, nullptr);
  EXPECT_NE(tests::find_label(GTK_WIDGET(shape->gobj()), "LINESTRING(0 0,1 1)"), nullptr);
  EXPECT_NE(shape->get_tooltip_text().raw().find("SRID 3857"), std::string::npos);
}

}  // namespace
}  // namespace orvandel::interface::objects::typed_values_focus_gui_test
