// Expands a database of 5,000 tables, then one of 20,000, in the object tree of a workspace until
// its table nodes exist, against `mariadb -e "SHOW FULL TABLES FROM ..."` in the same run. Beside
// the figures it prints the longest stall of the main loop while the tree loads: the tree reads on
// the connection's worker and fills a large node in slices, so the window keeps drawing. Xvfb is
// started here when DISPLAY is unset.
//   tree-20k: ours <s>, reference <s>, ratio <r>, stall <ms> ms
//   tree: ours <s>, reference <s>, ratio <r>   (5,000 tables)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <adwaita.h>
#include <gtk/gtk.h>

#include <gdkmm/frameclock.h>
#include <glibmm/init.h>
#include <glibmm/main.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/repository/repository_pane.hpp"
#include "marnel/meta/meta_object.hpp"
#include "marnel/setting/server.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace {

using orvandel::bench::BenchAccount;
constexpr double LOAD_LIMIT = 300;
// Tables are made on this many sessions at once: 20,000 one after another take minutes.
constexpr int MAKERS = 4;

struct Size {
  const char* database;
  int tables;
  int rounds;
};
constexpr Size SMALL{"orvandel_bench_tree_5k", 5000, 5};
constexpr Size LARGE{"orvandel_bench_tree_20k", 20000, 3};

void prepare(const BenchAccount& server, const Size& size) {
  const std::string database = size.database;
  {
    auto connection = orvandel::bench::open_connection(server, "", "bench-tree");
    auto count = connection->execute_as_scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                                               database + "'");
    if (count && count->to_string() == std::to_string(size.tables)) return;
    std::printf("creating %d tables in %s\n", size.tables, size.database);
    std::fflush(stdout);
    connection->execute_no_query("DROP DATABASE IF EXISTS `" + database + "`");
    connection->execute_no_query("CREATE DATABASE `" + database + "`");
    connection->close();
  }
  std::atomic<int> next{0};
  std::vector<std::thread> makers;
  std::vector<std::string> failures(MAKERS);
  for (int m = 0; m < MAKERS; ++m)
    makers.emplace_back([&, m] {
      try {
        auto connection = orvandel::bench::open_connection(server, "", "bench-tree");
        for (int i; (i = next++) < size.tables;) {
          char name[16];
          std::snprintf(name, sizeof name, size.tables > 10000 ? "t%05d" : "t%04d", i);
          connection->execute_no_query("CREATE TABLE `" + database + "`.`" + name +
                                       "` (id INT PRIMARY KEY, code VARCHAR(40), created DATETIME)");
        }
        connection->close();
      } catch (const std::exception& e) {
        failures[m] = e.what();
        next = size.tables;
      }
    });
  for (auto& maker : makers) maker.join();
  for (const auto& failure : failures)
    if (!failure.empty()) orvandel::bench::fail("creating the tables failed: " + failure);
}

// Seconds until the "Tables" node of the profile's database shows every table, and the longest
// gap between two ticks of a 5 ms timer until the window has drawn it.
double run_ours(const BenchAccount& server, const Size& size, double& stall) {
  auto connection = orvandel::bench::open_connection(server, size.database, "bench-tree");
  connection->get_server()->set_provider("MySQL");
  Gtk::Window window;
  window.set_default_size(400, 700);
  auto* pane = Gtk::make_managed<orvandel::interface::repository::RepositoryPane>();
  window.set_child(*pane);
  window.present();
  orvandel::tests::TestWorkspace workspace(connection);

  stall = 0;
  double last_tick = orvandel::bench::now_seconds();
  auto ticker = Glib::signal_timeout().connect(
      [&] {
        double now = orvandel::bench::now_seconds();
        stall = std::max(stall, now - last_tick);
        last_tick = now;
        return true;
      },
      5);
  auto tables_shown = [&] {
    auto database = pane->tree_list_locate(nullptr, size.database, false);
    auto tables = database ? pane->tree_list_locate(database, "Tables", false) : nullptr;
    return tables && tables->get_expanded() && tables->get_child_row(size.tables - 1) != nullptr;
  };
  const double start = orvandel::bench::now_seconds();
  last_tick = start;
  pane->initialize_async(workspace, connection, [](const auto& result) {
    try {
      result->get();
    } catch (const std::exception& e) {
      orvandel::bench::fail(std::string("the tree could not load: ") + e.what());
    }
  });
  // The 5 ms ticker wakes the loop, so the deadline is seen even when nothing else happens.
  while (!tables_shown()) {
    if (orvandel::bench::now_seconds() - start > LOAD_LIMIT)
      orvandel::bench::fail("the tree did not show the " + std::to_string(size.tables) + " tables within " +
                            std::to_string(int(LOAD_LIMIT)) + " s");
    g_main_context_iteration(nullptr, TRUE);
  }
  const double elapsed = orvandel::bench::now_seconds() - start;
  // The stall goes on being measured until the window has drawn the complete node: the frame that
  // lays out the rows made last may be the longest, and the next tick measures the work before it.
  bool painted = false;
  auto paint = window.get_frame_clock()->signal_paint().connect([&] { painted = true; });
  while (!painted) g_main_context_iteration(nullptr, TRUE);
  paint.disconnect();
  const double completed = orvandel::bench::now_seconds();
  while (last_tick < completed) g_main_context_iteration(nullptr, TRUE);
  ticker.disconnect();
  window.destroy();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  connection->close();
  return elapsed;
}

struct Figures {
  double ours;
  double reference;
  // The longest of the rounds' longest stalls, in seconds.
  double stall;
};

Figures measure(const BenchAccount& server, const Size& size) {
  prepare(server, size);
  std::vector<double> ours, reference, stalls;
  for (int round = 0; round < size.rounds; ++round) {
    double stall = 0;
    ours.push_back(run_ours(server, size, stall));
    stalls.push_back(stall);
    reference.push_back(orvandel::bench::run_reference_client(
        server, {"-e", std::string("SHOW FULL TABLES FROM `") + size.database + "`"}));
    std::printf("%d tables, round %d: ours %.3f s (longest stall %.1f ms), reference %.3f s\n", size.tables, round + 1,
                ours.back(), stall * 1000, reference.back());
    std::fflush(stdout);
  }
  std::printf("%d tables: longest main-loop stall while loading %.1f ms (median of rounds %.1f ms)\n", size.tables,
              *std::max_element(stalls.begin(), stalls.end()) * 1000, orvandel::bench::median(stalls) * 1000);
  return {orvandel::bench::median(ours), orvandel::bench::median(reference),
          *std::max_element(stalls.begin(), stalls.end())};
}

int run_bench() {
  orvandel::bench::ensure_display();
  Glib::init();
  if (!gtk_init_check()) orvandel::bench::fail(std::string("cannot open the display ") + g_getenv("DISPLAY"));
  adw_init();
  const BenchAccount server = orvandel::bench::bench_account();
  const Figures small = measure(server, SMALL);
  const Figures large = measure(server, LARGE);
  std::printf("tree-20k: ours %.3f, reference %.3f, ratio %.2f, stall %.1f ms\n", large.ours, large.reference,
              large.ours / large.reference, large.stall * 1000);
  std::printf("tree: ours %.3f, reference %.3f, ratio %.2f\n", small.ours, small.reference,
              small.ours / small.reference);
  return 0;
}

}  // namespace

int main() { return orvandel::bench::run_main(run_bench); }
