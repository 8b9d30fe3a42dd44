// A day's use in one process: a workspace window opens and closes 200 pages of each kind through
// the commands of its tree and toolbar (a worksheet that runs a SELECT and shows its rows, a
// table's data, a table's designer, a model with a few entities), then runs 10,000 statements in
// one worksheet and pages through a 1,000,000-row result in its grid (an operation per 1,000 rows). After each hundred
// operations it lets the main loop go idle, hands freed memory back and prints the resident
// memory and the pages alive. The growth is the highest resident memory after the first hundred
// less the figure after it; every page destroyed once closed. Last line:
//   soak: growth X MB, limit 20 MB, pages alive N (at start M)
// Xvfb is started here when DISPLAY is unset.

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <adwaita.h>
#include <libpanel.h>

#include <glibmm/init.h>
#include <glibmm/main.h>
#include <gtkmm/init.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/actions/core/workspace_actions.hpp"
#include "interface/actions/repository_actions.hpp"
#include "interface/actions/tool_actions.hpp"
#include "interface/app/features.hpp"
#include "interface/app/o_application.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

// Last: interface/model hides the data-model namespace.
#include "interface/model/model_view.hpp"

namespace {

using namespace orvandel;
using interface::objects::Worksheet;

constexpr const char* DATABASE = "orvandel_bench_soak";
constexpr long long BIG_ROWS = 1000000;
int pages_of_each_kind = 200;
// Page kinds by their first letters: q(uery), d(ata), t(able designer), m(odel).
std::string kinds = "qdtm";
int statements = 10000;
constexpr int STATEMENTS_PER_RUN = 100;
constexpr int PAGE_ROWS = 1000;
constexpr int PAGE_ROWS_PAGED = 10000;
constexpr double LIMIT_MB = 20;
constexpr double STEP_LIMIT_SECONDS = 120;

void prepare(const bench::BenchAccount& account) {
  auto connection = bench::open_connection(account, "", "bench-soak");
  auto tables = connection->execute_as_scalar(
      std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '") + DATABASE + "'");
  auto big = tables && tables->to_string() == "4"
                 ? connection->execute_as_scalar(std::string("SELECT COUNT(*) FROM `") + DATABASE + "`.`big`")
                 : nullptr;
  if (big && big->to_string() == std::to_string(BIG_ROWS)) {
    connection->close();
    return;
  }
  std::cout << "creating " << DATABASE << ": big (" << BIG_ROWS << " rows), customers, orders, notes" << std::endl;
  const std::string db = std::string("`") + DATABASE + "`";
  connection->execute_no_query("DROP DATABASE IF EXISTS " + db);
  connection->execute_no_query("CREATE DATABASE " + db);
  connection->execute_no_query("CREATE TABLE " + db +
                               ".`big` (`id` INT NOT NULL PRIMARY KEY, `name` VARCHAR(32) NOT NULL, "
                               "`amount` DECIMAL(12,2) NOT NULL, `created` DATETIME NOT NULL) ENGINE=InnoDB");
  connection->execute_no_query("INSERT INTO " + db +
                               ".`big` SELECT seq, CONCAT('name ', seq), seq / 100, "
                               "'2020-01-01' + INTERVAL (seq % 100000) MINUTE FROM " +
                               db + ".seq_1_to_1000000");
  connection->execute_no_query("CREATE TABLE " + db +
                               ".`customers` (`id` INT NOT NULL PRIMARY KEY, `name` VARCHAR(40) NOT NULL, "
                               "`city` VARCHAR(40) NULL, KEY `ix_city` (`city`)) ENGINE=InnoDB");
  connection->execute_no_query("INSERT INTO " + db +
                               ".`customers` SELECT seq, CONCAT('customer ', seq), CONCAT('city ', seq % 17) "
                               "FROM " +
                               db + ".seq_1_to_300");
  connection->execute_no_query("CREATE TABLE " + db +
                               ".`orders` (`id` INT NOT NULL PRIMARY KEY, `customer_id` INT NOT NULL, "
                               "`total` DECIMAL(10,2) NOT NULL, CONSTRAINT `fk_customer` FOREIGN KEY (`customer_id`) "
                               "REFERENCES " +
                               db + ".`customers` (`id`)) ENGINE=InnoDB");
  connection->execute_no_query("INSERT INTO " + db + ".`orders` SELECT seq, 1 + seq % 300, seq * 1.25 FROM " + db +
                               ".seq_1_to_2000");
  connection->execute_no_query("CREATE TABLE " + db +
                               ".`notes` (`id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `body` TEXT) ENGINE=InnoDB");
  connection->close();
}

void settle() {
  while (Glib::MainContext::get_default()->iteration(false)) {
  }
}

// Runs the main loop until it has had nothing to do for a quiet spell (at most `limit` seconds):
// a worker's answer still on its way, idle sources and frames queued behind others on a busy
// machine all come in meanwhile.
void settle_quietly(double quiet = 0.25, double limit = 10) {
  auto context = Glib::MainContext::get_default();
  const double start = bench::now_seconds();
  double last = start;
  while (bench::now_seconds() - last < quiet && bench::now_seconds() - start < limit) {
    if (context->pending()) {
      context->iteration(false);
      last = bench::now_seconds();
    } else {
      g_usleep(2000);
    }
  }
}

void iterate_until(const std::function<bool()>& done, const std::string& what) {
  const double start = bench::now_seconds();
  // Wakes the loop, so that the deadline is seen when nothing else happens.
  auto ticker = Glib::signal_timeout().connect([] { return true; }, 20);
  while (!done()) {
    if (bench::now_seconds() - start > STEP_LIMIT_SECONDS) bench::fail(what + " within 120 s");
    Glib::MainContext::get_default()->iteration(true);
  }
  ticker.disconnect();
}

class Soak {
public:
  explicit Soak(const bench::BenchAccount& account) : m_folder(bench::make_bench_folder("soak")) {
    m_connection = bench::open_connection(account, DATABASE, "bench-soak");
    m_connection->get_server()->set_provider("MySQL");
    m_window.set_default_size(1400, 900);
    m_workspace = Gtk::make_managed<interface::workspace::Workspace>();
    m_workspace->set_folder(m_folder);
    m_window.set_child(*m_workspace);
    m_window.present();
    bool bound = false;
    m_workspace->build_repository_async(m_connection, [&](const auto& result) {
      m_workspace->build_repository_finish(result);
      bound = true;
    });
    iterate_until([&] { return bound && m_window.get_mapped(); }, "the workspace did not open");
    auto source = [this]() -> interface::contracts::ide::IWorkspace* { return m_workspace; };
    m_repository.set_workspace_source(source);
    m_workspace_actions.set_workspace_source([this] { return m_workspace; });
    m_tools.set_workspace_source(source);
    // The table the tree's commands act on.
    auto& pane = m_workspace->get_repository_pane();
    iterate_until([&] { return !pane.is_loading(); }, "the object tree did not load");
    auto database = pane.tree_list_locate(nullptr, DATABASE, false);
    iterate_until([&] { return !pane.is_loading(); }, "the database node did not load");
    m_tables = database ? pane.tree_list_locate(database, "Tables", false) : nullptr;
    iterate_until([&] { return !pane.is_loading(); }, "the tables did not load");
    select("customers");
    settle();
  }
  ~Soak() {
    m_window.destroy();
    settle();
    m_connection->close();
  }

  void select(const std::string& table) {
    auto& pane = m_workspace->get_repository_pane();
    // A click selects the one row.
    pane.get_selection()->unselect_all();
    if (!m_tables || !pane.tree_list_locate(m_tables, table, true)) bench::fail("the tree shows no table " + table);
  }

  // The page in front after `command` ran, of class T.
  template <class T> T& open(const std::function<void()>& command, const std::string& what) {
    const auto before = m_workspace->get_worksheets().size();
    command();
    auto* page = dynamic_cast<T*>(m_workspace->get_worksheet());
    if (m_workspace->get_worksheets().size() != before + 1 || !page) bench::fail(what + " opened no page");
    return *page;
  }

  // Runs what the worksheet's editor holds as F5 does; fails the bench when a statement failed.
  void run(interface::objects::QueryView& page, const std::string& sql) {
    if (!sql.empty()) page.set_sql(sql);
    bool done = false;
    auto executed = page.signal_command_executed().connect([&](const std::string&) { done = true; });
    auto& messages = page.get_view_message().editor;
    const auto before = messages.get_buffer()->end().get_offset();
    if (!gtk_widget_activate_action(GTK_WIDGET(page.gobj()), "query.execute", nullptr))
      bench::fail("the worksheet has no query.execute");
    iterate_until(
        [&] {
          if (done && !page.is_running()) return true;
          auto text = messages.get_buffer()->get_text(messages.get_buffer()->get_iter_at_offset(before),
                                                      messages.get_buffer()->end());
          if (text.find("Failed ") != Glib::ustring::npos || text.find("error found") != Glib::ustring::npos)
            bench::fail("the run failed: " + text.raw());
          return false;
        },
        "the run did not end");
    executed.disconnect();
  }

  void close(Worksheet& page) {
    watch_widgets(GTK_WIDGET(page.gobj()));
    m_workspace->close_worksheet(page);
    settle();
  }

  // Widgets of closed pages not yet finalized, by type name.
  static std::map<std::string, int>& survivors() {
    static std::map<std::string, int> names;
    return names;
  }
  static void watch_widgets(GtkWidget* widget) {
    auto* name = new std::string(G_OBJECT_TYPE_NAME(widget));
    ++survivors()[*name];
    // Data of an object is let go when it is finalized, not merely disposed.
    g_object_set_data_full(
        G_OBJECT(widget), "soak-watch", name, +[](gpointer data) {
          auto* name = static_cast<std::string*>(data);
          if (--survivors()[*name] == 0) survivors().erase(*name);
          delete name;
        });
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      watch_widgets(child);
  }

  // One page of a kind opened through the tree or the toolbar, used, and closed.
  void worksheet_with_results() {
    select("orders");
    auto& page = open<interface::objects::QueryView>([this] { m_repository.get_group()->activate_action("query"); },
                                                     "Query on the table");
    run(page, "");
    auto* grid = page.get_datagrid();
    if (!grid || !grid->get_model_active() || grid->get_model_active()->get_n_rows() != PAGE_ROWS)
      bench::fail("the worksheet did not show the first 1000 orders");
    close(page);
  }
  void table_data() {
    select("customers");
    auto& page = open<interface::objects::ContentView>([this] { m_repository.get_group()->activate_action("open"); },
                                                       "Open table");
    iterate_until(
        [&] {
          return page.get_initialized() && page.get_model() && page.get_model()->get_n_rows() == 300 &&
                 !page.get_counting() && page.get_rows() == 300;
        },
        "the table's 300 rows did not show");
    close(page);
  }
  void designer() {
    select("orders");
    auto& page = open<interface::objects::TableView>([this] { m_repository.get_group()->activate_action("edit"); },
                                                     "Design table");
    iterate_until([&] { return page.get_ready(); }, "the designer did not load");
    close(page);
  }
  void model() {
    select("customers");
    auto& page =
        open<interface::model::ModelView>([this] { m_tools.get_group()->activate_action("diagram"); }, "New model");
    for (int i = 0; i < 4; ++i)
      page.get_diagram().create_node(interface::model::NodeKind::TABLE, 60 + 220 * i, 80 + 40 * i);
    settle();
    // Closed without saving, as "Discard" in the question does.
    panel_widget_set_modified(page.panel_gobj(), FALSE);
    close(page);
  }

  interface::objects::QueryView& new_worksheet() {
    return open<interface::objects::QueryView>([this] { m_workspace_actions.get_group()->activate_action("query"); },
                                               "New query");
  }

  interface::workspace::Workspace& workspace() {
    return *m_workspace;
  }

private:
  std::string m_folder;
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_connection;
  Gtk::Window m_window;
  interface::workspace::Workspace* m_workspace = nullptr;
  Glib::RefPtr<Gtk::TreeListRow> m_tables;
  interface::actions::RepositoryActions m_repository;
  interface::actions::core::WorkspaceActions m_workspace_actions;
  interface::actions::ToolActions m_tools;
};

struct Meter {
  long long first = -1;
  long long highest = 0;
  long long operations = 0;
  int baseline_pages = 0;
  double start = bench::now_seconds();

  // Counts `count` operations; each hundred passed prints a line, `open_pages` being the pages
  // the workspace still holds.
  void step(const std::string& phase, int count = 1, int open_pages = 0) {
    const long long before = operations;
    operations += count;
    if (operations / 100 != before / 100) measure(phase, open_pages);
  }
  void measure(const std::string& phase, int open_pages) {
    // A closed page lives until the main loop has run what still holds it; on a busy machine that
    // comes late, so the loop settles before the pages are counted.
    const double waited = bench::now_seconds();
    do settle_quietly();
    while (Worksheet::live_count() - baseline_pages > open_pages &&
           bench::now_seconds() - waited < STEP_LIMIT_SECONDS / 4);
    malloc_trim(0);
    const long long resident = bench::resident_bytes();
    if (first < 0) first = resident;
    highest = std::max(highest, resident);
    const int alive = Worksheet::live_count() - baseline_pages;
    char line[200];
    std::snprintf(line, sizeof line, "%6lld operations  %-22s resident %s  growth %s  pages alive %d  %.0f s",
                  operations, phase.c_str(), bench::megabytes(resident).c_str(),
                  bench::megabytes(resident - first).c_str(), alive, bench::now_seconds() - start);
    std::cout << line << std::endl;
    if (std::getenv("SOAK_WIDGETS")) {
      std::vector<std::pair<int, std::string>> top;
      for (const auto& [name, count] : Soak::survivors()) top.emplace_back(count, name);
      std::sort(top.rbegin(), top.rend());
      for (std::size_t i = 0; i < top.size() && i < 12; ++i)
        std::cout << "    " << top[i].first << " " << top[i].second << std::endl;
    }
    if (alive > open_pages)
      bench::fail("after " + std::to_string(operations) + " operations " + std::to_string(alive - open_pages) +
                  " closed pages are still alive");
  }
};

int run_bench(int argc, char** argv) {
  // For a look at one kind of page: bench_soak [PAGES_OF_EACH_KIND [KINDS [STATEMENTS [SKIP_PAGING]]]]
  if (argc > 1) pages_of_each_kind = std::atoi(argv[1]);
  if (argc > 2) kinds = argv[2];
  if (argc > 3) statements = std::atoi(argv[3]);
  const bool paging = argc <= 4;
  bench::ensure_display();
  Glib::init();
  if (!gtk_init_check()) bench::fail(std::string("cannot open the display ") + g_getenv("DISPLAY"));
  adw_init();
  panel_init();
  Gtk::init_gtkmm_internals();
  interface::helpers::ensure_widget_types();
  interface::app::OApplication::register_service_classes();
  interface::app::Features::register_page_types(interface::workspace::PageRegistry::get_default());
  // Pages come and go in the document grid; the object list of each frame would only add noise.
  interface::workspace::PageRegistry::get_default().remove("ExplorerView");

  const auto account = bench::bench_account();
  prepare(account);

  Soak soak(account);
  Meter meter;
  meter.baseline_pages = Worksheet::live_count();

  // The kinds in turn, so that the first hundred has met each of them.
  for (int i = 0; i < pages_of_each_kind; ++i) {
    for (char kind : kinds) {
      switch (kind) {
        case 'q': soak.worksheet_with_results(); break;
        case 'd': soak.table_data(); break;
        case 't': soak.designer(); break;
        case 'm': soak.model(); break;
        default: bench::fail(std::string("no page kind ") + kind);
      }
      meter.step("pages");
    }
  }

  if (statements > 0) {
    auto& sheet = soak.new_worksheet();
    for (int done = 0; done < statements; done += STATEMENTS_PER_RUN) {
      // Mostly statements without rows, a few with; each run replaces the results of the last.
      std::string sql;
      for (int i = 0; i < STATEMENTS_PER_RUN; ++i) {
        const int n = done + i;
        switch (i % 10) {
          case 0:
            sql += "SELECT id, name, city FROM customers WHERE id <= " + std::to_string(1 + n % 50) + ";\n";
            break;
          case 1:
          case 2: sql += "INSERT INTO notes (body) VALUES ('note " + std::to_string(n) + "');\n"; break;
          case 3: sql += "UPDATE notes SET body = CONCAT(body, '.') WHERE id = LAST_INSERT_ID();\n"; break;
          case 4: sql += "DELETE FROM notes WHERE id + 50 < LAST_INSERT_ID();\n"; break;
          default: sql += "SET @soak = " + std::to_string(n) + ";\n"; break;
        }
      }
      soak.run(sheet, sql);
      meter.step("statements", STATEMENTS_PER_RUN, 1);
    }
    soak.close(sheet);
  }

  if (paging) {
    auto& sheet = soak.new_worksheet();
    soak.run(sheet, std::string("SELECT * FROM `") + DATABASE + "`.`big`");
    auto* grid = sheet.get_datagrid();
    if (!grid) bench::fail("the 1,000,000-row result shows no grid");
    auto shown = [&](int page) {
      auto model = grid->get_model_active();
      return grid->get_page_active() == page && !grid->get_fetching() && model && model->get_n_rows() > 0;
    };
    iterate_until([&] { return shown(1); }, "the first page did not show");
    // Pages of 10,000 rows, as set in the grid's page size box: a reading of 1,000 pages would
    // spend its time reading the skipped rows again on the server.
    grid->page_custom(PAGE_ROWS_PAGED, "1");
    iterate_until([&] { return shown(1) && grid->get_model_active()->get_n_rows() == PAGE_ROWS_PAGED; },
                  "the first page of 10,000 rows did not show");
    const int pages = static_cast<int>(BIG_ROWS / PAGE_ROWS_PAGED);
    long long rows = grid->get_model_active()->get_n_rows();
    for (int page = 2; page <= pages; ++page) {
      grid->page_next();
      iterate_until([&] { return shown(page); }, "page " + std::to_string(page) + " did not show");
      rows += grid->get_model_active()->get_n_rows();
      // An operation for each 1,000 rows paged.
      meter.step("result pages", PAGE_ROWS_PAGED / 1000, 1);
    }
    if (rows != BIG_ROWS) bench::fail("the pages held " + std::to_string(rows) + " rows");
    soak.close(sheet);
  }

  // The last figure, with every page closed.
  meter.measure("all closed", 0);
  const double growth = static_cast<double>(meter.highest - meter.first) / 1e6;
  const int alive = Worksheet::live_count() - meter.baseline_pages;
  char line[200];
  std::snprintf(line, sizeof line, "soak: growth %.1f MB, limit %.0f MB, pages alive %d", growth, LIMIT_MB, alive);
  if (growth > LIMIT_MB || alive > 0) bench::fail(std::string(line + 6));
  std::cout << line << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return orvandel::bench::run_main([argc, argv] { return run_bench(argc, argv); });
}
