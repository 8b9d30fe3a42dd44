// The members of a SET cell ticked with the pointer, and Escape from the display's keyboard.
#include "tests/interface/objects/content/content_view_fixture.hpp"

#include <gtkmm/checkbutton.h>

namespace orvandel::interface::objects::member_list_escape_focus_gui_test {
namespace {

class MemberListEscape : public tests::ContentViewTest {};

// Escape closes a SET's list keeping what was ticked in it, as closing any list of boxes does;
// Escape after typing alone still takes the typing back.
TEST_F(MemberListEscape, EscapeKeepsTheTicksAndDropsWhatWasTyped) {
  auto& page = open_film("cache");
  auto& grid = *page.get_datagrid();
  auto origin = grid.get_model_origin();
  const int title = column_of(*origin, "title"), features = column_of(*origin, "special_features");
  auto row = origin->get_row(0);
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));

  auto* cell = cell_of(grid, row, features);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cell->gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return cell->get_editing(); }));
  auto* members = members_in(*cell);
  ASSERT_NE(members, nullptr);
  for (const char* member : {"Trailers", "Deleted Scenes"})
    ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(members->get_button(std::string(member))->gobj()))) << member;
  ASSERT_TRUE(tests::iterate_until([&] { return text_of(row, features) == "Trailers,Deleted Scenes"; }));
  ASSERT_TRUE(tests::press_keys("Escape"));
  ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing(); }));
  // Whatever the closing left to run has run: the ticks are still there.
  tests::take_display_events();
  EXPECT_EQ(text_of(row, features), "Trailers,Deleted Scenes");
  EXPECT_EQ(cell->get_text(), "Trailers,Deleted Scenes");

  cell = cell_of(grid, row, title);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cell->gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return cell->get_editing(); }));
  ASSERT_TRUE(tests::type_text("X"));
  ASSERT_TRUE(tests::press_keys("Escape"));
  ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing(); }));
  EXPECT_EQ(text_of(row, title), "ACADEMY DINOSAUR");

  ASSERT_EQ(save(page), "");
  EXPECT_EQ(one("SELECT CONCAT_WS('|', title, special_features) FROM film WHERE film_id = 1"),
            "ACADEMY DINOSAUR|Trailers,Deleted Scenes");
}

}  // namespace
}  // namespace orvandel::interface::objects::member_list_escape_focus_gui_test
