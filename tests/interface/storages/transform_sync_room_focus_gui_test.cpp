/*
 * Measures how the synchronization wizard lays out its table mapping and result pages, by driving
 * its widgets against live databases. The tests fill a source and a target database, open the
 * wizard on them, move it to the page in question and run the main loop until the page is complete
 * and laid out. Only then do they read sizes from GTK and Pango, through helpers that walk the
 * widget tree and compare bounds with the visible area of a scroller. The wizard pointer and the
 * database connection belong to the fixture, so tables must exist before the wizard opens, and one
 * wizard is destroyed and its pointer cleared before the next is opened.
 */
#include <adwaita.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/switch.h>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "interface/actions/tool_actions.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/executor/thread_run_host.hpp"
#include "interface/storages/Transform/connection_pages.hpp"
#include "interface/storages/Transform/data_preview.hpp"
#include "interface/storages/Transform/field_mapping.hpp"
#include "interface/storages/Transform/options_dialog.hpp"
#include "interface/storages/Transform/output_page.hpp"
#include "interface/storages/Transform/result_page.hpp"
#include "interface/storages/Transform/schema_page.hpp"
#include "interface/storages/Transform/script_page.hpp"
#include "interface/storages/Transform/tables_page.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "interface/widgets/table_rows.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/interface/storages/transform_sync_test.hpp"
#include "tests/support/gui/animations.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/transform/itransform.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace orvandel::interface::storages::transform::transform_sync_room_focus_gui_test {
namespace {

using transform_sync_fixture::TransformSyncTest;
using widgets::TableRows;

// Names too long for the table mapping's Source column are cut short with an ellipsis on one line,
// never broken inside a word, and read whole in their tooltips; a short one shows whole.
TEST_F(TransformSyncTest, LongNamesOnTheTableMappingAreShortenedNotBroken) {
  // One long name is joined by underscores and the other has spaces, so both ways a label might
  // wrap are covered.
  const std::vector<std::string> names = {"customer_postal_address_history", "order line items kept archived",
                                          "taddress"};
  // The same names go into both databases so that every source table has a target to be paired
  // with. The backticks are needed because one name contains spaces.
  for (const auto& database : {m_db.database(), m_target})
    for (const auto& name : names)
      m_db.sql("USE `" + database + "`; CREATE TABLE `" + name + "` (id INT PRIMARY KEY); INSERT INTO `" + name +
               "` VALUES (1), (2)");
  // At 1000 px only the two long names are expected to be cut. At 640 px even "taddress" is, since
  // the check at the end of the loop expects an ellipsis for any name when the width is below
  // 1000.
  for (const int width : {1000, 640}) {
    open(TransformMode::SynchronizeData, width, 700);
    jump(2);
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->tables_page->get_is_completed(); }));
    std::map<std::string, Gtk::Label*> shown;
    ASSERT_TRUE(tests::iterate_until([&] {
      // Labels may be replaced between polls, so pointers gathered in an earlier pass are dropped
      // before a new walk.
      shown.clear();
      // The walk visits a widget before its children and siblings in order, and emplace keeps the
      // first label found for a text. A later label with the same name therefore can't displace
      // the one from the Source cell.
      std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        // The Source cell comes first in its row, before the target's drop-down.
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_mapped())
          shown.emplace(label->get_text(), label);
        for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
      };
      walk(wizard->tables_page->view_tables);
      // A width of 0 means the label has not been given its space yet, so polling goes on. The
      // count is tested first, which keeps operator[] from adding a null entry.
      for (const auto& name : names)
        if (!shown.count(name) || shown[name]->get_width() == 0) return false;
      return true;
    })) << width;
    for (const auto& name : names) {
      // The layout belongs to the label and must not be freed here.
      auto* layout = gtk_label_get_layout(shown[name]->gobj());
      EXPECT_EQ(pango_layout_get_line_count(layout), 1) << name << " at " << width;
      EXPECT_EQ(std::string(shown[name]->get_tooltip_text()), name);
      int text_width = 0;
      pango_layout_get_pixel_size(layout, &text_width, nullptr);
      EXPECT_LE(text_width, shown[name]->get_width()) << name << " at " << width;
      // A name the column cannot hold is the one cut short.
      EXPECT_EQ(pango_layout_is_ellipsized(layout) != 0, name != "taddress" || width < 1000) << name << " at " << width;
    }
    save_png(*wizard, "storages_sync_long_names_" + std::to_string(width));
    wizard->destroy();
    wizard = nullptr;
  }
}

// The widget below `top` that shows `text`, whole, inside the visible part of `scroller`: no scrolling
// needed to read it.
bool shows_whole(Gtk::Widget& top, Gtk::Widget& scroller, const std::string& text) {
  // The lambda is held in a std::function and captured by reference so that it can call itself.
  std::function<bool(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget);
        label && label->get_text().raw() == text && label->get_mapped()) {
      // Bounds are taken in the scroller's coordinates, so a negative origin means the label
      // starts above or left of the visible area. A label that fails ends only its own branch: the
      // walk goes on to its siblings, and another label with the same text can still match.
      graphene_rect_t bounds;
      if (!gtk_widget_compute_bounds(GTK_WIDGET(label->gobj()), GTK_WIDGET(scroller.gobj()), &bounds)) return false;
      int width = 0, height = 0;
      pango_layout_get_pixel_size(gtk_label_get_layout(label->gobj()), &width, &height);
      return bounds.origin.x >= 0 && bounds.origin.x + bounds.size.width <= scroller.get_width() &&
             bounds.origin.y >= 0 && bounds.origin.y + bounds.size.height <= scroller.get_height() &&
             width <= bounds.size.width && height <= bounds.size.height;
    }
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
      if (walk(*child)) return true;
    return false;
  };
  return walk(top);
}

// The rows of the grid wholly inside its scroller's visible height.
int whole_rows(Gtk::Widget& grid) {
  // The grid must already have a parent, as its height is the limit for what counts as visible.
  auto* scroller = grid.get_parent();
  // Rows are told apart by their vertical position, so cells at the same height count once.
  std::set<int> rows;
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
    // Only cells with index 0 are measured, and unmapped ones are skipped.
    if (auto* cell = dynamic_cast<datagrid::GridCell*>(&widget); cell && cell->get_index() == 0 && cell->get_mapped()) {
      graphene_rect_t bounds;
      if (gtk_widget_compute_bounds(GTK_WIDGET(cell->gobj()), GTK_WIDGET(scroller->gobj()), &bounds) &&
          bounds.origin.y >= 0 && bounds.origin.y + bounds.size.height <= scroller->get_height())
        rows.insert(static_cast<int>(bounds.origin.y));
    }
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
  };
  walk(grid);
  return static_cast<int>(rows.size());
}

// At 1,280 px the result page shows every pair, its name and whole summary, without scrolling, the
// two sides' rows each in half the width, and at least ten rows of each; a comparison with no pair
// in common says so.
TEST_F(TransformSyncTest, TheResultPageUsesItsRoom) {
  std::string source, target;
  for (const char* table : {"stock", "prices", "places", "people", "parts"}) {
    const std::string create = std::string("CREATE TABLE ") + table + " (id INT PRIMARY KEY, name VARCHAR(40), n INT);";
    // seq_1_to_40 is a virtual table of MariaDB's Sequence engine, so the server must provide it.
    source += create + "INSERT INTO " + table + " SELECT seq, CONCAT('name ', seq), seq FROM seq_1_to_40;";
    // In the target n equals seq for multiples of 3 and is 0 otherwise: row 6 matches the source's
    // 6, while row 7 holds 0 against 7.
    target +=
        create + "INSERT INTO " + table + " SELECT seq, CONCAT('name ', seq), seq * (seq % 3 = 0) FROM seq_5_to_60;";
  }
  // The source script names no database, so it runs before the USE that selects the target.
  m_db.sql(source);
  m_db.sql("USE `" + m_target + "`; " + target);
  open(TransformMode::SynchronizeData, 1280, 800);
  // Set before the result page is reached, so that the comparison counts rows found only in the
  // target as left alone.
  wizard->get_options()["OPTION|RESULT|DELETE"] = "false";
  jump(2);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->tables_page->get_is_completed(); }));
  press(wizard->button_next, 3);
  auto* result = wizard->result_page;
  ASSERT_TRUE(tests::iterate_until([&] { return result->get_is_completed(); }));
  ASSERT_EQ(result->table->get_n_rows(), 5u);
  const std::string summary = TableRows::text(*result->table->get_row(0), ResultPage::SUMMARY);
  // Ids 1 to 4 exist only in the source, giving 4 inserts. Ids 5 to 40 are shared, 36 rows, of
  // which the 12 multiples of 3 from 6 to 39 agree and 24 differ. Ids 41 to 60 exist only in the
  // target, and with deletion off those 20 are left.
  ASSERT_EQ(summary, "4 to insert, 24 to update, 0 to delete, 20 left as they are by the options");
  auto* scroller = result->view_tables.get_parent();
  // Layout and preview data arrive over several main loop turns, so the whole condition is polled
  // instead of checked once.
  ASSERT_TRUE(tests::iterate_until([&] {
    // Every pair in sight without scrolling, its name and its whole summary.
    for (guint i = 0; i < result->table->get_n_rows(); ++i)
      for (const auto column : {ResultPage::SOURCE, ResultPage::SUMMARY})
        if (!shows_whole(result->view_tables, *scroller, TableRows::text(*result->table->get_row(i), column)))
          return false;
    // The preview must have its table before its rows are worth counting.
    return result->view_source.get_table() && whole_rows(result->view_source.data_grid) >= 10 &&
           whole_rows(result->view_target.data_grid) >= 10;
  })) << whole_rows(result->view_source.data_grid)
      << " rows shown, the list " << scroller->get_height() << " px high";
  // The halves may differ by less than 40 px.
  const int source_width = result->view_source.get_width(), target_width = result->view_target.get_width();
  EXPECT_LT(std::abs(source_width - target_width), 40) << source_width << " and " << target_width;
  save_png(*wizard, "storages_sync_result_1280");
  wizard->destroy();
  wizard = nullptr;

  // No table of the source in the target: the page says so, and so does the run.
  m_db.sql("USE `" + m_target + "`; DROP TABLE stock, prices, places, people, parts; CREATE TABLE other (id INT)");
  // The source still has its five tables but the target now holds only "other", so no names match.
  open(TransformMode::SynchronizeData);
  jump(2);
  walk_to_the_end();
  auto* empty = tests::find_label(GTK_WIDGET(wizard->result_page->gobj()), "No table pair to compare");
  ASSERT_NE(empty, nullptr);
  // The run has moved on from the result page, so only the label's own visible flag is checked
  // here. Whether it is really on screen is checked with the mapped state after going back.
  EXPECT_TRUE(gtk_widget_get_visible(empty));
  const std::string messages = wizard->output_page->get_messages();
  EXPECT_NE(messages.find("Process is broken: No table pair was compared."), std::string::npos) << messages;
  // A run that compared nothing must not also report that it is done.
  EXPECT_EQ(messages.find("[done]"), std::string::npos) << messages;
  press(wizard->button_back, 4);
  press(wizard->button_back, 3);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->result_page->get_is_completed(); }));
  EXPECT_TRUE(gtk_widget_get_mapped(empty));
  save_png(*wizard, "storages_sync_result_no_pair");
}
}  // namespace
}  // namespace orvandel::interface::storages::transform::transform_sync_room_focus_gui_test
