#include "interface/objects/content/content_view.hpp"

#include <map>

#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/stack.h>
#include <gtkmm/text.h>
#include <gtkmm/textview.h>

#include "interface/app/features.hpp"
#include "interface/datagrid/cell_viewer.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/datagrid/viewers/text_viewer.hpp"
#include "interface/objects/content/content_builder.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/storages/Export/export_assistant.hpp"
#include "interface/storages/Export/tables_page.hpp"
#include "interface/storages/Import/import_assistant.hpp"
#include "interface/widgets/table_rows.hpp"
#include "interface/workspace/page_registry.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/interface/datagrid/grid_fixture.hpp"
#include "tests/interface/objects/content/content_view_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::interface::objects::content_view_gui_test {
namespace {

using orvandel::model::data::DataType;
using orvandel::model::data::RowModel;
using orvandel::model::data::TableModel;
using tests::ContentViewTest;
using tests::Shot;

TEST_F(ContentViewTest, PagesAndFiltersATable) {
  sql("CREATE TABLE big (id INT PRIMARY KEY, label VARCHAR(20)); "
      "INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_2500;");
  auto& page = open("big");
  EXPECT_EQ(page.get_rows(), 2500);
  EXPECT_EQ(page.get_pages(), 3);
  EXPECT_EQ(page.get_model()->get_n_rows(), 1000u);

  auto& grid = *page.get_datagrid();
  auto* first = page.get_model().get();
  grid.signal_page_request().emit(3, 1000);
  ASSERT_TRUE(tests::iterate_until([&] { return page.get_model().get() != first; }));
  EXPECT_NE(page.get_message().find("LIMIT 1000 OFFSET 2000;"), std::string::npos) << page.get_message();
  EXPECT_EQ(page.get_model()->get_n_rows(), 500u);
  EXPECT_EQ(grid.get_page_active(), 3);

  // The text layout's SQL rendering lands in the grid's editor, selected.
  grid.signal_transform_request().emit(grid, page.get_model(), "insert", false, ",", true);
  EXPECT_NE(grid.get_editor().get_buffer()->get_text().find("INSERT INTO"), std::string::npos);

  // A page size of 0 is refused: nothing is loaded and the size stays.
  grid.signal_page_request().emit(1, 0);
  EXPECT_EQ(page.get_page_size(), 1000);

  // id > 2490, ordered by id descending: ten rows, the last one first.
  auto& builder = page.get_builder();
  builder.add_where_condition();
  auto& condition = *builder.get_where_widgets().back();
  builder.set_operation(condition, ">");
  condition.value->set_text("2490");
  builder.add_order_entry();
  builder.get_order_widgets().back()->symbol = "DESC";
  ASSERT_EQ(reload(page), "");
  EXPECT_EQ(page.get_rows(), 10);
  EXPECT_EQ(page.get_pages(), 1);
  EXPECT_EQ(page.get_model()->get_value_at(0, 0)->to_string(), "2500");
  EXPECT_NE(page.get_message().find("WHERE `id` > 2490 ORDER BY `id` DESC"), std::string::npos) << page.get_message();

  // A value with quotes and backslashes is a literal, joined by OR to the first condition.
  builder.add_where_condition();
  ASSERT_NE(builder.get_where_widgets().front()->conjunction, nullptr);
  tests::click(GTK_WIDGET(builder.get_where_widgets().front()->conjunction->gobj()));  // AND -> OR
  auto& hostile = *builder.get_where_widgets().back();
  hostile.column->set_label("label");
  hostile.value->set_text("it's \\' OR 1=1 -- ");
  ASSERT_EQ(reload(page), "");
  EXPECT_EQ(page.get_rows(), 10) << page.get_message();
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(tests::find_button(GTK_WIDGET(builder.gobj()), "Where")), TRUE);
  auto& stack = builder.get_stack();
  EXPECT_TRUE(tests::iterate_until(
      [&] { return stack.get_visible_child_name() == "Where" && !stack.get_transition_running(); }));
  Shot::save_png(m_workspace->window(), "content-view-filtered");
}

// A click on a column's title orders the rows of the page shown, with the title's arrow, and the
// grid's bar says which rows those are.
TEST_F(ContentViewTest, ATitlesClickShowsItsArrowAndWhichRowsItOrdered) {
  sql("CREATE TABLE big (id INT PRIMARY KEY, label VARCHAR(20)); "
      "INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_2500;");
  auto& page = open("big");
  auto& grid = *page.get_datagrid();
  GtkWidget* title = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    title = tests::find_label(GTK_WIDGET(grid.get_grid().gobj()), "label");
    return title && gtk_widget_get_mapped(title);
  }));
  auto* note = tests::find_label(GTK_WIDGET(grid.gobj()), "Ordered:");
  EXPECT_TRUE(!note || !gtk_widget_get_visible(note));
  auto label_at = [&](guint position) {
    auto row = std::dynamic_pointer_cast<RowModel>(grid.get_selector().get_object(position));
    return row ? row->get_value_at(1)->to_string() : std::string();
  };
  EXPECT_EQ(label_at(1), "row 2");

  ASSERT_TRUE(tests::pointer_click(title)) << tests::last_press_trace();
  ASSERT_TRUE(tests::iterate_until([&] { return label_at(1) == "row 10"; })) << label_at(1);
  // The arrow beside the title.
  GtkWidget* arrow = nullptr;
  for (auto* child = gtk_widget_get_first_child(gtk_widget_get_parent(title)); child;
       child = gtk_widget_get_next_sibling(child))
    if (gtk_widget_has_css_class(child, "ascending")) arrow = child;
  EXPECT_TRUE(arrow && gtk_widget_get_mapped(arrow));
  note = tests::find_label(GTK_WIDGET(grid.gobj()), "Ordered:");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(gtk_widget_get_mapped(note));
  EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(note))),
            "Ordered: the 1000 rows of this page, not the other pages");
  Shot::save_png(m_workspace->window(), "content-view-title-ordered");
}

TEST_F(ContentViewTest, ShowsTheFirstPageBeforeTheCountAndStopsACountNoLongerWanted) {
  // Its first page comes at once; counting it takes long.
  sql("CREATE VIEW huge AS SELECT a.seq AS id, b.seq AS k FROM seq_1_to_1000000 a, seq_1_to_1000000 b");
  auto counting = [&] {
    return sql(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT COUNT(*)%huge%' AND ID <> "
        "CONNECTION_ID() AND "
        "COMMAND <> 'Sleep'");
  };
  auto* page = dynamic_cast<ContentView*>(
      m_workspace->build_page(contracts::ide::PageType::of<ContentView>("ContentView"), "huge", "orvandel-object-table",
                              database(), database(), "huge", "", false, false));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return static_cast<bool>(page->get_model()); }));
  auto& grid = *page->get_datagrid();
  EXPECT_EQ(page->get_model()->get_n_rows(), 1000u);
  EXPECT_EQ(grid.get_page_number().get_label(), "1 / ?");
  ASSERT_TRUE(tests::iterate_until([&] { return counting() == "1\n"; }));
  EXPECT_TRUE(page->get_counting());
  Shot::save_png(m_workspace->window(), "content-view-counting");

  // Paging on while the count runs: the next page comes, and the count goes on.
  auto* first = page->get_model().get();
  grid.page_next();
  ASSERT_TRUE(tests::iterate_until([&] { return page->get_model().get() != first; }));
  EXPECT_EQ(grid.get_page_active(), 2);
  EXPECT_EQ(grid.get_page_number().get_label(), "2 / ?");

  // A filter makes a new count: the old one is stopped on the server, and the new one arrives.
  auto& builder = page->get_builder();
  builder.add_where_condition();
  auto& condition = *builder.get_where_widgets().back();
  condition.column->set_label("id");
  builder.set_operation(condition, "<");
  condition.value->set_text("0");
  ASSERT_EQ(reload(*page), "");
  EXPECT_FALSE(page->get_counting());
  EXPECT_EQ(page->get_rows(), 0);
  EXPECT_EQ(grid.get_page_number().get_label(), "1 / 1");
  EXPECT_TRUE(tests::iterate_until([&] { return counting() == "0\n"; }));
}

TEST_F(ContentViewTest, SavesEditsByKeyAndReportsARowNotFound) {
  load_shop();
  auto& page = open("customers");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto origin = grid.get_model_origin();
  ASSERT_TRUE(origin && origin->get_n_rows() > 1);
  const int id = column_of(*origin, "id");
  const int name = column_of(*origin, "full_name");
  auto row = origin->get_row(0);
  const std::string key = row->get_value_at(id)->to_string();

  // A value with quotes, a backslash and a NUL goes in as it is.
  const std::string hostile = std::string("O'Brien \\ \"q\" ") + '\0' + "end";
  edit(grid, row, name, hostile);
  EXPECT_TRUE(page.get_dirty());
  ASSERT_EQ(await([&](auto callback) { page.save_async(callback); }, [&](const auto& r) { page.save_finish(r); }), "");
  EXPECT_EQ(sql("SELECT HEX(full_name) = HEX(" + std::string("CONCAT('O\\'Brien \\\\ \"q\" ', CHAR(0), 'end')") +
                ") FROM customers WHERE id = " + key),
            "1\n");
  EXPECT_EQ(row->get_version(), 0);
  EXPECT_FALSE(page.get_dirty());

  // The key itself changes, then the row is edited again: the second save finds it by its new key.
  edit(grid, row, id, "900");
  ASSERT_EQ(save(page), "");
  edit(grid, row, name, "Second");
  ASSERT_EQ(save(page), "");
  EXPECT_EQ(sql("SELECT full_name FROM customers WHERE id = 900"), "Second\n");

  // A row gone from the table: the statement affects no row, which fails the save; the edit stays.
  auto other = origin->get_row(1);
  const std::string other_key = other->get_value_at(id)->to_string();
  sql("DELETE FROM customers WHERE id = " + other_key);
  edit(grid, other, name, "Nobody");
  EXPECT_NE(save(page).find("0 rows affected"), std::string::npos);
  EXPECT_EQ(other->get_version(), 8);
  EXPECT_TRUE(page.get_dirty());
  EXPECT_EQ(close_message_boxes(), 1);

  // The refresh reads what the table holds.
  grid.discard();
  ASSERT_EQ(reload(page), "");
  const auto& reloaded = *page.get_model();
  const guint last = reloaded.get_n_rows() - 1;
  EXPECT_EQ(reloaded.get_value_at(static_cast<std::size_t>(id), last)->to_string(), "900");
  EXPECT_EQ(reloaded.get_value_at(static_cast<std::size_t>(name), last)->to_string(), "Second");
  EXPECT_EQ(reloaded.get_n_rows(), origin->get_n_rows() - 1);
}

// The grid cell showing `text`, once the grid has drawn it.
datagrid::GridCell* find_cell(Gtk::Widget& root, const std::string& text) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* cell = dynamic_cast<datagrid::GridCell*>(child); cell && cell->get_text() == Glib::ustring(text))
      return cell;
    if (auto* found = find_cell(*child, text)) return found;
  }
  return nullptr;
}

TEST_F(ContentViewTest, EscapeInACellTakesTheTypedValueBack) {
  sql("CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(20)); INSERT INTO notes VALUES (1, 'one'), (2, 'two')");
  auto& page = open("notes");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto origin = grid.get_model_origin();
  datagrid::GridCell* cell = nullptr;
  // Types into the cell showing `shown`, then leaves it with `key`; the cell shows the text after.
  auto type = [&](const std::string& shown, const std::string& typed, const std::string& key) {
    EXPECT_TRUE(tests::iterate_until([&] { return (cell = find_cell(grid.get_grid(), shown)) != nullptr; }));
    if (!cell) return std::string();
    cell->start_editing();
    EXPECT_TRUE(cell->get_editing());
    auto* field = cell->get_field();
    EXPECT_NE(field, nullptr);
    if (!field) return std::string();
    int position = field->get_position();
    field->insert_text(typed, -1, position);
    if (key == "Return") {
      // Enter reaches the text field, whose activation commits.
      g_signal_emit_by_name(field->gobj(), "activate");
    } else {
      // The grid answers the keys of the cell that has the focus.
      EXPECT_TRUE(tests::press_shortcut(GTK_WIDGET(grid.get_grid().gobj()), key));
    }
    EXPECT_FALSE(cell->get_editing());
    return std::string(cell->get_text());
  };

  // A clean row is clean again: nothing to save, the server row as it was.
  auto first = origin->get_row(0);
  EXPECT_EQ(type("one", "X", "Escape"), "one");
  EXPECT_EQ(first->get_value_at(1)->to_string(), "one");
  EXPECT_EQ(first->get_version(), orvandel::model::data::ROW_UNCHANGED);
  EXPECT_FALSE(grid.get_data_dirty());
  EXPECT_TRUE(grid.get_pending_rows().empty());
  EXPECT_TRUE(grid.get_cache().empty());
  ASSERT_EQ(save(page), "");
  EXPECT_EQ(sql("SELECT body FROM notes ORDER BY id"), "one\ntwo\n");

  // A cell edited before keeps that edit when a later edit of it is cancelled.
  auto second = origin->get_row(1);
  EXPECT_EQ(type("two", "!", "Return"), "two!");
  EXPECT_EQ(type("two!", "?", "Escape"), "two!");
  EXPECT_EQ(second->get_value_at(1)->to_string(), "two!");
  EXPECT_EQ(second->get_version(), orvandel::model::data::ROW_UPDATED);
  EXPECT_TRUE(grid.get_data_dirty());
  ASSERT_EQ(save(page), "");
  EXPECT_EQ(sql("SELECT body FROM notes ORDER BY id"), "one\ntwo!\n");
  // A cell's field checks its focus a moment after losing it; let that pass before it goes.
  m_workspace->window().unset_focus();
  EXPECT_TRUE(tests::iterate_until([&] {
    bool editing = false;
    datagrid::GridCell::for_each(GTK_WIDGET(grid.gobj()),
                                 [&](datagrid::GridCell& cell) { editing |= cell.get_editing(); });
    return !editing;
  }));
  tests::settle();
}

TEST_F(ContentViewTest, TypingInTheTextViewerEditsTheRow) {
  load_shop();
  auto& page = open("customers");
  auto& grid = *page.get_datagrid();
  auto origin = grid.get_model_origin();
  const int name = column_of(*origin, "full_name");
  auto row = origin->get_row(0);
  const std::string key = row->get_value_at(column_of(*origin, "id"))->to_string();
  grid.set_cursor_position(1, name + 1);
  grid.set_viewer("text");
  auto* panel = dynamic_cast<datagrid::CellViewer*>(grid.get_viewer_area().get_last_child());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->get_active(), "text");
  // A cell that starts editing shows in the viewer.
  grid.signal_viewer_bind().emit(origin, row, static_cast<std::size_t>(name), "full_name");
  auto& text = *dynamic_cast<datagrid::TextViewer*>(panel->get_viewer("text"));
  EXPECT_EQ(text.get_text(), row->get_value_at(name)->to_string());
  EXPECT_EQ(row->get_version(), 0);

  gtk_text_buffer_insert_at_cursor(GTK_TEXT_BUFFER(text.get_source_buffer()), "X", -1);
  EXPECT_EQ(row->get_version(), 8);
  EXPECT_TRUE(grid.get_data_dirty());
  const std::string typed = row->get_value_at(name)->to_string();
  EXPECT_NE(Shot::save_png(m_workspace->window(), "content-view-text-viewer"), "");
  ASSERT_EQ(save(page), "");
  EXPECT_EQ(sql("SELECT full_name FROM customers WHERE id = " + key), typed + "\n");
}

TEST_F(ContentViewTest, GeometryShowsItsTextAndAnEditLeavesOtherColumnsToTheServer) {
  sql("CREATE TABLE places (id INT PRIMARY KEY, name VARCHAR(20), g GEOMETRY, "
      "changed TIMESTAMP NOT NULL DEFAULT '2000-01-01 00:00:00' ON UPDATE CURRENT_TIMESTAMP);"
      "INSERT INTO places (id, name, g) VALUES (1, 'here', ST_GeomFromText('POINT(30 120)', 4326))");
  auto& page = open("places");
  auto& grid = *page.get_datagrid();
  EXPECT_TRUE(
      tests::iterate_until([&] { return tests::find_label(GTK_WIDGET(grid.gobj()), "POINT(30 120)") != nullptr; }));

  edit(grid, grid.get_model_origin()->get_row(0), 1, "there");
  ASSERT_EQ(save(page), "");
  EXPECT_EQ(sql("SELECT CONCAT_WS(' ', name, ST_SRID(g), changed > '2000-01-01 00:00:00') FROM places"),
            "there 4326 1\n");
}

TEST_F(ContentViewTest, FiltersByAColumnWhoseNameHoldsADot) {
  sql("CREATE TABLE dotted (id INT PRIMARY KEY, `a.b` INT); INSERT INTO dotted VALUES (1, 10), (2, 20), (3, 20);");
  auto& page = open("dotted");
  auto& builder = page.get_builder();
  builder.add_where_condition();
  auto& condition = *builder.get_where_widgets().back();
  condition.column->set_label("a.b");
  builder.set_operation(condition, "=");
  condition.value->set_text("20");
  ASSERT_EQ(reload(page), "");
  EXPECT_EQ(page.get_rows(), 2) << page.get_message();
  EXPECT_EQ(close_message_boxes(), 0);
}

// In live mode leaving a row saves it; edits made while that save runs belong to the next one.
TEST_F(ContentViewTest, LiveModeKeepsEditsMadeWhileARowSaves) {
  sql("CREATE TABLE live (id INT PRIMARY KEY, v VARCHAR(20)); "
      "INSERT INTO live VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e'), (6, 'f');");
  auto& page = open("live");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("live");
  auto origin = grid.get_model_origin();
  ASSERT_EQ(origin->get_n_rows(), 6u);
  const auto type = static_cast<unsigned>(origin->get_columns()[1]->get_data_type());
  struct Case {
    const char* name;
    guint a, b;
    bool b_during;  // B typed before the save of A answers (else after)
    bool a_again;   // A typed again while its save runs
    unsigned b_column;
    const char* b_value;
  };
  // A row typed after the answer is found by the values it was read with, its key among them.
  for (const Case& c : {Case{"B typed during the save", 0, 1, true, false, 1, "B1"},
                        Case{"B's key typed after the save", 2, 3, false, false, 0, "104"},
                        Case{"A typed again during its save", 4, 5, true, true, 1, "B1"}}) {
    SCOPED_TRACE(c.name);
    auto a = origin->get_row(c.a), b = origin->get_row(c.b);
    const std::string a_key = a->get_value_at(0)->to_string(), b_key = b->get_value_at(0)->to_string();
    const auto b_type = static_cast<unsigned>(origin->get_columns()[c.b_column]->get_data_type());
    edit(grid, a, 1, "A1");
    grid.edit(b);  // leaving A saves it
    if (c.b_during) grid.update(b, c.b_column, b_type, c.b_value);
    if (c.a_again) grid.update(a, 1, type, "A2");
    drain();
    EXPECT_EQ(sql("SELECT v FROM live WHERE id = " + a_key), "A1\n");
    if (!c.b_during) grid.update(b, c.b_column, b_type, c.b_value);
    EXPECT_TRUE(page.get_dirty());
    EXPECT_EQ(b->get_version(), 8);
    ASSERT_EQ(save(page), "");
    EXPECT_EQ(sql(c.b_column == 1 ? "SELECT v FROM live WHERE id = " + b_key
                                  : "SELECT CONCAT(id, v) FROM live WHERE id = " + std::string(c.b_value)),
              c.b_column == 1 ? "B1\n" : std::string(c.b_value) + "d\n");
    EXPECT_EQ(sql("SELECT v FROM live WHERE id = " + a_key), c.a_again ? "A2\n" : "A1\n");
    EXPECT_FALSE(page.get_dirty());
    EXPECT_EQ(close_message_boxes(), 0);
  }
}

TEST_F(ContentViewTest, TableWithoutKeyChangesOneRowFoundWithNull) {
  sql("CREATE TABLE nokey (a INT NULL, b VARCHAR(10)); INSERT INTO nokey VALUES (NULL, 'x'), (NULL, 'x'), (1, 'z');");
  auto& page = open("nokey");
  auto& grid = *page.get_datagrid();
  auto origin = grid.get_model_origin();
  ASSERT_EQ(origin->get_n_rows(), 3u);
  edit(grid, origin->get_row(0), 1, "y");
  ASSERT_EQ(save(page), "");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM nokey WHERE a IS NULL AND b = 'y'"), "1\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM nokey WHERE b = 'x'"), "1\n");
}

TEST_F(ContentViewTest, RecordFormShowsTheCurrentRow) {
  load_shop();
  auto& page = open("customers");
  auto& grid = *page.get_datagrid();
  auto origin = grid.get_model_origin();
  auto row = origin->get_row(0);
  // The grid's Form button builds the form and shows its active row, the first one at first.
  auto* form_button = tests::find_button(GTK_WIDGET(grid.gobj()), "Form");
  ASSERT_NE(form_button, nullptr);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(form_button), TRUE);
  ASSERT_TRUE(grid.get_form_ready());
  const auto& elements = grid.get_elements();
  ASSERT_EQ(elements.size(), origin->get_n_columns());
  using Editor = datagrid::IFormable::Editor;
  EXPECT_EQ(elements[column_of(*origin, "id")]->editor, Editor::ENTRY);
  EXPECT_EQ(elements[column_of(*origin, "created_at")]->editor, Editor::PICKER);
  // Loading shows the values without recording an edit.
  const int name = column_of(*origin, "full_name");
  EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(elements[name]->row->gobj())), row->get_value_at(name)->to_string());
  EXPECT_EQ(row->get_version(), 0);
  EXPECT_FALSE(grid.get_data_dirty());
  Shot::save_png(m_workspace->window(), "record-form");

  // Typing into a field edits the grid's active row.
  grid.edit(row);
  gtk_editable_set_text(GTK_EDITABLE(elements[name]->row->gobj()), "Typed Name");
  EXPECT_EQ(row->get_value_at(name)->to_string(), "Typed Name");
  EXPECT_EQ(row->get_version(), 8);
  EXPECT_TRUE(grid.get_data_dirty());
}

// F5 on a data page reads the page again, through the page's own "content" group; the worksheet's
// "query" group is not there to be found (it used to assert on a page that was no worksheet).
TEST_F(ContentViewTest, F5ReadsThePageAgain) {
  sql("CREATE TABLE fresh (id INT PRIMARY KEY); INSERT INTO fresh VALUES (1)");
  // The application's page kinds: the data page comes with its command groups.
  app::Features::register_page_types(workspace::PageRegistry::get_default());
  auto& page = open("fresh");
  ASSERT_EQ(page.get_model()->get_n_rows(), 1u);
  sql("INSERT INTO fresh VALUES (2), (3)");
  ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(page.gobj()), "F5"));
  EXPECT_TRUE(tests::iterate_until([&] { return page.get_model() && page.get_model()->get_n_rows() == 3u; }));
  EXPECT_FALSE(gtk_widget_activate_action(GTK_WIDGET(page.gobj()), "query.execute", nullptr));
}

// The window of that kind once one shows, or null.
template <class Wizard> Wizard* shown() {
  Wizard* found = nullptr;
  tests::iterate_until([&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (auto* each = dynamic_cast<Wizard*>(window); each && each->get_visible()) found = each;
    return found != nullptr;
  });
  return found;
}

// The filter bar's Export and Import open their wizards over the window, on this page's table.
TEST_F(ContentViewTest, ExportAndImportOpenTheWizardsOnTheTable) {
  sql("CREATE TABLE parts (id INT PRIMARY KEY); CREATE TABLE other (id INT)");
  auto& page = open("parts");

  auto* button = tests::find_button(GTK_WIDGET(page.gobj()), "Export");
  ASSERT_NE(button, nullptr);
  tests::click(button);
  auto* exports = shown<storages::export_::ExportAssistant>();
  ASSERT_NE(exports, nullptr);
  EXPECT_EQ(exports->get_transient_for(), &m_workspace->window());
  tests::click(GTK_WIDGET(exports->button_next.gobj()));
  auto& tables = *exports->tables_page;
  ASSERT_TRUE(tests::iterate_until([&] { return tables.get_is_initialized() && tables.objects->get_n_rows() == 2; }));
  std::map<std::string, bool> ticked;
  for (auto row : tables.objects->get_rows())
    ticked[widgets::TableRows::text(*row, storages::export_::TablesPage::NAME)] =
        widgets::TableRows::flag(*row, storages::export_::TablesPage::STATE);
  EXPECT_EQ(ticked, (std::map<std::string, bool>{{"other", false}, {"parts", true}}));
  Shot::save_png(*exports, "content-export-wizard");
  exports->close();

  button = tests::find_button(GTK_WIDGET(page.gobj()), "Import");
  ASSERT_NE(button, nullptr);
  tests::click(button);
  auto* imports = shown<storages::import::ImportAssistant>();
  ASSERT_NE(imports, nullptr);
  EXPECT_EQ(imports->get_transient_for(), &m_workspace->window());
  EXPECT_EQ(imports->get_options()["DATABASE"], database());
  EXPECT_EQ(imports->get_options()["SCHEMA"], database());
  EXPECT_EQ(imports->get_options()["TABLENAME"], "parts");
  imports->close();
}

// Shift+Control+T on a data page copies the selected rows as a boxed text table.
TEST_F(ContentViewTest, ShiftControlTCopiesTheSelectedRowsAsATable) {
  sql("CREATE TABLE boxed (id INT PRIMARY KEY, label VARCHAR(20)); "
      "INSERT INTO boxed VALUES (1, 'one'), (2, NULL), (3, 'three')");
  // The application's page kinds: the data page comes with its command groups.
  app::Features::register_page_types(workspace::PageRegistry::get_default());
  auto& page = open("boxed");
  auto& selector = page.get_datagrid()->get_selector();
  selector.select_item(1, true);
  selector.select_item(2, false);
  ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(page.gobj()), "<Shift><Control>t"));
  EXPECT_EQ(tests::clipboard_text(),
            "+----+-------+\n"
            "| id | label |\n"
            "+----+-------+\n"
            "| 2  | NULL  |\n"
            "| 3  | three |\n"
            "+----+-------+\n");
}

}  // namespace
}  // namespace orvandel::interface::objects::content_view_gui_test
