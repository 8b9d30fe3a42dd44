// F5 on a 1,000,000-row SELECT in a new SQL worksheet until the first page of its result is drawn,
// against `mariadb --quick` printing the first 1,000 rows of the same SELECT, in the same run. Also
// the peak resident memory over the idle worksheet while the first page shows, and while the rest of
// the result is counted behind it; and F5 again in the same worksheet, which replaces the rows shown.
//   memory: first page X MB over the idle worksheet (at most 50 MB), whole read Y MB
//   grid: ours X ms, reference Y ms, ratio Z
// Xvfb is started here when DISPLAY is unset.

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <adwaita.h>
#include <gdkmm/frameclock.h>
#include <glibmm/init.h>
#include <glibmm/main.h>
#include <gtkmm/columnview.h>
#include <gtkmm/init.h>
#include <gtkmm/notebook.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "bench/support/rows_1m.hpp"
#include "interface/actions/core/actions_base.hpp"
#include "interface/actions/query_actions.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/setting/server.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace {

using namespace orvandel;
constexpr int ROUNDS = 5;
constexpr double LIMIT_SECONDS = 300;
constexpr int PAGE_ROWS = 1000;

std::string millis(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds * 1000);
  return text;
}

// A cell on screen that shows a row of `model`.
bool shows_row_of(Gtk::Widget& root, const model::data::TableModel& model) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* cell = dynamic_cast<interface::datagrid::GridCell*>(child);
        cell && cell->get_mapped() && cell->get_row() && !cell->get_text().empty() && model.get_n_rows() > 0 &&
        cell->get_row() == model.get_row(0))
      return true;
    if (shows_row_of(*child, model)) return true;
  }
  return false;
}

void iterate_until(const std::function<bool()>& done, const std::string& what) {
  const double start = bench::now_seconds();
  // Wakes the loop, so that the deadline is seen when nothing else happens.
  auto ticker = Glib::signal_timeout().connect([] { return true; }, 20);
  while (!done()) {
    if (bench::now_seconds() - start > LIMIT_SECONDS) bench::fail(what + " within 300 s");
    Glib::MainContext::get_default()->iteration(true);
  }
  ticker.disconnect();
}

void wait_for_paint(Gtk::Window& window) {
  bool painted = false;
  auto clock = window.get_frame_clock();
  auto id = clock->signal_paint().connect([&] { painted = true; });
  window.queue_draw();
  iterate_until([&] { return painted; }, "the window did not paint");
  id.disconnect();
}

struct Worksheet {
  explicit Worksheet(const bench::BenchAccount& account) {
    connection = bench::open_connection(account, bench::rows_1m_database, "bench-grid");
    connection->get_server()->set_provider("MySQL");
    workspace = std::make_unique<tests::TestWorkspace>(connection);
    auto& window = workspace->window();
    window.set_default_size(1200, 800);
    window.present();
    iterate_until([&] { return window.get_mapped(); }, "the window did not show");
  }
  ~Worksheet() {
    workspace->window().destroy();
    workspace.reset();
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
    connection->close();
  }
  // A new query page in front, in place of the last one.
  void open_page() {
    if (view) workspace->close_worksheet(*view);
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
    view = dynamic_cast<interface::objects::QueryView*>(workspace->build_page(
        interface::contracts::ide::PageType::of<interface::objects::QueryView>("QueryView"), "Query",
        "orvandel-object-query", bench::rows_1m_database, bench::rows_1m_database, "", "", false, false));
    if (!view) bench::fail("the worksheet was not built");
    // F5 runs the query through the page's own commands, as in the application's window.
    interface::actions::core::ActionsBase::attach(*view, std::make_shared<interface::actions::QueryActions>(view));
    wait_for_paint(workspace->window());
  }
  std::string messages() { return view->get_view_message().editor.get_buffer()->get_text().raw(); }

  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> connection;
  std::unique_ptr<tests::TestWorkspace> workspace;
  interface::objects::QueryView* view = nullptr;
};

struct Round {
  // Until the grid holds the result's first rows, for BENCH_STAGES.
  double model_shown = 0;
  double first_page = 0;
  long long first_peak = 0;
  long long whole_peak = 0;
};

// F5 until the first page is on screen, then until the run has counted the rest.
Round run_ours(Worksheet& sheet, const std::string& query) {
  auto& window = sheet.workspace->window();
  sheet.view->set_sql(query);
  auto* before = sheet.view->get_datagrid();
  const auto old_model = before ? before->get_model_active() : Glib::RefPtr<model::data::TableModel>();
  bool done = false;
  auto executed = sheet.view->signal_command_executed().connect([&](const std::string&) { done = true; });
  const auto messages_before = sheet.messages().size();
  while (Glib::MainContext::get_default()->iteration(false)) {
  }
  malloc_trim(0);
  const long long baseline = bench::resident_bytes();
  bench::reset_peak_resident();

  Round round;
  const double start = bench::now_seconds();
  if (!tests::press_shortcut(GTK_WIDGET(sheet.view->gobj()), "F5")) bench::fail("F5 did not run the query");
  interface::datagrid::DataGridView* grid = nullptr;
  iterate_until(
      [&] {
        if (sheet.messages().find("Failed ", messages_before) != std::string::npos)
          bench::fail("the query failed: " + sheet.messages().substr(messages_before));
        grid = sheet.view->get_datagrid();
        auto model = grid ? grid->get_model_active() : Glib::RefPtr<model::data::TableModel>();
        if (model && model != old_model && round.model_shown == 0) round.model_shown = bench::now_seconds() - start;
        return model && model != old_model && shows_row_of(grid->get_grid(), *model);
      },
      "the first page was not drawn");
  wait_for_paint(window);
  round.first_page = bench::now_seconds() - start;
  if (std::getenv("BENCH_STAGES"))
    std::cout << "  rows in the grid " << millis(round.model_shown) << " ms, drawn " << millis(round.first_page)
              << " ms" << std::endl;
  round.first_peak = bench::peak_resident_bytes() - baseline;
  if (grid->get_model_active()->get_n_rows() != PAGE_ROWS)
    bench::fail("the first page holds " + std::to_string(grid->get_model_active()->get_n_rows()) + " rows");

  iterate_until([&] { return done; }, "the query did not end");
  executed.disconnect();
  round.whole_peak = bench::peak_resident_bytes() - baseline;
  const std::string counted = "rows returned: " + std::to_string(bench::rows_1m_count);
  if (sheet.messages().find(counted, messages_before) == std::string::npos)
    bench::fail("the run did not count every row: " + sheet.messages().substr(messages_before));
  return round;
}

// `mariadb --quick` until it has printed its header and the first 1,000 rows; then it is stopped.
double run_reference(const bench::BenchAccount& account, const std::string& query) {
  auto command = bench::reference_command(account, "mariadb");
  for (const char* argument : {"--quick", "--batch", "-e"}) command.emplace_back(argument);
  command.push_back(query);
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) bench::fail("no pipe for the reference client");
  bench::SpawnOptions options;
  options.stdout_fd = pipe_ends[1];
  // The password reaches the child through its environment only.
  setenv("MYSQL_PWD", account.password.c_str(), 1);
  const double start = bench::now_seconds();
  const pid_t child = bench::spawn(command, options);
  unsetenv("MYSQL_PWD");
  close(pipe_ends[1]);
  int lines = 0;
  char buffer[65536];
  while (lines < PAGE_ROWS + 1) {
    const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i)
      if (buffer[i] == '\n') ++lines;
  }
  const double elapsed = bench::now_seconds() - start;
  close(pipe_ends[0]);
  bench::stop(child);
  if (lines < PAGE_ROWS + 1) bench::fail("the reference client printed " + std::to_string(lines) + " lines");
  return elapsed;
}

int run_bench() {
  bench::ensure_display();
  Glib::init();
  if (!gtk_init_check()) bench::fail(std::string("cannot open the display ") + g_getenv("DISPLAY"));
  adw_init();
  Gtk::init_gtkmm_internals();
  interface::helpers::ensure_widget_types();
  vossa::foundation::Services::initialize();
  vossa::foundation::Services::register_type<interface::setting::UserSetting, interface::setting::UserSetting>();

  const auto account = bench::bench_account();
  const std::string query =
      std::string("SELECT * FROM `") + bench::rows_1m_database + "`.`" + bench::rows_1m_table + "`";
  {
    auto provider = bench::open_provider(account);
    bench::ensure_rows_1m(*provider);
  }
  Worksheet sheet(account);
  // Warms both sides (types, fonts, the server's buffer pool); not counted.
  sheet.open_page();
  run_ours(sheet, query);
  run_reference(account, query);

  // Each round: F5 in a new worksheet, then F5 again in the same one, whose grid then first lets go
  // of the rows it shows.
  std::vector<double> ours, again, theirs;
  std::vector<double> first_peaks, whole_peaks;
  for (int round = 0; round < ROUNDS; ++round) {
    sheet.open_page();
    const Round ran = run_ours(sheet, query);
    ours.push_back(ran.first_page);
    first_peaks.push_back(static_cast<double>(ran.first_peak));
    whole_peaks.push_back(static_cast<double>(ran.whole_peak));
    again.push_back(run_ours(sheet, query).first_page);
    theirs.push_back(run_reference(account, query));
    std::cout << "round " << round + 1 << ": ours " << millis(ours.back()) << " ms (peak "
              << bench::megabytes(ran.first_peak) << " at the first page, " << bench::megabytes(ran.whole_peak)
              << " over the whole read), again in the same worksheet " << millis(again.back()) << " ms, reference "
              << millis(theirs.back()) << " ms" << std::endl;
  }
  std::cout << "again in the same worksheet: " << millis(bench::median(again)) << " ms" << std::endl;
  std::cout << "memory: first page " << bench::megabytes(static_cast<long long>(bench::median(first_peaks)))
            << " over the idle worksheet (at most 50 MB), whole read "
            << bench::megabytes(static_cast<long long>(bench::median(whole_peaks))) << std::endl;
  const double ours_median = bench::median(ours), theirs_median = bench::median(theirs);
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.2f", ours_median / theirs_median);
  std::cout << "grid: ours " << millis(ours_median) << " ms, reference " << millis(theirs_median) << " ms, ratio "
            << ratio << " (at most 2.0)" << std::endl;
  return 0;
}

}  // namespace

int main() { return orvandel::bench::run_main(run_bench); }
