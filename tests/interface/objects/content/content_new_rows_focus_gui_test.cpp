// A new row of a table's data page as a user makes it: the pointer on the grid's buttons, cells,
// members and form, and the keys from the display's keyboard.
#include <functional>

#include <adwaita.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/togglebutton.h>

#include "interface/app/features.hpp"
#include "interface/workspace/page_registry.hpp"
#include "tests/interface/objects/content/content_view_fixture.hpp"

namespace orvandel::interface::objects::content_new_rows_focus_gui_test {
namespace {

using orvandel::model::data::RowModel;

class ContentNewRowFocus : public tests::ContentViewTest {
protected:
  static bool click(Gtk::Widget& widget) { return tests::pointer_click(GTK_WIDGET(widget.gobj())); }
  // Goes to a cell with the pointer, which starts editing it; Escape then leaves its value alone.
  static bool visit(datagrid::GridCell* cell) {
    return cell && click(*cell) && tests::iterate_until([&] { return cell->get_editing(); }) &&
           tests::press_keys("Escape") && tests::iterate_until([&] { return !cell->get_editing(); });
  }
  static bool holds(const Glib::RefPtr<orvandel::model::data::RowModel>& row, int column, const std::string& text) {
    return tests::iterate_until([&] { return text_of(row, column) == text; });
  }
};

TEST_F(ContentNewRowFocus, PlusTypingAndLeavingTheRowInsertsItThenTheFormEditsIt) {
  auto& page = open_film("live");
  auto& grid = *page.get_datagrid();
  auto origin = grid.get_model_origin();
  const int id = column_of(*origin, "film_id"), title = column_of(*origin, "title"),
            rating = column_of(*origin, "rating"), features = column_of(*origin, "special_features"),
            length = column_of(*origin, "length"), updated = column_of(*origin, "last_update");
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));

  // "+" writes nothing; the new row shows the table's defaults.
  auto added = press_append(grid);
  ASSERT_TRUE(added);
  EXPECT_EQ(text_of(added, rating), "G");
  EXPECT_EQ(text_of(added, id), "NULL");
  drain();
  EXPECT_EQ(one("SELECT COUNT(*) FROM film"), "2");

  auto* cell = cell_of(grid, added, title);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(click(*cell));
  ASSERT_TRUE(tests::iterate_until([&] { return cell->get_editing(); }));
  ASSERT_TRUE(tests::type_text("NEW FILM"));
  ASSERT_TRUE(tests::press_keys("Return"));
  EXPECT_TRUE(holds(added, title, "NEW FILM"));

  // The rating's members beside its cell.
  cell = cell_of(grid, added, rating);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(click(*cell));
  auto* members = members_in(*cell);
  ASSERT_NE(members, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return members->get_mapped(); }));
  // The member list is a surface of its own: the whole screen shows it.
  tests::Shot::save_png(m_workspace->window(), "grid-new-row-members");
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(members->get_button("PG-13")->gobj())));
  EXPECT_TRUE(tests::iterate_until([&] { return text_of(added, rating) == "PG-13"; }));
  drain();
  EXPECT_EQ(one("SELECT COUNT(*) FROM film"), "2") << "the row is still being made";

  // Leaving it for another row inserts exactly what was typed; the grid shows the server's key and time.
  ASSERT_TRUE(visit(cell_of(grid, origin->get_row(0), title)));
  ASSERT_TRUE(tests::iterate_until([&] { return one("SELECT COUNT(*) FROM film") == "3"; }));
  drain();
  EXPECT_EQ(one("SELECT CONCAT_WS('|', film_id, title, rating, IFNULL(special_features, 'N'), IFNULL(length, 'N'), "
                "rental_rate, last_update > '2020-01-01') FROM film WHERE film_id = 3"),
            "3|NEW FILM|PG-13|N|N|4.99|1");
  EXPECT_EQ(text_of(added, id), "3");
  EXPECT_EQ(text_of(added, updated), one("SELECT last_update FROM film WHERE film_id = 3"));

  // The form edits it: a length typed, then cleared to NULL; features picked; the rating set NULL.
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), "Form")));
  ASSERT_TRUE(tests::iterate_until([&] { return grid.get_form_ready(); }));
  ASSERT_TRUE(visit(cell_of(grid, added, id)));
  const auto& elements = grid.get_elements();
  ASSERT_EQ(elements.size(), origin->get_n_columns());
  EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(elements[title]->row->gobj())), std::string("NEW FILM"));
  ASSERT_TRUE(click(*elements[length]->row));
  ASSERT_TRUE(tests::type_text("95"));
  EXPECT_TRUE(holds(added, length, "95"));
  ASSERT_TRUE(tests::press_keys("ctrl+a"));
  ASSERT_TRUE(tests::press_keys("BackSpace"));
  EXPECT_TRUE(holds(added, length, "NULL"));
  EXPECT_TRUE(elements[length]->null_toggle->get_active());
  ASSERT_NE(elements[features]->members->get_button(std::nullopt), nullptr) << "the features may be NULL";
  ASSERT_TRUE(click(*elements[features]->widget));
  ASSERT_TRUE(tests::iterate_until([&] { return elements[features]->members->get_mapped(); }));
  ASSERT_TRUE(click(*elements[features]->members->get_button("Trailers")));
  ASSERT_TRUE(click(*elements[features]->members->get_button("Deleted Scenes")));
  EXPECT_TRUE(holds(added, features, "Trailers,Deleted Scenes"));
  ASSERT_TRUE(tests::press_keys("Escape"));
  ASSERT_TRUE(click(*elements[rating]->null_toggle));
  EXPECT_TRUE(holds(added, rating, "NULL"));
  tests::Shot::save_png(m_workspace->window(), "record-form-new-row");

  // Leaving the row updates it by the key the server gave it.
  ASSERT_TRUE(visit(cell_of(grid, origin->get_row(1), title)));
  EXPECT_TRUE(tests::iterate_until([&] {
    return one("SELECT CONCAT_WS('|', IFNULL(rating, 'N'), special_features, IFNULL(length, 'N')) FROM film "
               "WHERE film_id = 3") == "N|Trailers,Deleted Scenes|N";
  }));
  drain();
  EXPECT_FALSE(page.get_dirty());
  EXPECT_EQ(close_message_boxes(), 0);
}

// Clone copies what the user wrote into the source row, not what the server gave it:
// the key, the defaults it works out and the time of the last change are the server's again.
TEST_F(ContentNewRowFocus, CloneLeavesTheKeyAndTheServersTimesToTheServer) {
  app::Features::register_page_types(workspace::PageRegistry::get_default());
  auto& page = open_film("cache",
                         "ALTER TABLE film ADD added DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,"
                         " ADD touched TIMESTAMP NULL DEFAULT NULL ON UPDATE CURRENT_TIMESTAMP;"
                         "UPDATE film SET added = '2001-01-01', touched = '2002-02-02',"
                         " last_update = '2006-02-15 05:03:42';");
  auto& grid = *page.get_datagrid();
  auto origin = grid.get_model_origin();
  const int id = column_of(*origin, "film_id");
  auto source = origin->get_row(0);
  grid.get_selector().select_item(0, true);
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(page.gobj()), "datagrid.clone_row", nullptr));
  ASSERT_TRUE(tests::iterate_until([&] { return origin->get_n_rows() == 3u; }));
  auto copy = origin->get_row(0) == source ? origin->get_row(1) : origin->get_row(0);
  EXPECT_EQ(copy->get_version(), orvandel::model::data::ROW_INSERTED);
  EXPECT_EQ(text_of(copy, id), "NULL");
  ASSERT_EQ(save(page), "");
  EXPECT_EQ(one("SELECT CONCAT_WS('|', film_id, title, rating, rental_rate, added > '2020-01-01', touched IS NULL,"
                " last_update > '2020-01-01') FROM film ORDER BY film_id DESC LIMIT 1"),
            "3|ACADEMY DINOSAUR|G|4.99|1|1|1");
  EXPECT_EQ(text_of(copy, id), "3");
  EXPECT_EQ(close_message_boxes(), 0);
}

}  // namespace
}  // namespace orvandel::interface::objects::content_new_rows_focus_gui_test
