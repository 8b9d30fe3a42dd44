// Text a column refuses, pasted or typed into a table's data page as a user does it (the pointer on
// cells and buttons, keys from the display's keyboard): every refused cell stays marked until it is
// mended or the edits are discarded, Save names it and writes nothing, the notice is read under the
// rows at any width, and a file pasted into a cell never stops the window.
#include <chrono>

#include <adwaita.h>
#include <gdkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/text.h>
#include <pangomm/layout.h>

#include "tests/interface/objects/content/content_view_fixture.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/loop_gaps.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::objects::refused_cells_focus_gui_test {
namespace {

// What a pasted text may hold the main loop for. A cell that laid out the whole text, or a number
// read whole, would hold it for seconds.
constexpr std::chrono::milliseconds longest_pause{500};

class RefusedCellsFocus : public tests::ContentViewTest {
protected:
  // The heading and body of the message boxes on show, one box a line.
  static std::string boxes() {
    std::string texts;
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
      auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
      g_object_unref(window);
      if (!ADW_IS_MESSAGE_DIALOG(window) || !gtk_widget_get_visible(window)) continue;
      texts += std::string(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(window))) + " | " +
               adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(window)) + "\n";
    }
    return texts;
  }
  static bool press(datagrid::DataGridView& grid, const char* button) {
    return tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), button));
  }
  // Goes to a cell with the pointer and leaves its edit: the row is selected, the keyboard on the cell.
  static bool select(datagrid::DataGridView& grid, const Glib::RefPtr<orvandel::model::data::RowModel>& row,
                     int column) {
    auto* cell = cell_of(grid, row, static_cast<std::size_t>(column));
    return cell && tests::pointer_click(GTK_WIDGET(cell->gobj())) &&
           tests::iterate_until([&] { return cell->get_editing(); }) && tests::press_keys("Escape") &&
           tests::iterate_until([&] { return !cell->get_editing(); });
  }
  // Puts `text` on the clipboard and pastes it with the keyboard where the keyboard is.
  static bool paste(datagrid::DataGridView& grid, const std::string& text) {
    grid.get_clipboard()->set_text(text);
    return tests::press_keys("ctrl+v");
  }
  // Opens the cell with the pointer and pastes `text` into its field with Ctrl+V; true once the edit
  // has ended (the text was too long for the field). The longest pause of the main loop meanwhile.
  static bool paste_into(datagrid::DataGridView& grid, const Glib::RefPtr<orvandel::model::data::RowModel>& row,
                         int column, const std::string& text, std::chrono::milliseconds& pause) {
    auto* cell = cell_of(grid, row, static_cast<std::size_t>(column));
    // Away from the middle, where `select` pressed: two presses at one place would be a double
    // click, which starts no edit.
    if (!cell ||
        !tests::pointer_click_at(GTK_WIDGET(cell->gobj()), cell->get_width() * 0.2, cell->get_height() * 0.5) ||
        !tests::iterate_until([&] { return cell->get_editing(); }))
      return false;
    grid.get_clipboard()->set_text(text);
    tests::LoopGaps gaps;
    const bool ended = tests::press_keys("ctrl+v") &&
                       tests::iterate_until([&] { return !cell->get_editing(); }, std::chrono::seconds(60));
    // What the paste left queued runs too: a long pause there counts.
    tests::settle();
    pause = gaps.longest();
    return ended;
  }
  static bool marked(datagrid::DataGridView& grid, const Glib::RefPtr<orvandel::model::data::RowModel>& row,
                     int column) {
    auto* cell = cell_of(grid, row, static_cast<std::size_t>(column));
    return cell && cell->has_css_class("datagrid-refused");
  }

  // Two INT columns first, as the clipboard of a spreadsheet fills them; a composite key with a text.
  static constexpr const char* PASSENGERS =
      "CREATE TABLE q (a INT NOT NULL, b INT NULL, f FLOAT NULL, bits BIT(4) NULL, code VARCHAR(8) NOT NULL,"
      " PRIMARY KEY (code, a)); INSERT INTO q VALUES (10, 20, 1.5, b'0001', 'k1'), (11, NULL, NULL, NULL, 'k2')";
  static constexpr const char* STORED =
      "SELECT GROUP_CONCAT(CONCAT_WS('/', code, a, IFNULL(b, 'N'), IFNULL(f, 'N'), IFNULL(bits + 0, 'N')) "
      "ORDER BY code SEPARATOR ' ') FROM q";
};

TEST_F(RefusedCellsFocus, PastedCellsTheColumnRefusesStayMarkedUntilMendedAndSaveNamesThem) {
  sql(PASSENGERS);
  const std::string before = one(STORED);
  auto& page = open("q");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto origin = grid.get_model_origin();
  const int a = column_of(*origin, "a"), b = column_of(*origin, "b"), f = column_of(*origin, "f"),
            bits = column_of(*origin, "bits");
  auto first = origin->get_row(0);
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));

  // "abc<TAB>1" into the first row: the INT takes no "abc", and says so until it is mended.
  ASSERT_TRUE(select(grid, first, f));
  ASSERT_TRUE(paste(grid, "abc\t1"));
  ASSERT_TRUE(tests::iterate_until([&] { return text_of(first, b) == "1"; }));
  EXPECT_EQ(grid.get_read_only_notice(), "a takes a number: \"abc\" is not one");
  EXPECT_EQ(text_of(first, a), "10");
  EXPECT_TRUE(marked(grid, first, a));
  EXPECT_EQ(cell_of(grid, first, static_cast<std::size_t>(a))->get_tooltip_text(), grid.get_read_only_notice());
  EXPECT_FALSE(marked(grid, first, b));
  EXPECT_TRUE(page.get_dirty());

  // Save names the cell and writes nothing.
  ASSERT_TRUE(press(grid, "Save"));
  ASSERT_TRUE(tests::iterate_until([&] { return !boxes().empty(); }));
  const std::string box = boxes();
  EXPECT_NE(box.find("row 1, column a holds a refused text (a takes a number: \"abc\" is not one)"), std::string::npos)
      << box;
  EXPECT_NE(box.find("Nothing was saved"), std::string::npos) << box;
  EXPECT_EQ(close_message_boxes(), 1);
  drain();
  EXPECT_EQ(one(STORED), before);
  EXPECT_TRUE(marked(grid, first, a)) << "a refused save mends nothing";

  // A number typed into it mends it; the save writes the row as meant.
  auto* cell = cell_of(grid, first, static_cast<std::size_t>(a));
  ASSERT_TRUE(cell && tests::pointer_click(GTK_WIDGET(cell->gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return cell->get_editing(); }));
  ASSERT_TRUE(tests::press_keys("ctrl+a"));
  ASSERT_TRUE(tests::type_text("12"));
  ASSERT_TRUE(tests::press_keys("Return"));
  ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing(); }));
  EXPECT_FALSE(marked(grid, first, a));
  EXPECT_EQ(grid.get_read_only_notice(), "");
  ASSERT_TRUE(press(grid, "Save"));
  drain();
  EXPECT_EQ(one(STORED), "k1/12/1/1.5/1 k2/11/N/N/N");
  EXPECT_EQ(close_message_boxes(), 0);
  EXPECT_FALSE(page.get_dirty());

  // "+" and, the keyboard still on it, Ctrl+V: two lines, three refused cells (an INT, a BIT too wide
  // for four bits, a FLOAT), an empty cell NULL.
  auto added = press_append(grid);
  ASSERT_TRUE(added);
  ASSERT_TRUE(paste(grid, "13\tx\t2.5\t99\tk3\n14\t\tnope\t3\tk4\n"));
  ASSERT_TRUE(tests::iterate_until([&] { return origin->get_n_rows() == 4u && text_of(added, a) == "13"; }));
  auto next = origin->get_row(3);
  EXPECT_EQ(text_of(added, f), "2.5");
  EXPECT_EQ(text_of(next, b), "NULL");
  EXPECT_EQ(text_of(next, bits), "3");
  EXPECT_TRUE(marked(grid, added, b));
  EXPECT_TRUE(marked(grid, added, bits));
  EXPECT_TRUE(marked(grid, next, f));
  EXPECT_NE(grid.get_read_only_notice().raw().find("(3 cells refused"), std::string::npos)
      << grid.get_read_only_notice();
  tests::Shot::save_png(m_workspace->window(), "grid-refused-cells");
  ASSERT_TRUE(press(grid, "Save"));
  ASSERT_TRUE(tests::iterate_until([&] { return !boxes().empty(); }));
  EXPECT_NE(boxes().find("3 cells hold refused texts (row 3, column b; row 3, column bits; row 4, column f)"),
            std::string::npos)
      << boxes();
  EXPECT_EQ(close_message_boxes(), 1);
  drain();
  EXPECT_EQ(one("SELECT COUNT(*) FROM q"), "2");

  // Discard forgets them with the rows.
  ASSERT_TRUE(press(grid, "Discard"));
  ASSERT_TRUE(answer("yes"));
  ASSERT_TRUE(tests::iterate_until([&] { return grid.get_model_origin() != origin && !page.get_counting(); }));
  EXPECT_EQ(grid.get_model_origin()->get_n_rows(), 2u);
  EXPECT_FALSE(grid.has_refusals());
  EXPECT_FALSE(grid.get_data_dirty());
  EXPECT_FALSE(page.get_dirty());
  EXPECT_EQ(grid.get_read_only_notice(), "");
  EXPECT_EQ(close_message_boxes(), 0);
}

// Live mode saves the row the user leaves; one holding a refused cell waits, and Save says why.
TEST_F(RefusedCellsFocus, ARowWithARefusedCellWaitsInLiveMode) {
  sql(PASSENGERS);
  const std::string before = one(STORED);
  auto& page = open("q");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("live");
  auto origin = grid.get_model_origin();
  const int a = column_of(*origin, "a"), b = column_of(*origin, "b"), code = column_of(*origin, "code");
  auto second = origin->get_row(1);
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));
  ASSERT_TRUE(select(grid, second, code));
  ASSERT_TRUE(paste(grid, "zz\t5"));
  ASSERT_TRUE(tests::iterate_until([&] { return text_of(second, b) == "5"; }));
  EXPECT_TRUE(marked(grid, second, a));
  // Leaving the row sends nothing of it.
  ASSERT_TRUE(select(grid, origin->get_row(0), code));
  drain();
  EXPECT_EQ(close_message_boxes(), 0);
  EXPECT_EQ(one(STORED), before);
  EXPECT_EQ(second->get_version(), orvandel::model::data::ROW_UPDATED);
  EXPECT_TRUE(page.get_dirty());
  ASSERT_TRUE(press(grid, "Save"));
  ASSERT_TRUE(tests::iterate_until([&] { return !boxes().empty(); }));
  EXPECT_NE(boxes().find("row 2, column a"), std::string::npos) << boxes();
  EXPECT_EQ(close_message_boxes(), 1);
  drain();
  EXPECT_EQ(one(STORED), before);
}

// A number typed that the column refuses: the cell shows its value again, the notice stays under the
// rows, readable in a narrow window, and the tab keeps no mark, as nothing is left to save.
TEST_F(RefusedCellsFocus, ATypedRefusalIsToldUnderTheRowsAndLeavesNothingPending) {
  sql(PASSENGERS);
  auto& page = open("q");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto origin = grid.get_model_origin();
  const int bits = column_of(*origin, "bits");
  auto first = origin->get_row(0);
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));
  auto* cell = cell_of(grid, first, static_cast<std::size_t>(bits));
  ASSERT_TRUE(cell && tests::pointer_click(GTK_WIDGET(cell->gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return cell->get_editing(); }));
  ASSERT_TRUE(tests::press_keys("ctrl+a"));
  ASSERT_TRUE(tests::type_text("99"));
  // The field says it while it is typed into.
  EXPECT_TRUE(tests::iterate_until([&] { return cell->get_field() && cell->get_field()->has_css_class("error"); }));
  ASSERT_TRUE(tests::press_keys("Return"));
  ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing(); }));
  EXPECT_EQ(text_of(first, bits), "1");
  const std::string notice =
      "Row 1, column bits: \"99\" is not a number of 4 bits (type it in decimal, as 0x\u2026 or as b'\u2026')";
  EXPECT_EQ(grid.get_read_only_notice().raw(), notice);
  EXPECT_FALSE(cell->has_css_class("datagrid-refused")) << "the cell holds its value: nothing to mend";
  EXPECT_FALSE(grid.get_data_dirty());
  EXPECT_FALSE(page.get_dirty()) << "the tab's mark follows what is pending";

  auto* label = tests::find_label(GTK_WIDGET(grid.gobj()), "is not a number of 4 bits");
  ASSERT_NE(label, nullptr);
  auto& window = m_workspace->window();
  window.set_default_size(360, 600);
  ASSERT_TRUE(tests::iterate_until([&] { return window.get_width() < 1000; }));
  // Laid out at the new width.
  ASSERT_TRUE(tests::frame_painted(GTK_WIDGET(window.gobj())));
  auto* shown = Glib::wrap(GTK_LABEL(label));
  int width = 0, height = 0;
  shown->get_layout()->get_pixel_size(width, height);
  // All of it is on screen: inside the window, no line cut, as many lines as the width needs.
  EXPECT_TRUE(shown->get_mapped());
  EXPECT_EQ(shown->get_text().raw(), notice);
  EXPECT_LE(shown->get_width(), window.get_width());
  EXPECT_GE(shown->get_height(), height);
  EXPECT_FALSE(shown->get_layout()->is_ellipsized());
  EXPECT_GT(shown->get_layout()->get_line_count(), 1)
      << "a window " << window.get_width() << " px wide, the notice " << shown->get_width();
  tests::Shot::save_png(window, "grid-refusal-notice-narrow");
  EXPECT_EQ(close_message_boxes(), 0);
}

// 10 MB of digits pasted into number cells, through the grid and into a cell being edited: the notice
// quotes its start and length, nothing is written, and the main loop never stops for long.
// Into a text cell the whole text is stored, not the part the cell's field would keep.
TEST_F(RefusedCellsFocus, TenMegabytesPastedKeepTheWindowResponsive) {
  sql("CREATE TABLE big (id INT PRIMARY KEY, n INT, f FLOAT, b BIT(8), t LONGTEXT);"
      "INSERT INTO big VALUES (1, 2, 1.5, 3, 'x')");
  const std::string shown = "SELECT CONCAT_WS('/', n, f, b + 0, LENGTH(t)) FROM big";
  auto& page = open("big");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto origin = grid.get_model_origin();
  auto row = origin->get_row(0);
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));
  const std::string digits(10 * 1024 * 1024, '7');
  const std::string quoted = "7777777777777777777777777777777777777777\u2026";
  tests::LoopGaps gaps;
  const struct {
    const char* column;
    const char* notice;
  } cases[] = {
      {"n", "n cannot hold %1 (10485760 characters): it is out of the column's range"},
      {"f", "f cannot hold %1 (10485760 characters): it is out of the column's range"},
      {"b", "Row 1, column b: \"%1\" (10485760 characters) is not a number of 8 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    const int column = column_of(*origin, c.column);
    const std::string notice = Glib::ustring::compose(c.notice, quoted);
    // Through the grid: the row selected, Ctrl+V; the cells before it take what they hold.
    ASSERT_TRUE(select(grid, row, column));
    std::string line = "1\t";
    for (int i = 1; i < column; ++i) line += text_of(row, i) + "\t";
    grid.get_clipboard()->set_text(line + digits);
    gaps.restart();
    ASSERT_TRUE(tests::press_keys("ctrl+v"));
    ASSERT_TRUE(tests::iterate_until([&] { return marked(grid, row, column); }, std::chrono::seconds(60)));
    tests::settle();
    EXPECT_LT(gaps.longest(), longest_pause);
    EXPECT_EQ(grid.get_read_only_notice().raw().substr(0, notice.size()), notice);

    // Into the field being typed into: the text is refused whole, the edit taken back.
    std::chrono::milliseconds pause{};
    ASSERT_TRUE(paste_into(grid, row, column, digits, pause));
    EXPECT_LT(pause, longest_pause);
    EXPECT_TRUE(marked(grid, row, column));
  }
  EXPECT_FALSE(grid.get_read_only_notice().empty());
  EXPECT_EQ(text_of(row, column_of(*origin, "n")), "2");
  ASSERT_TRUE(press(grid, "Discard"));
  ASSERT_TRUE(answer("yes"));
  ASSERT_TRUE(tests::iterate_until([&] { return grid.get_model_origin() != origin && !page.get_counting(); }));
  EXPECT_EQ(one(shown), "2/1.5/3/1");

  // A text cell takes the whole of it, though its field holds 64 KB: saved, the server holds it all.
  origin = grid.get_model_origin();
  row = origin->get_row(0);
  const int t = column_of(*origin, "t");
  std::chrono::milliseconds pause{};
  ASSERT_TRUE(paste_into(grid, row, t, digits, pause));
  EXPECT_LT(pause, longest_pause);
  EXPECT_EQ(text_of(row, t).size(), digits.size());
  EXPECT_EQ(save(page), "");
  EXPECT_EQ(one(shown), "2/1.5/3/10485760");
  // Such a value is not edited in the cell, whose field would cut it: the notice says where instead.
  auto* cell = cell_of(grid, row, static_cast<std::size_t>(t));
  // Near its start: the cell is as wide as the start of the text it shows.
  ASSERT_TRUE(cell && tests::pointer_click_at(GTK_WIDGET(cell->gobj()), 10, cell->get_height() / 2.0));
  EXPECT_TRUE(tests::iterate_until([&] { return !grid.get_read_only_notice().empty(); }));
  EXPECT_FALSE(cell->get_editing());
  EXPECT_NE(grid.get_read_only_notice().raw().find("t holds 10485760 characters"), std::string::npos)
      << grid.get_read_only_notice();
  tests::Shot::save_png(m_workspace->window(), "grid-long-text-cell");
  EXPECT_EQ(close_message_boxes(), 0);
}

}  // namespace
}  // namespace orvandel::interface::objects::refused_cells_focus_gui_test
