// Expands a database of 5,000 tables in the object tree of a workspace until its table nodes
// exist, against `mariadb -e "SHOW FULL TABLES FROM ..."` in the same run. Beside the figures it
// prints the longest stall of the main loop while the tree loads: the tree reads on the
// connection's worker, so the window keeps drawing. Xvfb is started here when DISPLAY is unset.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <adwaita.h>
#include <gtk/gtk.h>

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
constexpr const char* DATABASE = "orvandel_bench_tree_5k";
constexpr int TABLES = 5000;
constexpr int ROUNDS = 5;
constexpr double LOAD_LIMIT = 300;

void prepare(const BenchAccount& server) {
  auto connection = orvandel::bench::open_connection(server, "", "bench-tree");
  auto count = connection->execute_as_scalar(
      std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '") + DATABASE + "'");
  if (count && count->to_string() == std::to_string(TABLES)) return;
  std::printf("creating %d tables in %s\n", TABLES, DATABASE);
  connection->execute_no_query(std::string("DROP DATABASE IF EXISTS `") + DATABASE + "`");
  connection->execute_no_query(std::string("CREATE DATABASE `") + DATABASE + "`");
  for (int i = 0; i < TABLES; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%04d", i);
    connection->execute_no_query(std::string("CREATE TABLE `") + DATABASE + "`.`" + name +
                                 "` (id INT PRIMARY KEY, code VARCHAR(40), created DATETIME)");
  }
  connection->close();
}

// Seconds until the "Tables" node of the profile's database shows every table, and the longest
// gap between two ticks of a 5 ms timer meanwhile.
double run_ours(const BenchAccount& server, double& stall) {
  auto connection = orvandel::bench::open_connection(server, DATABASE, "bench-tree");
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
    auto database = pane->tree_list_locate(nullptr, DATABASE, false);
    auto tables = database ? pane->tree_list_locate(database, "Tables", false) : nullptr;
    return tables && tables->get_expanded() && tables->get_child_row(TABLES - 1) != nullptr;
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
      orvandel::bench::fail("the tree did not show the " + std::to_string(TABLES) + " tables within " +
                            std::to_string(int(LOAD_LIMIT)) + " s");
    g_main_context_iteration(nullptr, TRUE);
  }
  const double elapsed = orvandel::bench::now_seconds() - start;
  ticker.disconnect();
  window.destroy();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  connection->close();
  return elapsed;
}

int run_bench() {
  orvandel::bench::ensure_display();
  Glib::init();
  if (!gtk_init_check()) orvandel::bench::fail(std::string("cannot open the display ") + g_getenv("DISPLAY"));
  adw_init();
  const BenchAccount server = orvandel::bench::bench_account();
  prepare(server);
  std::vector<double> ours, reference, stalls;
  for (int round = 0; round < ROUNDS; ++round) {
    double stall = 0;
    ours.push_back(run_ours(server, stall));
    stalls.push_back(stall);
    reference.push_back(
        orvandel::bench::run_reference_client(server, {"-e", std::string("SHOW FULL TABLES FROM `") + DATABASE + "`"}));
    std::printf("round %d: ours %.3f s (longest stall %.1f ms), reference %.3f s\n", round + 1, ours.back(),
                stall * 1000, reference.back());
  }
  const double ours_median = orvandel::bench::median(ours);
  const double reference_median = orvandel::bench::median(reference);
  std::printf("longest main-loop stall while loading: %.1f ms (median of rounds)\n",
              orvandel::bench::median(stalls) * 1000);
  std::printf("tree: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, reference_median,
              ours_median / reference_median);
  return 0;
}

}  // namespace

int main() { return orvandel::bench::run_main(run_bench); }
