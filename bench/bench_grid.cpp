// A 1,000,000-row result shown in a data grid until its first rows are drawn, against fetching the
// same result into a table model alone, in the same run.
//   grid: ours <seconds>, reference <seconds>, ratio <ours/reference>
// Xvfb is started here when DISPLAY is unset.

#include <malloc.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include <adwaita.h>
#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/columnview.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "bench/support/rows_1m.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/user_setting.hpp"

namespace {

using namespace orvandel;

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

bool has_drawn_cell(Gtk::Widget& root) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* cell = dynamic_cast<interface::datagrid::GridCell*>(child);
        cell && cell->get_mapped() && !cell->get_text().empty())
      return true;
    if (has_drawn_cell(*child)) return true;
  }
  return false;
}

// Iterates the main loop until a grid cell with text is on screen and one more frame has passed.
void until_drawn(Gtk::Window& window, interface::datagrid::DataGridView& grid) {
  auto context = Glib::MainContext::get_default();
  auto deadline = Glib::signal_timeout().connect_seconds(
      [] {
        bench::fail("the grid did not draw its rows within 300 s");
        return false;
      },
      300);
  while (!has_drawn_cell(grid.get_grid())) context->iteration(true);
  bool painted = false;
  auto clock = window.get_frame_clock();
  auto id = clock->signal_paint().connect([&] { painted = true; });
  window.queue_draw();
  while (!painted) context->iteration(true);
  id.disconnect();
  deadline.disconnect();
}

int run_bench() {
  bench::ensure_display();
  if (!gtk_init_check()) bench::fail(std::string("cannot open the display ") + g_getenv("DISPLAY"));
  adw_init();
  Gtk::init_gtkmm_internals();
  interface::helpers::ensure_widget_types();
  auto account = bench::bench_account();
  const std::string query = std::string("SELECT * FROM ") + bench::rows_1m_database + "." + bench::rows_1m_table;
  auto provider = bench::open_provider(account);
  bench::ensure_rows_1m(*provider);
  provider->execute_model(query);  // warms the server's buffer pool

  std::vector<double> models, grids;
  long long model_peak = 0, grid_peak = 0;
  for (int run = 0; run < 3; ++run) {
    // Both runs start from memory given back, so that neither reuses what the other freed.
    malloc_trim(0);
    long long baseline = bench::resident_bytes();
    bench::reset_peak_resident();
    double start = bench::now_seconds();
    auto model = provider->execute_model(query);
    models.push_back(bench::now_seconds() - start);
    model_peak = std::max(model_peak, bench::peak_resident_bytes() - baseline);
    model.reset();

    auto* window = new Gtk::Window();
    window->set_default_size(1200, 800);
    auto* grid = Gtk::make_managed<interface::datagrid::DataGridView>();
    grid->initialize(interface::setting::UserSetting::create(), false);
    window->set_child(*grid);
    window->present();
    while (!window->get_mapped()) Glib::MainContext::get_default()->iteration(true);
    // The first drawing of the window (fonts, surfaces) is paid before the count starts: what is
    // measured is what the result costs.
    grid->load(provider->execute_model(query + " LIMIT 100"));
    until_drawn(*window, *grid);
    malloc_trim(0);
    baseline = bench::resident_bytes();
    bench::reset_peak_resident();
    start = bench::now_seconds();
    grid->load(provider->execute_model(query));
    until_drawn(*window, *grid);
    grids.push_back(bench::now_seconds() - start);
    grid_peak = std::max(grid_peak, bench::peak_resident_bytes() - baseline);
    if (run == 0) std::cout << "rows: " << grid->get_model_active()->get_n_rows() << "\n";
    window->destroy();
    delete window;
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
  }
  std::cout << "model alone:";
  for (double s : models) std::cout << " " << seconds(s);
  std::cout << " s\ngrid:";
  for (double s : grids) std::cout << " " << seconds(s);
  std::cout << " s\nmemory: model peak " << bench::megabytes(model_peak) << ", grid peak "
            << bench::megabytes(grid_peak) << ", ratio "
            << static_cast<double>(grid_peak) / static_cast<double>(model_peak) << " (at most 1.3)\n";
  const double ours = bench::median(grids), theirs = bench::median(models);
  std::cout << "grid: ours " << seconds(ours) << ", reference " << seconds(theirs) << ", ratio "
            << seconds(ours / theirs) << " (at most 1.15)\n";
  return 0;
}

}  // namespace

int main() { return orvandel::bench::run_main(run_bench); }
