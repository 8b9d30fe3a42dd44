/*
 * Turns page moves, refresh and popover input into page requests, which leave through the view's
 * signal_page_request; no page is read here. The answer comes back through update_page_info, which
 * stores the counters that the next move starts from. Two other jobs run on the grid's frame
 * clock: letting a page's rows through the slice model step by step, and scrolling to a row after
 * layout. Each keeps a tick id and a map connection, and a new start cancels the one before. The
 * fetch bar, slice and page button must be bound before the methods that use them.
 */
#include "interface/datagrid/grid_pager.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gdkmm/display.h>
#include <gdkmm/frameclock.h>
#include <glibmm/i18n.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/slicelistmodel.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/widget.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_rows.hpp"
#include "interface/dialogs/message_box.hpp"

namespace orvandel::interface::datagrid {

namespace {

// For " 12 " the first kept index is 1 and the last is 2, so two characters remain. Blank text
// gives an empty string, so callers need only one test for blank and missing input.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

GridPager::GridPager(DataGridView& view, GridRows& rows) : m_view(view), m_rows(rows) {}

void GridPager::close() {
  m_rows_on_map.disconnect();
  // The table's frames stop with it: only the wait for its mapping is this view's.
  m_place_on_map.disconnect();
}

void GridPager::bind_fetch_bar(Gtk::Box& bar, Gtk::Label& count) {
  m_fetch_bar = &bar;
  m_fetch_count = &count;
}

void GridPager::bind_slice(const Glib::RefPtr<Gtk::SliceListModel>& slice) { m_slice = slice; }

void GridPager::bind_page_button(Gtk::MenuButton& button) { m_btn_page_number = &button; }

void GridPager::bind_page_popover(Gtk::SpinButton& limit, Gtk::SpinButton& number, Gtk::Button& go) {
  m_spin_page_limit = &limit;
  m_spin_page_number = &number;
  // What the button already shows.
  if (m_page_limit > 0) m_spin_page_limit->set_value(m_page_limit);
  m_spin_page_number->set_value(m_page_active);
  // The limit goes over as a value but the page as raw text, which page_custom parses and clamps
  // itself.
  go.signal_clicked().connect([this] { page_custom(m_spin_page_limit->get_value(), m_spin_page_number->get_text()); });
}

// Acts only on the change to clean, and not during ask_discard, whose caller requests the page
// itself. With 5 pages, emptying page 5 asks for page 4, while emptying page 2 asks for page 2
// again.
void GridPager::dirty_changed(bool dirty) {
  // A save that deleted every row of the page shows rows that are left: the page before the last
  // one, or another page's rows moved up into this one.
  if (!dirty && !m_discarding && m_rows.shown() && m_rows.shown()->get_n_rows() == 0 && !m_view.get_transposed() &&
      m_rows_known && m_page_count > 1)
    m_view.signal_page_request().emit(m_page_active >= m_page_count ? m_page_active - 1 : m_page_active, m_page_limit);
}

// Zero means that no callback is installed. The callback in bring_into_view clears the id before
// it returns false, so a finished one is not removed again here.
void GridPager::stop_placing() {
  m_place_on_map.disconnect();
  if (m_place_tick) m_view.get_grid().remove_tick_callback(m_place_tick);
  m_place_tick = 0;
}

void GridPager::show_fetching(std::uint64_t rows) {
  m_fetch_count->set_text(Glib::ustring::compose(_("Fetching: %1 rows"), rows));
  m_fetch_bar->set_visible(true);
}

void GridPager::show_fetching_page(int page) {
  m_fetch_count->set_text(Glib::ustring::compose(_("Fetching page %1"), page));
  m_fetch_bar->set_visible(true);
}

void GridPager::end_fetching() { m_fetch_bar->set_visible(false); }

// The bar's own visibility is the state; no separate flag has to be kept in step with it.
bool GridPager::get_fetching() const { return m_fetch_bar->get_visible(); }

// Estimates how many rows fill the grid, with one added for a row partly in view. A height of 600
// and a text line of 16 give 600 / 20 + 1 = 31.
guint GridPager::screen_rows() const {
  int height = m_view.get_grid().get_height();
  if (height <= 0) {
    // Not laid out yet: no taller than the screen.
    GListModel* monitors = gdk_display_get_monitors(const_cast<GdkDisplay*>(m_view.get_display()->gobj()));
    // The list hands over a reference, hence the unref below. Without a monitor the height of 1200
    // stays.
    auto* monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
    GdkRectangle area{0, 0, 0, 1200};
    if (monitor) {
      gdk_monitor_get_geometry(monitor, &area);
      g_object_unref(monitor);
    }
    height = area.height;
  }
  // Rows are at least a line of text high.
  int width = 0, line = 0;
  m_view.get_grid().create_pango_layout("Ag")->get_pixel_size(width, line);
  return static_cast<guint>(height / std::max(line + 4, 8) + 1);
}

// With a step of 31 and 500 rows, the slice holds 31 rows, then 62, 93, 124, 155 and 186. The next
// size, 217, passes 200, so the slice is opened fully instead. A page of at most 31 rows is opened
// at once.
void GridPager::show_rows_progressively() {
  stop_showing_rows();
  const guint step = screen_rows();
  if (!m_rows.shown() || m_rows.shown()->get_n_rows() <= step) {
    m_slice->set_size(G_MAXUINT);
    return;
  }
  m_slice->set_size(step);
  // Returns false and installs nothing while the grid is unmapped; the caller then waits for the
  // map signal and runs it again.
  auto start = [this, step] {
    if (!m_view.get_grid().get_mapped()) return false;
    // The first frame draws the rows already in; each later one lets a screenful more in, up to
    // the rows the list keeps widgets for, then all the others at once.
    auto frames = std::make_shared<int>(0);
    m_row_ticks = m_view.get_grid().add_tick_callback([this, frames, step](const Glib::RefPtr<Gdk::FrameClock>&) {
      if ((*frames)++ == 0) return true;
      constexpr guint list_widgets = 200;
      const guint size = m_slice->get_size() + step;
      if (size < list_widgets && size < m_slice->get_model()->get_n_items()) {
        m_slice->set_size(size);
        return true;
      }
      // Returning false removes the callback, so the id is cleared first and stop_showing_rows
      // finds nothing to remove.
      m_row_ticks = 0;
      m_slice->set_size(G_MAXUINT);
      return false;
    });
    return true;
  };
  if (start()) return;
  m_rows_on_map = m_view.get_grid().signal_map().connect([this, start] {
    m_rows_on_map.disconnect();
    start();
  });
}

// Leaves the slice at the size it has reached, so callers set the size they need afterwards.
void GridPager::stop_showing_rows() const {
  m_rows_on_map.disconnect();
  if (m_row_ticks) m_view.get_grid().remove_tick_callback(m_row_ticks);
  m_row_ticks = 0;
}

// set_cursor_position and goto_cell call this before they check a row number, because the
// selection counts only the rows that the slice has let in.
void GridPager::show_all_rows() const {
  stop_showing_rows();
  if (m_slice->get_size() != G_MAXUINT) m_slice->set_size(G_MAXUINT);
}

// A negative row count means the total is not known yet. The page count is then at least the page
// shown: page 7 with pages given as 1 counts as 7.
void GridPager::update_page_info(std::int64_t rows, int limit, int pages, int page) {
  m_rows_known = rows >= 0;
  m_page_count = m_rows_known ? pages : std::max(pages, page);
  m_page_active = page;
  m_page_limit = limit;
  // Widened before the multiplication: page 50,000 at 100,000 rows a page starts at 4,999,900,000,
  // which does not fit 32 bits.
  const std::int64_t first = static_cast<std::int64_t>(page - 1) * limit;
  if (!m_rows_known) {
    m_btn_page_number->set_label(Glib::ustring::compose("%1 / ?", page));
    m_btn_page_number->set_tooltip_text(
        Glib::ustring::compose(_("%1-%2, rows still being counted"), first, first + limit));
  } else {
    m_btn_page_number->set_label(Glib::ustring::compose("%1 / %2", page, pages));
    // The last page may be short: page 3 of 250 rows at 100 a page ends at 250, not 300.
    const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(page) * limit, rows);
    m_btn_page_number->set_tooltip_text(Glib::ustring::compose(_("%1-%2 of %3 rows"), first, last, rows));
  }
  // The spin buttons are null until bind_page_popover runs, which then picks up the values stored
  // above.
  if (m_spin_page_limit) {
    m_spin_page_limit->set_value(limit);
    m_spin_page_number->set_value(page);
  }
}

// The flag is needed besides the insensitive buttons, because the page moves are public and can be
// called without a click.
void GridPager::set_reading(bool reading) {
  m_reading = reading;
  for (auto* asker : m_askers) asker->set_sensitive(!reading);
}

void GridPager::ask_page(int page, int limit) {
  if (!m_reading) m_view.signal_page_request().emit(page, limit);
}

void GridPager::page_first() { ask_page(1, m_page_limit); }

void GridPager::page_previous() { ask_page(m_page_active < 2 ? 1 : m_page_active - 1, m_page_limit); }

// While the rows are uncounted no page is known to be the last, so the move goes ahead. On the
// last known page it asks for that page again.
void GridPager::page_next() {
  const bool further = !m_rows_known || m_page_active < m_page_count;
  ask_page(further ? m_page_active + 1 : m_page_count, m_page_limit);
}

void GridPager::page_last() {
  if (m_rows_known) ask_page(m_page_count, m_page_limit);
}

// With 5 known pages, " 3 " gives page 3, "3x" or blank text gives page 1, and "99" gives page 5.
void GridPager::page_custom(double limit, const std::string& page_text) {
  // A page of no rows would never end a paged read.
  if (limit < 1 || m_reading) return;
  // The cap comes before the cast, since converting a double beyond the int range is undefined. A
  // limit of 50.9 becomes 50, and later moves use it at once, without waiting for
  // update_page_info.
  m_page_limit = static_cast<int>(std::min<double>(std::trunc(limit), INT_MAX));
  const std::string text = trim(page_text);
  char* end = nullptr;
  long long page = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || (end && *end != '\0')) page = 0;
  page = std::max<long long>(page, 1);
  if (m_rows_known) page = std::min<long long>(page, std::max(m_page_count, 1));
  // strtoll stops at the long long limits on overflow, so a huge number with no known page count
  // ends as INT_MAX.
  page = std::min<long long>(page, INT_MAX);
  ask_page(static_cast<int>(page), m_page_limit);
}

// Returns before the question is answered; `then` runs only after a yes. m_discarding is up only
// around discard(), to keep dirty_changed from sending a request of its own before `then` does.
void GridPager::ask_discard(bool yes_default, std::function<void()> then) {
  dialogs::MessageBox::ask_yes_no_async(
      m_view, _("All data will be lost"), _("Do you want to discard changes?"), yes_default, "", "",
      [this, then = std::move(then)](const dialogs::MessageBox::AnswerResult& result) {
        if (dialogs::MessageBox::ask_yes_no_finish(result) != "yes") return;
        // The page is read again as it is on the server, rows deleted here included.
        m_discarding = true;
        m_view.discard();
        m_discarding = false;
        then();
      });
}

// The request bypasses ask_page, so it goes out even while a page is being read; the edits are
// already dropped by then.
void GridPager::data_discard_clicked_handler() {
  if (!m_view.get_data_dirty()) return;
  ask_discard(true, [this] { m_view.signal_page_request().emit(m_page_active, m_page_limit); });
}

void GridPager::page_refresh() {
  if (m_reading) return;
  if (!m_view.get_data_dirty()) return ask_page(m_page_active, m_page_limit);
  // ask_page checks m_reading again, as a read may have begun while the question was open.
  ask_discard(false, [this] { ask_page(m_page_active, m_page_limit); });
}

void GridPager::get_cursor_position(int& row, int& column) const {
  row = 0;
  if (m_view.get_row_active() && m_rows.shown()) row = m_rows.shown()->index_of(*m_view.get_row_active()) + 1;
  column = m_view.get_column_active() + 1;
}

// Both numbers are 1-based. A row out of range changes neither selection nor column, and a column
// below 1 keeps the active one.
void GridPager::set_cursor_position(int row, int column) {
  show_all_rows();
  if (row < 1 || static_cast<guint>(row) > m_rows.selection().get_n_items()) return;
  m_rows.selection().select_item(static_cast<guint>(row - 1), true);
  if (column >= 1) m_view.update_column(static_cast<unsigned>(column - 1));
  bring_into_view(static_cast<guint>(row - 1));
}

void GridPager::bring_into_view(guint position) {
  // GTK 4.8's list asked to scroll to an item before it has laid out its rows (a page just loaded, or
  // not on screen yet) keeps no place and draws one row until it is scrolled again. The grid scrolls
  // itself once they are laid out: its rows are one line each, all as high.
  stop_placing();
  auto scroll = [this, position] {
    auto frames = std::make_shared<int>(0);
    m_place_tick = m_view.get_grid().add_tick_callback([this, frames, position](const Glib::RefPtr<Gdk::FrameClock>&) {
      // The frame after the one that lays the rows out.
      if ((*frames)++ == 0) return true;
      m_place_tick = 0;
      auto adjustment = m_view.get_grid().get_vadjustment();
      const guint rows = m_rows.selection().get_n_items();
      // The rows may have changed since the scroll was asked for. This test also keeps an empty
      // selection from reaching the division below.
      if (!adjustment || position >= rows) return false;
      // The row height is the total height over the row count. With 100 rows in 3000 pixels and a
      // page of 600, position 50 has its top at 1500. If that is out of view, the grid scrolls to
      // 1500 - 200 = 1300, leaving a third of a page above the row.
      const double height = adjustment->get_upper() / rows, top = height * position;
      const double page = adjustment->get_page_size(), value = adjustment->get_value();
      if (top < value || top + height > value + page)
        adjustment->set_value(std::clamp(top - page / 3, 0.0, std::max(0.0, adjustment->get_upper() - page)));
      return false;
    });
  };
  if (m_view.get_grid().get_mapped()) return scroll();
  m_place_on_map = m_view.get_grid().signal_map().connect([this, scroll] {
    m_place_on_map.disconnect();
    scroll();
  });
}

// Takes "row" or "row:column", both 1-based: "12:3" is row 12, column 3, and "12" keeps the active
// column. "12:", "0" and "-4" return false and leave the cursor where it was.
bool GridPager::goto_cell(const std::string& position) {
  const std::string text = trim(position);
  if (text.empty()) return false;
  const auto colon = text.find(':');
  auto number = [](const std::string& part, int& out) {
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
    // Only digits get this far, so no sign or trailing text needs handling, and an overflowing
    // number saturates and fails the INT_MAX test.
    const long long value = std::strtoll(part.c_str(), nullptr, 10);
    if (value < 1 || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
  };
  int row = 0, column = m_view.get_column_active() + 1;
  show_all_rows();
  if (!number(trim(text.substr(0, colon)), row)) return false;
  if (colon != std::string::npos && !number(trim(text.substr(colon + 1)), column)) return false;
  if (static_cast<guint>(row) > m_rows.selection().get_n_items()) return false;
  m_view.set_cursor_position(row, column);
  return true;
}

}  // namespace orvandel::interface::datagrid
