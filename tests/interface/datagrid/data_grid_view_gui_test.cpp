/*
 * Drives the whole grid widget in a window: loading, paging, cell menu, toolbar menus, form, text
 * layout and transposing. Each test initializes the grid with settings and an editable flag, and
 * most then load a small model and read the result from the widget tree or the grid's getters.
 * What the grid wants from its owner, such as a page, a rendered text or a submit mode, leaves it
 * as signals, which the tests record. Cells, menus and dialogs may appear only once the main loop
 * has run, so tests poll with iterate_until before touching them.
 */
#include "interface/datagrid/data_grid_view.hpp"

#include <adwaita.h>

#include <gtest/gtest.h>

#include <gtkmm/columnview.h>
#include <gtkmm/listbox.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/textview.h>

#include "interface/datagrid/grid_cell.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/toolbar.hpp"
#include "tests/interface/datagrid/grid_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"

namespace orvandel::interface::datagrid::data_grid_view_gui_test {
namespace {

using orvandel::model::data::DataType;
using tests::column;

// Every GridCell below `root`, in widget order.
void collect_cells(Gtk::Widget& root, std::vector<GridCell*>& cells) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    // The search stops at a cell and does not look inside it, so a cell's inner widgets are never
    // visited.
    if (auto* cell = dynamic_cast<GridCell*>(child)) cells.push_back(cell);
    else collect_cells(*child, cells);
  }
}

class DataGridViewTest : public tests::GridTest {
protected:
  // Three rows of four columns make the 12 cells that tests wait for. The two nullptr values,
  // Bob's score and the last row's date, are the nulls that are counted later.
  Glib::RefPtr<orvandel::model::data::TableModel> people() {
    return tests::make_model(
        {column("id", DataType::INT, orvandel::model::data::COLUMN_PRIMARY_KEY),
         column("name", DataType::STRING, 0, 255), column("score", DataType::DOUBLE), column("born", DataType::DATE)},
        {{"1", "Ann", "1.5", "1990-01-02"}, {"2", "Bob", nullptr, "1985-07-30"}, {"3", "O'Neil \"Q\"", "12", nullptr}});
  }
  // Pairs of page and row limit, in the order the grid asked for them. Stays empty unless
  // watch_pages() was called first.
  std::vector<std::pair<int, int>> requests;
  void watch_pages() {
    grid->signal_page_request().connect([this](int page, int limit) { requests.emplace_back(page, limit); });
  }
};

TEST_F(DataGridViewTest, ShowsTheModelWithNullStyleAndOneColumnPerModelColumn) {
  grid->initialize(setting::UserSetting::create(), true);
  grid->load(people());
  ASSERT_TRUE(tests::iterate_until([&] {
    std::vector<GridCell*> cells;
    collect_cells(grid->get_grid(), cells);
    return cells.size() >= 12;
  }));
  EXPECT_EQ(grid->get_grid().get_columns()->get_n_items(), 4u);
  std::vector<GridCell*> cells;
  collect_cells(grid->get_grid(), cells);
  int nulls = 0;
  for (auto* cell : cells)
    if (cell->get_text() == "(Null)") {
      ++nulls;
      EXPECT_TRUE(cell->has_css_class("datagrid-dbnull"));
    }
  // Two also proves that no other cell shows the null text.
  EXPECT_EQ(nulls, 2);
  settle();
  save_png(*window, "data-grid-view");

  // A second load keeps only the columns of the new model.
  grid->load(tests::make_model({column("x", DataType::STRING)}, {{"a"}}));
  EXPECT_EQ(grid->get_grid().get_columns()->get_n_items(), 1u);
}

TEST_F(DataGridViewTest, ALongPageComesAScreenfulAtATimeButItsRowsAreAllThereForCommands) {
  grid->initialize(setting::UserSetting::create(), false);
  std::vector<std::vector<const char*>> rows(1000, {"1", "row"});
  auto model = tests::make_model({column("id", DataType::INT), column("name", DataType::STRING)}, rows);
  // What the column view lays out: no more than a screenful in the first frame, every row soon after.
  auto laid_out = [&] { return g_list_model_get_n_items(G_LIST_MODEL(grid->get_grid().get_model()->gobj())); };
  grid->load(model);
  // Read straight after load, before this test runs the main loop again, so these are the rows
  // that load itself handed over.
  EXPECT_GT(laid_out(), 0u);
  EXPECT_LT(laid_out(), 200u);
  ASSERT_TRUE(tests::iterate_until([&] { return laid_out() == 1000u; }));

  // Commands see the whole page at once, however far the rows have come.
  grid->load(tests::make_model({column("id", DataType::INT), column("name", DataType::STRING)}, rows));
  EXPECT_LT(laid_out(), 1000u);
  EXPECT_EQ(grid->get_selection()->get_n_items(), 1000u);
  // The text counts rows from one, so row 900 is index 899. The jump is made without waiting for
  // the remaining rows to be laid out.
  EXPECT_TRUE(grid->goto_cell("900:2"));
  EXPECT_TRUE(grid->get_selection()->is_selected(899));
  // A short page is whole at once.
  grid->load(people());
  EXPECT_EQ(laid_out(), 3u);
}

TEST_F(DataGridViewTest, ASecondaryClickOnACellSelectsItsRowAndColumnAndOpensTheMenu) {
  grid->initialize(setting::UserSetting::create(), false);
  grid->load(people());
  std::vector<GridCell*> cells;
  ASSERT_TRUE(tests::iterate_until([&] {
    // The predicate runs repeatedly, so the list is emptied each time; otherwise cells of earlier
    // passes would be counted again.
    cells.clear();
    collect_cells(grid->get_grid(), cells);
    return cells.size() >= 12;
  }));
  GridCell* bob = nullptr;
  for (auto* cell : cells)
    if (cell->get_text() == "Bob") bob = cell;
  ASSERT_NE(bob, nullptr);
  // Row 0 is marked first to show that a click on an unmarked row replaces the selection instead
  // of adding to it.
  grid->get_selector().select_item(0, true);
  grid->cell_menu_handler(bob, 10, 10);
  EXPECT_FALSE(grid->get_selection()->is_selected(0));
  EXPECT_TRUE(grid->get_selection()->is_selected(1));
  EXPECT_EQ(grid->get_column_active(), 1);
  EXPECT_EQ(grid->query_cell_value()->to_string(), "Bob");
  Gtk::Widget* menu = nullptr;
  // The menu is a direct child of the column view, so one level of children is enough to find it.
  for (auto* child = grid->get_grid().get_first_child(); child; child = child->get_next_sibling())
    if (GTK_IS_POPOVER_MENU(child->gobj())) menu = child;
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->get_visible());
  // A selected row keeps the rows selected with it.
  gtk_popover_popdown(GTK_POPOVER(menu->gobj()));
  grid->get_selector().select_all();
  grid->cell_menu_handler(bob, 10, 10);
  EXPECT_TRUE(grid->get_selection()->is_selected(0));
  gtk_popover_popdown(GTK_POPOVER(menu->gobj()));
}

TEST_F(DataGridViewTest, PagingButtonsRequestPagesWithinTheResult) {
  grid->initialize(setting::UserSetting::create(), false);
  watch_pages();
  grid->load(people());
  // The arguments are total rows, row limit, page count and current page.
  grid->update_page_info(1250, 500, 3, 3);
  auto& number = grid->get_page_number();
  EXPECT_EQ(number.get_label(), "3 / 3");
  // The range starts at (3 - 1) * 500 = 1000 and ends at the total, 1250, because the last page is
  // not full.
  EXPECT_EQ(number.get_tooltip_text(), "1000-1250 of 1250 rows");
  // On page 3 of 3, next still sends a request, held at page 3. Likewise previous on page 1 asks
  // for page 1 again.
  grid->page_next();
  grid->page_previous();
  grid->page_first();
  grid->page_last();
  grid->update_page_info(50, 1000, 1, 1);
  EXPECT_EQ(number.get_tooltip_text(), "0-50 of 50 rows");
  grid->page_previous();
  // The page count is taken as given, not worked out from the rows: with 5 pages the typed 7
  // becomes 5, although 12000 rows at 1000 each would make 12.
  grid->update_page_info(12000, 1000, 5, 2);
  grid->page_custom(1000, "  7 ");
  // Text that is not a number asks for page 1, and so does "0" below.
  grid->page_custom(200, "abc");
  grid->page_custom(1000, "0");
  // A page of no rows is refused.
  grid->page_custom(0, "1");
  // Refresh asks for page 2, the one last passed to update_page_info: the custom requests in
  // between did not change the page shown. Ten calls thus leave nine requests, as the one with
  // limit 0 sends none.
  grid->page_refresh_clicked_handler();
  const std::vector<std::pair<int, int>> expected = {{3, 500},  {2, 500}, {1, 500},  {3, 500}, {1, 1000},
                                                     {5, 1000}, {1, 200}, {1, 1000}, {2, 1000}};
  EXPECT_EQ(requests, expected);
}

// Every spin button below `root`, in widget order.
void collect_spins(Gtk::Widget& root, std::vector<Gtk::SpinButton*>& spins) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* spin = dynamic_cast<Gtk::SpinButton*>(child)) spins.push_back(spin);
    else collect_spins(*child, spins);
  }
}

TEST_F(DataGridViewTest, ThePageNumbersMenuShowsThePageShownAndGoesToTheTypedOne) {
  grid->initialize(setting::UserSetting::create(), false);
  watch_pages();
  grid->load(people());
  grid->update_page_info(12000, 500, 24, 4);
  // Made when the user first opens it, after the page was shown.
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(grid->get_page_number().gobj())));
  GtkWidget* go = nullptr;
  // Finding the button is not enough; it also has to be mapped, that is, on show in the open
  // popover, before it can be clicked.
  ASSERT_TRUE(tests::iterate_until([&] {
    go = tests::find_button(GTK_WIDGET(grid->gobj()), "Go");
    return go && gtk_widget_get_mapped(go);
  }));
  std::vector<Gtk::SpinButton*> spins;
  // Searching from the popover around "Go" keeps out spin buttons elsewhere in the grid. The row
  // limit comes first and the page number second.
  collect_spins(*Glib::wrap(gtk_widget_get_ancestor(go, GTK_TYPE_POPOVER)), spins);
  ASSERT_EQ(spins.size(), 2u);
  auto &limit = *spins[0], &number = *spins[1];
  EXPECT_EQ(limit.get_value(), 500);
  EXPECT_EQ(number.get_value(), 4);
  // A page shown while it is open shows in it too.
  grid->update_page_info(12000, 200, 60, 9);
  // There is no wait before this check, so update_page_info has to write to the open menu
  // directly.
  EXPECT_EQ(limit.get_value(), 200);
  EXPECT_EQ(number.get_value(), 9);

  limit.set_value(300);
  // GTK does not take text set in a spin button as its value until the text is committed, so this
  // covers a page typed without pressing Enter.
  number.set_text("7");
  ASSERT_TRUE(tests::pointer_click(go));
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back(), std::make_pair(7, 300));
}

TEST_F(DataGridViewTest, ReadOnlyAndEditableToolbars) {
  grid->initialize(setting::UserSetting::create(), false);
  EXPECT_TRUE(grid->get_toolbar().has_css_class("toolbar-box-readonly"));
  // A read-only grid may either lack the button or hide it; both pass.
  EXPECT_EQ(tests::find_button(GTK_WIDGET(grid->gobj()), "Append") == nullptr ||
                !gtk_widget_get_visible(tests::find_button(GTK_WIDGET(grid->gobj()), "Append")),
            true);

  auto setting = setting::UserSetting::create();
  // Submit mode 1 is the one the grid calls "cache".
  setting->get_datagrid()->set_submit_mode(1);
  auto* other = Gtk::make_managed<DataGridView>();
  std::vector<std::string> modes;
  // Connected before initialize, because initialize itself sends the mode request; a later
  // connection would miss it.
  other->signal_mode_request().connect([&](const std::string& mode) { modes.push_back(mode); });
  other->initialize(setting, true);
  EXPECT_EQ(modes, std::vector<std::string>{"cache"});
  EXPECT_EQ(other->get_mode(), "cache");
  EXPECT_TRUE(other->get_toolbar().has_css_class("toolbar-box-normal"));
  // This reads the button's own visible flag, so it works although the second grid is not placed
  // in a window.
  EXPECT_TRUE(gtk_widget_get_visible(tests::find_button(GTK_WIDGET(other->gobj()), "Append")));
}

TEST_F(DataGridViewTest, TextLayoutAsksTheOwnerForText) {
  grid->initialize(setting::UserSetting::create(), false);
  grid->update_transform_languages({"javascript", "lua"});
  auto model = people();
  grid->load(model);
  struct Request {
    std::string format;
    bool transposed;
    // Kept only to compare identity with the loaded model and never followed, so it need not keep
    // the model alive.
    orvandel::model::data::TableModel* model;
  };
  std::vector<Request> seen;
  // The handler plays the owner: it writes into the editor while the signal is being sent, so the
  // text is there when set_layout returns.
  grid->signal_transform_request().connect([&](DataGridView& view,
                                               const Glib::RefPtr<orvandel::model::data::TableModel>& m,
                                               const std::string& format, bool transposed, const std::string&, bool) {
    seen.push_back({format, transposed, m.get()});
    view.get_editor().get_buffer()->set_text("rendered " + format);
  });
  grid->set_layout("text");
  ASSERT_FALSE(seen.empty());
  // No format was chosen, so this is the default one.
  EXPECT_EQ(seen.back().format, "json");
  EXPECT_EQ(grid->get_editor().get_buffer()->get_text(), "rendered json");
  grid->set_transposed(true);
  grid->set_text_format("update");
  // SQL text comes from the rows as loaded, other formats from the shown (transposed) model.
  EXPECT_EQ(seen.back().format, "update");
  EXPECT_EQ(seen.back().model, model.get());
  grid->set_text_format("yaml");
  EXPECT_NE(seen.back().model, model.get());
  EXPECT_TRUE(seen.back().transposed);
  // Source code reaches the owner as the language's name.
  grid->set_code_language(1);
  EXPECT_EQ(seen.back().format, "lua");
}

TEST_F(DataGridViewTest, ASwitcherMakesItsMenuWhenFirstOpenedAndItsChoiceApplies) {
  grid->initialize(setting::UserSetting::create(), false);
  grid->update_transform_languages({"javascript", "lua"});
  grid->load(people());
  std::vector<std::string> formats;
  grid->signal_transform_request().connect([&](DataGridView&, const Glib::RefPtr<orvandel::model::data::TableModel>&,
                                               const std::string& format, bool, const std::string&,
                                               bool) { formats.push_back(format); });
  // A grid that only shows rows makes none of the switchers' menus.
  EXPECT_EQ(tests::find_button(GTK_WIDGET(grid->gobj()), "Transpose"), nullptr);
  EXPECT_EQ(grid->get_mode(), "live");
  // The mode's switcher reads as the menu's choice would make it.
  EXPECT_NE(tests::find_button(GTK_WIDGET(grid->gobj()), "Live mode"), nullptr);

  // The toolbar's layout switcher, as a user opens it.
  GtkWidget* layout = tests::find_button(GTK_WIDGET(grid->gobj()), "Table");
  ASSERT_NE(layout, nullptr);
  tests::click(layout);
  GtkWidget* popover = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    // The button is looked up afresh on each pass, as it does not exist until the menu is made.
    // Its popover then limits the search for "Text" to this menu.
    GtkWidget* transpose = tests::find_button(GTK_WIDGET(grid->gobj()), "Transpose");
    popover = transpose ? gtk_widget_get_ancestor(transpose, GTK_TYPE_POPOVER) : nullptr;
    return popover && gtk_widget_get_mapped(popover);
  }));
  settle();
  save_png(*Glib::wrap(popover), "data-grid-layout-menu");
  GtkWidget* text = tests::find_button(popover, "Text");
  ASSERT_NE(text, nullptr);
  tests::click(text);
  // The choice has to send its request at once, as nothing polls between the click and this check.
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.back(), "json");
  EXPECT_FALSE(grid->get_form_available());
  // The menus made late know what was set before them.
  grid->set_code_language(1);
  EXPECT_EQ(formats.back(), "lua");
  EXPECT_EQ(grid->get_mode(), "live");
  grid->set_submit_mode("cache");
  EXPECT_EQ(grid->get_mode(), "cache");
}

TEST_F(DataGridViewTest, FormShowsTheActiveRowAndTextLayoutHidesIt) {
  grid->initialize(setting::UserSetting::create(), true);
  auto model = people();
  grid->load(model);
  // Selecting the row also makes it the active one, which is the row the form shows.
  grid->get_selector().select_item(2, true);
  grid->set_form_shown(true);
  EXPECT_TRUE(grid->get_form_ready());
  int lines = 0;
  for (auto* child = grid->get_form().get_first_child(); child; child = child->get_next_sibling()) ++lines;
  // The form has one child per model column, four for this model.
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(grid->get_row_active(), model->get_row(2));
  EXPECT_EQ(model->get_row(2)->get_version(), 0) << "showing a row changes nothing";
  save_png(*window, "data-grid-form");
  grid->set_layout("text");
  EXPECT_FALSE(grid->get_form_available());
  grid->set_layout("table");
  // Going back to the table makes the form available again and leaves the four columns as they
  // were.
  EXPECT_TRUE(grid->get_form_available());
  EXPECT_EQ(grid->get_grid().get_columns()->get_n_items(), 4u);
}

TEST_F(DataGridViewTest, FormTitlesShowColumnNamesAsTheyRead) {
  grid->initialize(setting::UserSetting::create(), true);
  // Both names mean something in Pango markup: a bare "&" is an error there, and "<b>" would
  // disappear as a tag. The labels have to show them literally.
  grid->load(
      tests::make_model({column("R&D", DataType::STRING, 0, 20), column("<b>x</b>", DataType::INT)}, {{"x", "1"}}));
  grid->get_selector().select_item(0, true);
  grid->set_form_shown(true);
  ASSERT_TRUE(grid->get_form_ready());
  auto* form = GTK_WIDGET(grid->get_form().gobj());
  EXPECT_NE(tests::find_label(form, "R&D"), nullptr);
  EXPECT_NE(tests::find_label(form, "<b>x</b>"), nullptr);
}

// Transposing makes one column per row: a large result asks first, and "no" keeps the rows.
TEST_F(DataGridViewTest, TransposingManyRowsAsksFirst) {
  grid->initialize(setting::UserSetting::create(), false);
  // Finds the open question among the visible top-level windows, or gives null when there is none,
  // so it serves to wait both for its arrival and for its end.
  auto question = [] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj())) return ADW_MESSAGE_DIALOG(window->gobj());
    return static_cast<AdwMessageDialog*>(nullptr);
  };
  // Builds one column holding the row index. With a single column, the transposed model has
  // exactly one row, which the checks below use to tell the two states apart.
  auto model_of = [](guint rows) {
    auto model = orvandel::model::data::TableModel::create_with_columns({column("id", DataType::INT)});
    for (guint i = 0; i < rows; ++i) {
      const std::string text = std::to_string(i);
      const char* cells[] = {text.c_str()};
      const std::size_t lengths[] = {text.size()};
      model->append_text_row(cells, lengths);
    }
    return model;
  };
  grid->load(model_of(10));
  grid->set_transposed(true);
  EXPECT_EQ(question(), nullptr);
  EXPECT_EQ(grid->get_model_active()->get_n_rows(), 1u);
  // Turned back so that the large model is loaded into a grid that is not transposed.
  grid->set_transposed(false);

  grid->load(model_of(2001));
  // "no" has to come first: it leaves the grid as it was, so the second round can ask again, while
  // after "yes" it is already transposed.
  for (const char* answer : {"no", "yes"}) {
    grid->set_transposed(true);
    AdwMessageDialog* asked = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] { return (asked = question()) != nullptr; }));
    // Until the answer arrives, both the flag and the shown model stay as they were.
    EXPECT_FALSE(grid->get_transposed());
    EXPECT_EQ(grid->get_model_active()->get_n_rows(), 2001u);
    adw_message_dialog_response(asked, answer);
    const bool yes = std::string(answer) == "yes";
    // For "no" the flag is already right, so the wait is really for the dialog to go; if it
    // lingered, the next round would take it for the new question.
    ASSERT_TRUE(tests::iterate_until([&] { return question() == nullptr && grid->get_transposed() == yes; }));
  }
  EXPECT_TRUE(grid->get_transposed());
  EXPECT_EQ(grid->get_model_active()->get_n_rows(), 1u);
}

}  // namespace
}  // namespace orvandel::interface::datagrid::data_grid_view_gui_test
