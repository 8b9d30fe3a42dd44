// Opens the table designer on a table of 1,000 columns with 64 indexes and 50 foreign keys until the
// first frame that shows it loaded, against reading the same table's catalogue rows into the meta
// model alone (the adapter's fill, which the designer does too), in the same run. Runs on an X
// display of its own (Xvfb on a free display number), stopped on every way out.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <adwaita.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glibmm/init.h>
#include <gtkmm/window.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/setting/server.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace {

using orvandel::bench::BenchAccount;
constexpr const char* DATABASE = "orvandel_bench_designer";
constexpr int COLUMNS = 1000;
constexpr int INDEXES = 64;  // the primary key among them
constexpr int FOREIGN_KEYS = 50;
constexpr int ROUNDS = 5;

// ---- the display ---------------------------------------------------------------------------------

pid_t xvfb_pid = 0;

void stop_display() {
  if (xvfb_pid > 0) {
    kill(xvfb_pid, SIGTERM);
    waitpid(xvfb_pid, nullptr, 0);
    xvfb_pid = 0;
  }
}

void stop_on_signal(int signal) {
  stop_display();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Starts Xvfb on the first free display from :300 and points DISPLAY at it.
bool start_display() {
  int number = 300;
  while (number < 400 &&
         (exists("/tmp/.X" + std::to_string(number) + "-lock") || exists("/tmp/.X11-unix/X" + std::to_string(number))))
    ++number;
  const std::string display = ":" + std::to_string(number);
  std::atexit(stop_display);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGABRT, SIGSEGV}) std::signal(signal, stop_on_signal);
  xvfb_pid = fork();
  if (xvfb_pid == 0) {
    execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  if (xvfb_pid < 0) return false;
  for (int i = 0; i < 200 && !exists("/tmp/.X11-unix/X" + std::to_string(number)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  setenv("DISPLAY", display.c_str(), 1);
  return exists("/tmp/.X11-unix/X" + std::to_string(number));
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

using orvandel::bench::now_seconds;

// The designer, from its creation until the first frame after it has loaded the table.
double run_ours(const BenchAccount& server) {
  auto connection = orvandel::bench::open_connection(server, DATABASE, "bench-designer");
  connection->get_server()->set_provider("MySQL");
  orvandel::tests::TestWorkspace workspace(connection);
  workspace.window().set_default_size(1200, 800);
  workspace.window().present();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  const double start = now_seconds();
  auto* view = dynamic_cast<orvandel::interface::objects::TableView*>(workspace.build_page(
      orvandel::interface::contracts::ide::PageType::of<orvandel::interface::objects::TableView>("TableView"), "wide",
      "orvandel-object-table", DATABASE, DATABASE, "wide", "", false, false));
  const double built = now_seconds();
  while (!view->get_ready()) g_main_context_iteration(nullptr, TRUE);
  const double ready = now_seconds();
  bool painted = false;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(workspace.window().gobj()));
  const gulong handler =
      g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
  gtk_widget_queue_draw(GTK_WIDGET(view->gobj()));
  while (!painted) g_main_context_iteration(nullptr, TRUE);
  const double elapsed = now_seconds() - start;
  if (std::getenv("BENCH_STAGES"))
    std::printf("  built %.3f ready %.3f painted %.3f\n", built - start, ready - start, elapsed);
  g_signal_handler_disconnect(clock, handler);
  if (view->get_origin() &&
      std::dynamic_pointer_cast<orvandel::model::meta::MetaTable>(view->get_origin())->get_columns().size() !=
          static_cast<std::size_t>(COLUMNS))
    std::fprintf(stderr, "the designer did not load the whole table\n");
  workspace.window().destroy();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  connection->close();
  return elapsed;
}

// The catalogue rows of the same table read into a meta table.
double run_reference(const BenchAccount& server) {
  auto connection = orvandel::bench::open_connection(server, DATABASE, "bench-designer");
  auto table = orvandel::model::meta::MetaTable::create_with_names(DATABASE, DATABASE, "wide");
  const double start = now_seconds();
  connection->adapter()->fill_meta_object(*table, true, true);
  const double elapsed = now_seconds() - start;
  connection->close();
  return elapsed;
}

}  // namespace

int main() {
  setenv("GSK_RENDERER", "cairo", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  if (!start_display()) {
    std::fprintf(stderr, "bench designer could not start Xvfb\n");
    return 1;
  }
  Glib::init();
  if (!gtk_init_check()) {
    std::fprintf(stderr, "bench designer could not open its display\n");
    return 1;
  }
  adw_init();
  gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), "/app/icons");
  orvandel::vossa::foundation::Services::initialize();
  orvandel::vossa::foundation::Services::register_type<orvandel::interface::setting::UserSetting,
                                                       orvandel::interface::setting::UserSetting>();
  const BenchAccount server = orvandel::bench::bench_account();
  prepare(server);
  run_ours(server);  // warm-up of both: types, resources and the server's caches
  run_reference(server);
  std::vector<double> ours, reference;
  for (int round = 0; round < ROUNDS; ++round) {
    ours.push_back(run_ours(server));
    reference.push_back(run_reference(server));
    std::printf("round %d: ours %.3f s, reference %.3f s\n", round + 1, ours.back(), reference.back());
  }
  const double ours_median = orvandel::bench::median(ours);
  const double reference_median = orvandel::bench::median(reference);
  std::printf("designer: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, reference_median,
              ours_median / reference_median);
  stop_display();
  return 0;
}
