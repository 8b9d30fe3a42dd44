#include "interface/helpers/form_helper.hpp"

#include <cfloat>

#include <gtkmm/dropdown.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stringlist.h>

#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::helpers {
namespace {

class FormHelperTest : public tests::GuiTest {};

TEST_F(FormHelperTest, SpinRangesFollowTheValueTypeAndValuesRoundTrip) {
  struct Case {
    const char* type;
    double lower;
    double upper;
    guint digits;
    bool numeric;
  };
  const Case cases[] = {
      {"gchar", -128, 127, 0, false},
      {"INT8", -128, 127, 0, false},
      {"INT16", -32768, 32767, 0, false},
      {"glong", -2147483648.0, 2147483647.0, 0, false},
      {"INT64", -9223372036854775808.0, 9223372036854775808.0, 0, false},
      {"UINT8", 0, 255, 0, false},
      {"GdaUShort", 0, 65535, 0, false},
      {"gulong", 0, 4294967295.0, 0, false},
      {"UINT64", 0, 18446744073709551616.0, 0, false},
      {"FLOAT", -FLT_MAX, FLT_MAX, 3, false},
      {"DOUBLE", -DBL_MAX, DBL_MAX, 3, false},
      {"DECIMAL", -FLT_MAX, FLT_MAX, 3, true},
      {"something else", -DBL_MAX, DBL_MAX, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto* spin = FormHelper::build_numeric_widget(c.type, 0);
    g_object_ref_sink(spin->gobj());
    double lower = 0;
    double upper = 0;
    spin->get_range(lower, upper);
    EXPECT_EQ(lower, c.lower);
    EXPECT_EQ(upper, c.upper);
    EXPECT_EQ(spin->get_digits(), c.digits);
    EXPECT_EQ(spin->get_numeric(), c.numeric);
    int width = 0;
    int height = 0;
    spin->get_size_request(width, height);
    EXPECT_EQ(width, -1);
    // The bounds themselves are values the editor keeps, and beyond them it clamps.
    for (double value : {c.lower, c.upper, 0.0}) {
      spin->set_value(value);
      EXPECT_EQ(spin->get_value(), value);
    }
    if (c.upper < 1e18) {
      spin->set_value(c.upper + 1);
      EXPECT_EQ(spin->get_value(), c.upper);
    }
    g_object_unref(spin->gobj());
  }
  auto* wide = FormHelper::build_numeric_widget("UINT8", 1);
  g_object_ref_sink(wide->gobj());
  int width = 0;
  int height = 0;
  wide->get_size_request(width, height);
  EXPECT_EQ(width, 400);
  g_object_unref(wide->gobj());
}

TEST_F(FormHelperTest, DropDownsSelectTheGivenValueAndSearchesFindItems) {
  auto select = [](std::optional<std::string> value) {
    auto* dropdown = FormHelper::build_dropdown_widget_with_values({"a", "b", "c"}, true, value);
    g_object_ref_sink(dropdown->gobj());
    const auto selected = dropdown->get_selected();
    EXPECT_TRUE(dropdown->get_enable_search());
    g_object_unref(dropdown->gobj());
    return selected;
  };
  EXPECT_EQ(select("b"), 1u);
  EXPECT_EQ(select("z"), 0u);
  EXPECT_EQ(select(std::nullopt), 0u);

  auto list = Gtk::StringList::create({"utf8mb3", "utf8mb4"});
  EXPECT_EQ(FormHelper::search_list_model_with_value(list, "8mb", true), 0);
  EXPECT_EQ(FormHelper::search_list_model_with_value(list, "8mb", false), -1);
  EXPECT_EQ(FormHelper::search_list_model_with_value(list, "utf8mb4", false), 1);

  Gtk::TreeModelColumnRecord columns;
  Gtk::TreeModelColumn<Glib::ustring> text;
  columns.add(text);
  auto store = Gtk::ListStore::create(columns);
  for (const char* each : {"latin1", "utf8mb3", "utf8mb4"}) (*store->append())[text] = each;
  auto found = FormHelper::search_tree_model_with_value(store, "utf8", true);
  ASSERT_TRUE(found);
  EXPECT_EQ(Glib::ustring((*found)[text]), "utf8mb3");
  EXPECT_FALSE(FormHelper::search_tree_model_with_value(store, "utf8", false));
}

}  // namespace
}  // namespace orvandel::interface::helpers
