#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glib.h>
#include <glibmm/refptr.h>
#include <sigc++/connection.h>

namespace Gtk {
class Box;
class Button;
class Label;
class MenuButton;
class SliceListModel;
class SpinButton;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::datagrid {

class DataGridView;
class GridRows;

// The pages of a DataGridView: which one is shown, the buttons that ask the owner for another, the
// question before pending edits are dropped for it, the bar that counts rows still arriving, the
// rows of a new page let in a screenful per frame, and the cursor's place on the page.
class GridPager {
public:
  GridPager(DataGridView& view, GridRows& rows);
  GridPager(const GridPager&) = delete;
  GridPager& operator=(const GridPager&) = delete;

  // The waits for the grid to be shown stop: the view goes.
  void close();
  // The widgets are the view's template's; the view places them.
  void bind_fetch_bar(Gtk::Box& bar, Gtk::Label& count);
  // The slice between the sort model and the selection, which lets a new page's rows in.
  void bind_slice(const Glib::RefPtr<Gtk::SliceListModel>& slice);
  void bind_page_button(Gtk::MenuButton& button);
  // The page-number popover: the rows per page, the page and Go.
  void bind_page_popover(Gtk::SpinButton& limit, Gtk::SpinButton& number, Gtk::Button& go);
  // The "page / pages" button of the toolbar.
  Gtk::MenuButton& get_page_button() const { return *m_btn_page_number; }
  // The buttons that ask for a page (Refresh, the page moves, the page-number button): insensitive
  // while the owner reads one.
  void bind_page_askers(std::vector<Gtk::Widget*> askers) { m_askers = std::move(askers); }
  // The owner reads a page: Refresh and the page moves ask for none meanwhile, since the owner's one
  // worker would only queue it behind the read.
  void set_reading(bool reading);
  bool get_reading() const { return m_reading; }

  void update_page_info(std::int64_t rows, int limit, int pages, int page);
  bool get_rows_known() const { return m_rows_known; }
  int get_page_active() const { return m_page_active; }
  int get_page_count() const { return m_page_count; }
  int get_page_limit() const { return m_page_limit; }

  void show_fetching(std::uint64_t rows);
  void show_fetching_page(int page);
  void end_fetching();
  bool get_fetching() const;

  void page_refresh();
  void page_first();
  void page_previous();
  void page_next();
  void page_last();
  void page_custom(double limit, const std::string& page_text);
  void data_discard_clicked_handler();
  // After the dirty flag changed: a save that deleted every row of the page shows rows that are left.
  void dirty_changed(bool dirty);

  // A new page shows a screenful of rows in its first frame and the rest a screenful per frame
  // after it: GTK 4.8's list makes row widgets for about 200 rows whatever is on screen.
  void show_rows_progressively();
  void show_all_rows() const;

  void get_cursor_position(int& row, int& column) const;
  void set_cursor_position(int row, int column);
  bool goto_cell(const std::string& position);

private:
  guint screen_rows() const;
  void stop_showing_rows() const;
  // Scrolls the row at `position` into view once the grid has laid out its rows.
  void bring_into_view(guint position);
  // Forgets a scroll waiting for the grid to be shown or laid out.
  void stop_placing();
  void ask_discard(bool yes_default, std::function<void()> then);
  // Asks the owner for a page, unless it reads one.
  void ask_page(int page, int limit);

  DataGridView& m_view;
  GridRows& m_rows;
  int m_page_count = 1;
  int m_page_active = 1;
  int m_page_limit = -1;
  bool m_rows_known = true;
  bool m_discarding = false;
  bool m_reading = false;
  std::vector<Gtk::Widget*> m_askers;
  Glib::RefPtr<Gtk::SliceListModel> m_slice;
  Gtk::MenuButton* m_btn_page_number = nullptr;
  Gtk::SpinButton* m_spin_page_limit = nullptr;
  Gtk::SpinButton* m_spin_page_number = nullptr;
  Gtk::Box* m_fetch_bar = nullptr;
  Gtk::Label* m_fetch_count = nullptr;
  // The frame callback that lets more rows in, and what waits for the grid to be shown first.
  mutable guint m_row_ticks = 0;
  mutable sigc::connection m_rows_on_map;
  // A cursor place set while the grid was not shown, and the frame that puts it.
  sigc::connection m_place_on_map;
  guint m_place_tick = 0;
};

}  // namespace orvandel::interface::datagrid
