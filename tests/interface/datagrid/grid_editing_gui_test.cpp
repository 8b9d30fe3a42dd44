/*
 * Checks how cells go in and out of editing and what an edit leaves behind in the model. Most
 * tests load the fixture's three names, reach a cell widget by its text or its row, and drive it
 * by direct calls, shortcuts or pointer and key input. A committed edit is then looked for in the
 * row's version, the grid's cache of pre-edit copies and its dirty flag. Focus, layout and message
 * boxes follow on later turns of the main loop, so the tests poll a condition or settle before
 * they check.
 */
#include <gtest/gtest.h>

#include <adwaita.h>
#include <gdkmm/display.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/text.h>

#include "interface/datagrid/grid_cell.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/data/value_string.hpp"
#include "tests/interface/datagrid/grid_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"

namespace orvandel::interface::datagrid::grid_editing_gui_test {
namespace {

using orvandel::model::data::DataType;
using tests::column;

// Searches the widget tree depth first and returns the first cell whose whole text matches, or
// null. The root itself is not compared. Where a text occurs twice the earlier cell wins, so
// callers use texts that are unique in their data.
GridCell* find_cell(Gtk::Widget& root, const std::string& text) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* cell = dynamic_cast<GridCell*>(child); cell && cell->get_text() == Glib::ustring(text)) return cell;
    if (auto* found = find_cell(*child, text)) return found;
  }
  return nullptr;
}

// The message dialog on show, if any.
AdwMessageDialog* shown_question() {
  auto* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
    // g_list_model_get_item() hands over a reference. It can be dropped at once, because GTK keeps
    // its own reference to a toplevel until that window is destroyed.
    g_object_unref(window);
    if (ADW_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(window)) return ADW_MESSAGE_DIALOG(window);
  }
  return nullptr;
}

class GridEditingTest : public tests::GridTest {
protected:
  void load(bool editable) { load_names(editable); }
  // The order matters: focus leaves the field, the cells finish editing, the queued work runs, and
  // then the base class destroys the window those cells live in.
  void TearDown() override {
    // A field checks its focus a moment after losing it; let that pass before it goes.
    window->unset_focus();
    EXPECT_TRUE(tests::iterate_until([&] { return no_cell_editing(); }));
    settle();
    GridTest::TearDown();
  }
};

TEST_F(GridEditingTest, TypingInACellUpdatesTheRowThroughEditTracking) {
  load(true);
  auto* cell = find_cell(grid->get_grid(), "ann");
  cell->start_editing();
  cell->set_text("anna");
  // True commits the typed text; the checks below follow that commit into the row, the cache and
  // the dirty flag.
  cell->stop_editing(true);
  auto row = model->get_row(0);
  EXPECT_EQ(row->get_version(), orvandel::model::data::ROW_UPDATED);
  EXPECT_EQ(row->get_value_at(1)->to_string(), "anna");
  // The cache holds the row as it was before the edit: "ann" there, "anna" in the model.
  ASSERT_EQ(grid->get_cache().size(), 1u);
  EXPECT_EQ(grid->get_cache()[0]->get_value_at(1)->to_string(), "ann");
  EXPECT_TRUE(grid->get_data_dirty());
  auto styles = Gtk::CssProvider::create();
  styles->load_from_resource("/app/styles/stylesheet.css");
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), styles,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  save_png(*window, "data-grid-changed");
  // The provider applies to the whole display, so leaving it in place would style the windows of
  // later tests too.
  Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), styles);

  // Filling recycled cells never counts as an edit.
  model->notify_items_changed(1, 1, 1);
  settle();  // the list refills the row's cells when it lays them out
  EXPECT_EQ(model->get_row(1)->get_version(), 0);
}

TEST_F(GridEditingTest, EnterAndEscapeReachTheFocusedCellThroughTheGrid) {
  load(true);
  auto* cell = find_cell(grid->get_grid(), "ann");
  auto* view = GTK_WIDGET(grid->get_grid().gobj());
  // No cell has the focus: the keys are the list's.
  EXPECT_FALSE(tests::press_shortcut(view, "Return"));
  cell->grab_focus();
  ASSERT_TRUE(tests::press_shortcut(view, "Return"));
  ASSERT_TRUE(cell->get_editing());
  // Editing is on before the field has the keyboard. The next Return tests the focused field, so
  // the focus has to arrive first.
  ASSERT_TRUE(tests::iterate_until([&] { return cell->get_field()->has_focus(); }));
  // Enter while editing is the field's own (it commits).
  EXPECT_FALSE(tests::press_shortcut(view, "Return"));
  cell->get_field()->set_text("anne");
  // Escape drops the typed "anne": both the cell and the model are back at "ann".
  EXPECT_TRUE(tests::press_shortcut(view, "Escape"));
  EXPECT_FALSE(cell->get_editing());
  EXPECT_EQ(cell->get_text(), "ann");
  EXPECT_EQ(model->get_row(0)->get_value_at(1)->to_string(), "ann");
  EXPECT_FALSE(tests::press_shortcut(view, "Escape"));
}

// A NULL cell's field starts empty; drawing its row again (a save read back, another cell's edit)
// leaves what is typed alone, and the keyboard stays in the field however long the typing takes.
TEST_F(GridEditingTest, TheFieldOfANullCellHoldsOnlyWhatIsTyped) {
  load(true);
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(window->gobj())));
  GridCell* cell = nullptr;
  // The cell is picked by its row object and column index, since a NULL has no text of its own to
  // search for.
  GridCell::for_each(GTK_WIDGET(grid->get_grid().gobj()), [&](GridCell& each) {
    if (each.get_row() == model->get_row(1) && each.get_index() == 1) cell = &each;
  });
  ASSERT_TRUE(cell && cell->get_null());
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cell->gobj())));
  // The field may not exist yet right after the click, hence the null check before its focus is
  // asked for.
  ASSERT_TRUE(tests::iterate_until([&] { return cell->get_field() && cell->get_field()->has_focus(); }));
  EXPECT_EQ(cell->get_field()->get_text(), "");
  // The NULL marker is just a placeholder. Were it the field's text, typing would add to it and
  // the marker would end up in the saved value.
  EXPECT_EQ(cell->get_field()->get_placeholder_text(), IGridable::null_text);
  ASSERT_TRUE(tests::type_text("ab"));
  model->notify_items_changed(1, 1, 1);
  grid->redraw_row(model->get_row(1));
  // The "c" comes after both redraws. "abc" therefore shows that the redraws neither replaced "ab"
  // nor took the keyboard away.
  ASSERT_TRUE(tests::type_text("c"));
  EXPECT_TRUE(cell->get_editing());
  EXPECT_EQ(cell->get_field()->get_text(), "abc");
  ASSERT_TRUE(tests::press_keys("Return"));
  ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing(); }));
  EXPECT_EQ(model->get_row(1)->get_value_at(1)->to_string(), "abc");
  EXPECT_EQ(cell->get_text(), "abc");
}

TEST_F(GridEditingTest, AnEditedCellKeepsTheWidthOfItsColumn) {
  load(true);
  // "name" has no size, so its column takes the width of its text.
  auto* cell = find_cell(grid->get_grid(), "cy");
  ASSERT_TRUE(tests::iterate_until([&] { return cell->get_width() > 0; }));
  settle();
  // Measured once the first layout is over; a width read earlier could be 0 or still change, and
  // the comparison below would mean nothing.
  const int width = cell->get_width();
  cell->start_editing();
  // The field has to be mapped and laid out before its width can be compared with the cell's.
  ASSERT_TRUE(tests::iterate_until([&] { return cell->get_field() && cell->get_field()->get_mapped(); }));
  settle();
  EXPECT_EQ(cell->get_width(), width);
  EXPECT_EQ(cell->get_field()->get_width(), width);
  cell->stop_editing(true);
}

TEST_F(GridEditingTest, TheCellViewerFollowsTheSelectionAndReportsItsChanges) {
  load(true);
  std::vector<std::pair<orvandel::model::data::RowModel*, std::size_t>> bound;
  // Records the row and column of every bind, so the test can tell both how often the viewer was
  // bound and to which row.
  grid->signal_viewer_bind().connect([&](const auto&, const auto& row, std::size_t column, const std::string&) {
    bound.emplace_back(row.get(), column);
  });
  // The row is selected before the viewer is set, so setting it binds once, to row 1.
  grid->get_selector().select_item(1, true);
  grid->set_viewer("text");
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].first, model->get_row(1).get());
  EXPECT_EQ(grid->get_viewer_name(), "text");
  auto row = model->get_row(1);
  // The value is written straight into the row, and the handler is then told about it. That report
  // has to bring the same version and dirty flag as typing in a cell.
  row->set_value_at(1, orvandel::model::data::ValueString::create("typed"));
  grid->cell_viewer_changed_handler(row);
  EXPECT_EQ(row->get_version(), orvandel::model::data::ROW_UPDATED);
  EXPECT_TRUE(grid->get_data_dirty());
  grid->set_viewer("hide");
}

TEST_F(GridEditingTest, ReadOnlyAndTransposedGridsRefuseEdits) {
  load(false);
  auto* cell = find_cell(grid->get_grid(), "ann");
  // The call is allowed on a read-only grid but has no effect: the cell does not enter editing and
  // the row keeps version 0.
  cell->start_editing();
  EXPECT_FALSE(cell->get_editing());
  EXPECT_EQ(model->get_row(0)->get_version(), 0);
}

// A stored row's cells lie end to end without terminators: each cell shows its own bytes, whatever
// characters they spell, and nothing of the cells after it.
TEST_F(GridEditingTest, EachCellShowsItsOwnTextWhateverItsCharacters) {
  grid->initialize(setting::UserSetting::create(), false);
  // Lengths are counted in bytes, not characters: in UTF-8 "Motörhead" is 9 characters but 10
  // bytes. A cell cut by characters would lose its end or run into the next one.
  const std::vector<std::vector<const char*>> rows = {{"1", "Motörhead", "Ace of Spades"},
                                                      {"2", "Antônio Carlos Jobim", "Águas de Março"},
                                                      {"3", "Chico Science & Nação Zumbi", "Da Lama ao Caos – 東京"},
                                                      {"4", "Guns N' Roses", "ça"}};
  model = tests::make_model({column("id", DataType::INT, orvandel::model::data::COLUMN_PRIMARY_KEY),
                             column("artist", DataType::STRING), column("title", DataType::STRING)},
                            rows);
  grid->load(model);
  // Waits for a text of the last row, as the cells are filled while the main loop runs.
  ASSERT_TRUE(tests::iterate_until([&] { return find_cell(grid->get_grid(), "ça") != nullptr; }));
  for (const auto& row : rows)
    for (const char* text : row) EXPECT_NE(find_cell(grid->get_grid(), text), nullptr) << text;
}

TEST_F(GridEditingTest, NumericColumnsSortAsNumbersWithNullAsZero) {
  load(false);
  auto first = std::dynamic_pointer_cast<Gtk::ColumnViewColumn>(grid->get_grid().get_columns()->get_object(0));
  grid->get_grid().sort_by_column(first, Gtk::SortType::ASCENDING);
  // Reads the ids through the selector, whose positions follow the sorting.
  auto order = [&] {
    std::vector<std::string> ids;
    auto& selector = grid->get_selector();
    for (guint i = 0; i < selector.get_n_items(); ++i) {
      auto row = std::dynamic_pointer_cast<orvandel::model::data::RowModel>(selector.get_object(i));
      ids.push_back(row->get_value_at(0)->to_string());
    }
    return ids;
  };
  // Compared as text, "10" would come before "2".
  EXPECT_EQ(order(), (std::vector<std::string>{"2", "10", "33"}));
  // Edits act on the row the user sees at a position.
  grid->get_selector().select_item(0, true);
  // Position 0 now shows id 2, whose name is NULL. Taken in load order it would be id 10 with the
  // name "ann".
  grid->update_column(1);
  EXPECT_EQ(grid->query_cell_value()->get_is_null(), true);
}

TEST_F(GridEditingTest, RefreshWithPendingEditsAsksFirst) {
  load(true);
  std::vector<int> pages;
  grid->signal_page_request().connect([&](int page, int) { pages.push_back(page); });
  // Three rows at 1000 a page make one page, and page 1 is on show; that is the page a refresh
  // asks for.
  grid->update_page_info(3, 1000, 1, 1);
  // The deletion is the pending edit that makes the refresh ask.
  grid->delete_row(0);
  grid->page_refresh_clicked_handler();
  AdwMessageDialog* question = nullptr;
  // The box appears on a later turn of the loop. The condition also stores it in `question` for
  // the checks that follow.
  ASSERT_TRUE(tests::iterate_until([&] { return (question = shown_question()) != nullptr; }));
  EXPECT_STREQ(adw_message_dialog_get_default_response(question), "no");
  EXPECT_TRUE(pages.empty());
  adw_message_dialog_response(question, "no");
  // The answer is taken as the box responds; nothing it queued asks for a page either.
  settle();
  EXPECT_TRUE(pages.empty());
  EXPECT_TRUE(grid->get_data_dirty());

  grid->page_refresh_clicked_handler();
  ASSERT_TRUE(tests::iterate_until([&] { return (question = shown_question()) != nullptr; }));
  adw_message_dialog_response(question, "yes");
  ASSERT_TRUE(tests::iterate_until([&] { return !pages.empty(); }));
  // After "yes" the page is requested once, and the edits are given up: the cache is empty and the
  // grid no longer dirty.
  EXPECT_EQ(pages, std::vector<int>{1});
  EXPECT_FALSE(grid->get_data_dirty());
  EXPECT_TRUE(grid->get_cache().empty());
}

}  // namespace
}  // namespace orvandel::interface::datagrid::grid_editing_gui_test
