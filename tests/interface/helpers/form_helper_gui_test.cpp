/*
 * Builds each form editor through FormHelper and reads back its range, alignment, size and mode,
 * and also checks the searches over list and tree models. The editors are created without a
 * parent, so each test sinks the floating reference, makes its checks and then drops the reference
 * to destroy the widget. Tables of cases drive the numeric editors and the date and time pickers.
 */
#include "interface/helpers/form_helper.hpp"

#include <cfloat>

#include <gtkmm/dropdown.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stringlist.h>

#include "interface/datagrid/cell_viewer.hpp"
#include "interface/widgets/date_time_picker.hpp"
#include "interface/widgets/entry_button_box.hpp"
#include "interface/widgets/plain_text_view.hpp"
#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::helpers::form_helper_gui_test {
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
  // A spin button stores doubles, so the INT64 and UINT64 upper bounds are 2^63 and 2^64, one
  // above the largest integer of each type. An unknown type name gets the same range and digits as
  // DOUBLE.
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
    // With 0 as the second argument no width is requested, which GTK reports as -1. The call with
    // 1 below asks for 400.
    EXPECT_EQ(width, -1);
    // The bounds themselves are values the editor keeps, and beyond them it clamps.
    for (double value : {c.lower, c.upper, 0.0}) {
      spin->set_value(value);
      EXPECT_EQ(spin->get_value(), value);
    }
    // At 1e18 and beyond, adding 1 to the bound is lost in rounding, so the check would prove
    // nothing there. For gchar 127 + 1 = 128 comes back as 127.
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
    // The selection is read before the reference is dropped, since that destroys the dropdown.
    const auto selected = dropdown->get_selected();
    EXPECT_TRUE(dropdown->get_enable_search());
    g_object_unref(dropdown->gobj());
    return selected;
  };
  EXPECT_EQ(select("b"), 1u);
  // A value that is not in the list, or no value, falls back to the first item.
  EXPECT_EQ(select("z"), 0u);
  EXPECT_EQ(select(std::nullopt), 0u);

  auto list = Gtk::StringList::create({"utf8mb3", "utf8mb4"});
  // With true a part of the text is enough and the first hit wins, so "8mb" gives 0 though both
  // items contain it. With false the whole text must match, and -1 means nothing did.
  EXPECT_EQ(FormHelper::search_list_model_with_value(list, "8mb", true), 0);
  EXPECT_EQ(FormHelper::search_list_model_with_value(list, "8mb", false), -1);
  EXPECT_EQ(FormHelper::search_list_model_with_value(list, "utf8mb4", false), 1);

  Gtk::TreeModelColumnRecord columns;
  Gtk::TreeModelColumn<Glib::ustring> text;
  // The column gets its index when it is added, so this has to come before the store is created
  // and the column is used.
  columns.add(text);
  auto store = Gtk::ListStore::create(columns);
  for (const char* each : {"latin1", "utf8mb3", "utf8mb4"}) (*store->append())[text] = each;
  auto found = FormHelper::search_tree_model_with_value(store, "utf8", true);
  ASSERT_TRUE(found);
  EXPECT_EQ(Glib::ustring((*found)[text]), "utf8mb3");
  EXPECT_FALSE(FormHelper::search_tree_model_with_value(store, "utf8", false));
}

TEST_F(FormHelperTest, ValueEditorsTakeTheirKindAndPlace) {
  // Gives the requested width and height, where -1 stands for no request.
  auto size_of = [](Gtk::Widget& widget) {
    int width = 0;
    int height = 0;
    widget.get_size_request(width, height);
    return std::pair{width, height};
  };

  auto* entry_button = FormHelper::build_entry_button_editor();
  g_object_ref_sink(entry_button->gobj());
  EXPECT_TRUE(entry_button->get_editable());
  EXPECT_FALSE(entry_button->get_hexpand());
  EXPECT_EQ(entry_button->get_halign(), Gtk::Align::START);
  EXPECT_EQ(entry_button->get_valign(), Gtk::Align::CENTER);
  EXPECT_EQ(size_of(*entry_button), std::pair(400, -1));
  g_object_unref(entry_button->gobj());

  auto* text = FormHelper::build_multi_line_editor();
  g_object_ref_sink(text->gobj());
  EXPECT_TRUE(text->get_hexpand());
  EXPECT_EQ(text->get_halign(), Gtk::Align::FILL);
  EXPECT_EQ(size_of(*text), std::pair(-1, 90));
  g_object_unref(text->gobj());

  using widgets::DateTimePicker;
  using widgets::DateTimePickerMode;
  // Date-time and timestamp editors share one mode, so four builders cover three modes.
  const std::pair<DateTimePicker* (*)(), DateTimePickerMode> pickers[] = {
      {&FormHelper::build_time_widget, DateTimePickerMode::TIME},
      {&FormHelper::build_date_widget, DateTimePickerMode::DATE},
      {&FormHelper::build_datetime_widget, DateTimePickerMode::DATETIME},
      {&FormHelper::build_timestamp_widget, DateTimePickerMode::DATETIME}};
  for (const auto& [build, mode] : pickers) {
    auto* picker = build();
    g_object_ref_sink(picker->gobj());
    EXPECT_EQ(picker->get_mode(), mode);
    // The parts follow the mode: DATE has a calendar and no hour, TIME an hour and no calendar,
    // DATETIME both.
    EXPECT_EQ(picker->get_calendar() != nullptr, mode != DateTimePickerMode::TIME);
    EXPECT_EQ(picker->get_hour() != nullptr, mode != DateTimePickerMode::DATE);
    // The picker fills its own width elsewhere; in a form it keeps its natural size at the start.
    EXPECT_FALSE(picker->get_hexpand());
    EXPECT_EQ(picker->get_halign(), Gtk::Align::START);
    EXPECT_EQ(picker->get_valign(), Gtk::Align::CENTER);
    g_object_unref(picker->gobj());
  }

  // Binary values show in a viewer panel on its image page.
  auto* binary = FormHelper::build_binary_widget();
  g_object_ref_sink(binary->gobj());
  EXPECT_EQ(binary->get_active(), "image");
  EXPECT_TRUE(binary->get_hexpand());
  EXPECT_EQ(binary->get_valign(), Gtk::Align::CENTER);
  EXPECT_EQ(size_of(*binary), std::pair(-1, 200));
  g_object_unref(binary->gobj());
}

}  // namespace
}  // namespace orvandel::interface::helpers::form_helper_gui_test
