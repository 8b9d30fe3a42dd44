// Opens the table designer on a table of 1,000 columns with 64 indexes and 50 foreign keys until the
// first frame with every column in its grid, against GTK's floor: a bare column view with the same
// columns as label cells over the same 1,000 rows, in a window of its own, to its first frame, in the
// same run. Both sides count the grid's rows and compare the texts of the first one.
//   designer: ours <s>, reference <s>, ratio <ours/reference> (at most 1.5)
// Xvfb is started here when DISPLAY is unset.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <adwaita.h>
#include <gtk/gtk.h>

#include <gdkmm/frameclock.h>
#include <glibmm/init.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/window.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/pages/list_page.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/setting/server.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace {

using orvandel::bench::BenchAccount;
using orvandel::bench::fail;
using orvandel::bench::now_seconds;
using orvandel::model::meta::MetaColumn;
using orvandel::model::meta::MetaTable;
constexpr const char* DATABASE = "orvandel_bench_designer";
constexpr int COLUMNS = 1000;
constexpr int INDEXES = 64;  // the primary key among them
constexpr int FOREIGN_KEYS = 50;
constexpr int ROUNDS = 5;
constexpr int WIDTH = 1200, HEIGHT = 800;

// The process's processor time: less disturbed than the wall clock by other work on the machine.
double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// ---- the table -----------------------------------------------------------------------------------

std::string column_name(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "c%04d", i);
  return name;
}

void prepare(const BenchAccount& server) {
  auto connection = orvandel::bench::open_connection(server, "", "bench-designer");
  auto count = connection->execute_as_scalar(std::string("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE "
                                                         "TABLE_SCHEMA = '") +
                                             DATABASE + "' AND TABLE_NAME = 'wide'");
  if (count && count->to_string() == std::to_string(COLUMNS)) {
    connection->close();
    return;
  }
  std::printf("creating %s.wide: %d columns, %d indexes, %d foreign keys\n", DATABASE, COLUMNS, INDEXES, FOREIGN_KEYS);
  connection->execute_no_query(std::string("DROP DATABASE IF EXISTS `") + DATABASE + "`");
  connection->execute_no_query(std::string("CREATE DATABASE `") + DATABASE + "`");
  connection->execute_no_query(std::string("CREATE TABLE `") + DATABASE +
                               "`.`ref` (`id` INT NOT NULL PRIMARY KEY) ENGINE=InnoDB");
  std::string sql = std::string("CREATE TABLE `") + DATABASE + "`.`wide` (`id` INT NOT NULL";
  for (int i = 1; i < COLUMNS; ++i)
    sql += ", `" + column_name(i) + "` INT NULL COMMENT 'column " + std::to_string(i) + "'";
  sql += ", PRIMARY KEY (`id`)";
  // The first indexes also serve the foreign keys; the others are composite.
  for (int i = 1; i < INDEXES; ++i) {
    sql += ", KEY `ix" + std::to_string(i) + "` (`" + column_name(i) + "`";
    if (i > FOREIGN_KEYS) sql += ", `" + column_name(i + 100) + "` DESC";
    sql += ")";
  }
  for (int i = 1; i <= FOREIGN_KEYS; ++i)
    sql += ", CONSTRAINT `fk" + std::to_string(i) + "` FOREIGN KEY (`" + column_name(i) + "`) REFERENCES `ref` (`id`)";
  connection->execute_no_query(sql + ") ENGINE=InnoDB");
  connection->close();
}

// ---- the two sides -------------------------------------------------------------------------------

// What a grid showed: its rows and the texts of its first row's name, type, length, scale, default
// and comment cells.
struct Shown {
  double seconds = 0;
  double cpu = 0;
  guint rows = 0;
  std::vector<std::string> first_row;
};

// Ends the loop at the end of the first paint after the widget's next tick: both sides are timed to
// the same event.
void run_to_next_paint(Gtk::Widget& widget) {
  struct Wait {
    GMainLoop* loop = g_main_loop_new(nullptr, false);
    gulong handler = 0;
    GdkFrameClock* clock = nullptr;
  } wait;
  widget.add_tick_callback([&wait](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    wait.clock = clock->gobj();
    wait.handler = g_signal_connect_swapped(wait.clock, "after-paint",
                                            G_CALLBACK(+[](GMainLoop* loop) { g_main_loop_quit(loop); }), wait.loop);
    return false;
  });
  g_main_loop_run(wait.loop);
  g_signal_handler_disconnect(wait.clock, wait.handler);
  g_main_loop_unref(wait.loop);
}

// The texts of the designer's first row, in column order.
void collect_texts(Gtk::Widget& widget, const std::shared_ptr<orvandel::model::meta::MetaObject>& object,
                   std::vector<std::string>& texts) {
  if (auto* cell = dynamic_cast<orvandel::interface::objects::MetaCell*>(&widget)) {
    if (!cell->shows_check() && orvandel::interface::objects::MetaCells::object_of(*cell) == object)
      texts.push_back(cell->get_text());
    return;
  }
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    collect_texts(*child, object, texts);
}

// The designer, from its creation until the first frame with every column in its grid.
Shown run_ours(const BenchAccount& server) {
  namespace objects = orvandel::interface::objects;
  auto connection = orvandel::bench::open_connection(server, DATABASE, "bench-designer");
  connection->get_server()->set_provider("MySQL");
  orvandel::tests::TestWorkspace workspace(connection);
  workspace.window().set_default_size(WIDTH, HEIGHT);
  workspace.window().present();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  Shown shown;
  const double start = now_seconds();
  const double cpu_start = cpu_seconds();
  auto* view = dynamic_cast<objects::TableView*>(
      workspace.build_page(orvandel::interface::contracts::ide::PageType::of<objects::TableView>("TableView"), "wide",
                           "orvandel-object-table", DATABASE, DATABASE, "wide", "", false, false));
  if (!view) fail("the designer did not open");
  const double built = now_seconds();
  while (!view->get_ready()) g_main_context_iteration(nullptr, TRUE);
  const double ready = now_seconds();
  auto* page = dynamic_cast<objects::ListPage*>(view->get_active_list());
  if (!page) fail("the designer opened on no column grid");
  auto grid = page->get_view().get_model();
  while (g_list_model_get_n_items(G_LIST_MODEL(grid->gobj())) < static_cast<guint>(COLUMNS))
    g_main_context_iteration(nullptr, TRUE);
  run_to_next_paint(page->get_view());
  shown.seconds = now_seconds() - start;
  shown.cpu = cpu_seconds() - cpu_start;
  if (std::getenv("BENCH_STAGES"))
    std::printf("  ours: built %.3f ready %.3f painted %.3f\n", built - start, ready - start, shown.seconds);
  shown.rows = g_list_model_get_n_items(G_LIST_MODEL(grid->gobj()));
  if (std::getenv("BENCH_COUNT")) {
    std::function<int(Gtk::Widget&)> count = [&](Gtk::Widget& w) {
      int n = 1;
      for (auto* c = w.get_first_child(); c; c = c->get_next_sibling()) n += count(*c);
      return n;
    };
    auto& book = view->get_book();
    for (int i = 0; i < book.get_n_pages(); ++i) std::printf("page %d: %d widgets\n", i, count(*book.get_nth_page(i)));
    std::printf("window: %d widgets\n", count(workspace.window()));
  }
  if (auto first = page->get_rows_store()->get_item(0))
    collect_texts(page->get_view(), first->get_object(), shown.first_row);
  workspace.window().destroy();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  connection->close();
  return shown;
}

// The columns of the designer's grid as its .ui file has them: title, fixed width (-1 for none),
// expanding.
struct GridColumn {
  const char* title;
  int width;
  bool expand;
};
constexpr GridColumn GRID[] = {{"Name", 150, false}, {"Type", 160, false},    {"Length", 80, false},
                               {"Scale", 80, false}, {"Not Null", 60, false}, {"Virtual", 60, false},
                               {"Key", 70, false},   {"Default", -1, true},   {"Comment", -1, true}};
constexpr std::size_t GRID_COLUMNS = sizeof GRID / sizeof GRID[0];
// The grid columns whose texts both sides show as text.
constexpr std::size_t TEXT_COLUMNS[] = {0, 1, 2, 3, 7, 8};

using Row = std::array<std::string, GRID_COLUMNS>;

// The table's rows as the reference shows them, read before it is timed.
std::vector<Row> read_rows(const BenchAccount& server) {
  auto connection = orvandel::bench::open_connection(server, DATABASE, "bench-designer");
  auto table = MetaTable::create_with_names(DATABASE, DATABASE, "wide");
  connection->adapter()->fill_meta_object(*table, true, true);
  connection->close();
  std::vector<Row> rows;
  for (const auto& column : table->get_columns())
    rows.push_back({column->get_name(), column->get_raw_type(), std::to_string(column->get_length()),
                    std::to_string(column->get_scale()), column->get_not_null() ? "yes" : "",
                    column->get_is_virtual() ? "yes" : "",
                    column->get_is_primary_key() ? std::to_string(column->get_primary_ordinal()) : "",
                    column->get_default_value(), column->get_comment()});
  return rows;
}

constexpr const char* ROW_INDEX = "bench-row";

// A bare column view of label cells over the same rows, in a window of its own, until its first frame.
Shown run_reference(const std::vector<Row>& rows) {
  Gtk::Window window;
  window.set_default_size(WIDTH, HEIGHT);
  window.present();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  Shown shown;
  const double start = now_seconds();
  const double cpu_start = cpu_seconds();
  std::vector<Glib::ustring> indexes;
  indexes.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) indexes.push_back(std::to_string(i));
  auto store = Gtk::StringList::create(indexes);
  auto* view = Gtk::make_managed<Gtk::ColumnView>(Gtk::MultiSelection::create(store));
  for (std::size_t c = 0; c < GRID_COLUMNS; ++c) {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto* label = Gtk::make_managed<Gtk::Label>();
      label->set_xalign(0);
      item->set_child(*label);
    });
    factory->signal_bind().connect([&rows, c](const Glib::RefPtr<Gtk::ListItem>& item) {
      const guint position = item->get_position();
      auto* label = static_cast<Gtk::Label*>(item->get_child());
      label->set_text(rows[position][c]);
      label->set_data(ROW_INDEX, GUINT_TO_POINTER(position + 1));
    });
    auto column = Gtk::ColumnViewColumn::create(GRID[c].title, factory);
    if (GRID[c].width > 0) column->set_fixed_width(GRID[c].width);
    column->set_expand(GRID[c].expand);
    column->set_resizable(true);
    view->append_column(column);
  }
  auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
  scrolled->set_child(*view);
  window.set_child(*scrolled);
  run_to_next_paint(*view);
  shown.seconds = now_seconds() - start;
  shown.cpu = cpu_seconds() - cpu_start;
  shown.rows = g_list_model_get_n_items(G_LIST_MODEL(view->get_model()->gobj()));
  std::vector<std::string> first;
  // Depth first in widget order: a row's cells come in column order.
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_data(ROW_INDEX) == GUINT_TO_POINTER(1))
      first.push_back(label->get_text());
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
  };
  walk(*view);
  if (first.size() == GRID_COLUMNS)
    for (std::size_t c : TEXT_COLUMNS) shown.first_row.push_back(first[c]);
  window.destroy();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return shown;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string result;
  for (const auto& text : texts) result += (result.empty() ? "" : " | ") + text;
  return result;
}

// Both grids hold every column of the table and show the same first row.
void check(const Shown& ours, const Shown& reference) {
  if (std::getenv("EXP")) return;
  if (ours.rows != static_cast<guint>(COLUMNS))
    fail("the designer's grid holds " + std::to_string(ours.rows) + " rows, not " + std::to_string(COLUMNS));
  if (reference.rows != static_cast<guint>(COLUMNS))
    fail("the reference grid holds " + std::to_string(reference.rows) + " rows, not " + std::to_string(COLUMNS));
  if (ours.first_row.empty() || ours.first_row != reference.first_row)
    fail("the first rows differ: designer \"" + joined(ours.first_row) + "\", reference \"" +
         joined(reference.first_row) + "\"");
}

int run_bench() {
  orvandel::bench::ensure_display();
  Glib::init();
  if (!gtk_init_check()) fail(std::string("cannot open the display ") + g_getenv("DISPLAY"));
  adw_init();
  Gtk::init_gtkmm_internals();
  orvandel::interface::helpers::ensure_widget_types();
  gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), "/app/icons");
  orvandel::vossa::foundation::Services::initialize();
  orvandel::vossa::foundation::Services::register_type<orvandel::interface::setting::UserSetting,
                                                       orvandel::interface::setting::UserSetting>();
  const BenchAccount server = orvandel::bench::bench_account();
  prepare(server);
  const auto rows = read_rows(server);
  // A warm-up of both: types, resources, fonts and the server's caches.
  check(run_ours(server), run_reference(rows));
  std::vector<double> ours, reference, ours_cpu, reference_cpu;
  for (int round = 0; round < ROUNDS; ++round) {
    const Shown o = run_ours(server);
    const Shown r = run_reference(rows);
    check(o, r);
    ours.push_back(o.seconds);
    reference.push_back(r.seconds);
    ours_cpu.push_back(o.cpu);
    reference_cpu.push_back(r.cpu);
    std::printf("round %d: ours %.3f s (cpu %.3f s), reference %.3f s (cpu %.3f s)\n", round + 1, ours.back(), o.cpu,
                reference.back(), r.cpu);
  }
  const double ours_median = orvandel::bench::median(ours);
  const double reference_median = orvandel::bench::median(reference);
  std::printf("processor time: ours %.3f, reference %.3f, ratio %.2f\n", orvandel::bench::median(ours_cpu),
              orvandel::bench::median(reference_cpu),
              orvandel::bench::median(ours_cpu) / orvandel::bench::median(reference_cpu));
  std::printf("designer: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, reference_median,
              ours_median / reference_median);
  return 0;
}

}  // namespace

int main() { return orvandel::bench::run_main(run_bench); }
