// Opening a model of 1,000 entities and 1,500 relations until its first frame, against a bare
// cairo program that draws the same boxes, texts and lines in a window of the same size; then the
// model scrolled end to end, one step per frame. Each side runs in a fresh process on one X display.
//   model: ours <ms>, reference <ms>, ratio <ours/reference> (at most 1.5)
//   scroll: median frame <ms> over <n> frames (under 16 ms), of which <ms> on the main thread's CPU
// (the rest is waiting: on a busy machine the frame's wall time grows with the load)
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/archives/model_archive.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/model/diagram.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/table.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"

namespace {

namespace model = orvandel::interface::model;
using orvandel::bench::fail;
using orvandel::bench::now_seconds;

constexpr int ENTITIES = 1000;
constexpr int RELATIONS = 1500;
constexpr int COLUMNS_PER_ROW = 32;
constexpr int WIDTH = 1400, HEIGHT = 900;
constexpr int ROUNDS = 3;
constexpr double SIDE_LIMIT = 120;

// The columns every box lists: name, type.
const char* const COLUMN_NAMES[][2] = {{"id", "bigint"},           {"name", "varchar(120)"}, {"owner_id", "bigint"},
                                       {"created_at", "datetime"}, {"status", "enum"},       {"note", "text"}};

struct Box {
  double x, y;
  std::string name;
};
struct Link {
  double x1, y1, x2, y2;
};

std::vector<Box> boxes() {
  std::vector<Box> result;
  for (int i = 0; i < ENTITIES; ++i)
    result.push_back(
        {50.0 + (i % COLUMNS_PER_ROW) * 250.0, 50.0 + (i / COLUMNS_PER_ROW) * 280.0, "table_" + std::to_string(i)});
  return result;
}

// Relations from each box to a neighbour on its right, and every other box to the one below.
std::vector<Link> links(const std::vector<Box>& list) {
  std::vector<Link> result;
  for (int i = 0; static_cast<int>(result.size()) < RELATIONS; i = (i + 1) % ENTITIES) {
    const Box& from = list[static_cast<std::size_t>(i)];
    const int target =
        (i % COLUMNS_PER_ROW == COLUMNS_PER_ROW - 1 || result.size() >= ENTITIES) ? i + COLUMNS_PER_ROW : i + 1;
    if (target >= ENTITIES) continue;
    const Box& to = list[static_cast<std::size_t>(target)];
    if (to.y == from.y) result.push_back({from.x + 200, from.y + 15, to.x, to.y + 15});
    else result.push_back({from.x + 100, from.y + 230, to.x + 100, to.y});
  }
  return result;
}

// The model file of the boxes and links, written once by the parent.
void write_model(const std::string& path) {
  Gtk::init_gtkmm_internals();
  const auto list = boxes();
  model::NodeList nodes;
  for (const auto& box : list) {
    auto table = model::Table::create();
    table->initialize(nullptr, box.x, box.y);
    table->set_name(box.name);
    table->get_meta()->set_name(box.name);
    for (const auto& [name, type] : COLUMN_NAMES) {
      auto column = orvandel::model::meta::MetaColumn::create_with_type(name, 0, type);
      column->set_is_primary_key(std::string(name) == "id");
      table->get_meta()->get_columns().push_back(column);
    }
    nodes.push_back(table);
  }
  for (const auto& link : links(list)) {
    auto relation = model::Relation::create();
    relation->initialize(nullptr, link.x1, link.y1);
    relation->append_point(link.x2, link.y2);
    nodes.push_back(relation);
  }
  auto archive = orvandel::interface::archives::ModelArchive::create(Gio::File::create_for_path(path));
  archive->save(nodes);
  archive->close();
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Frames {
  GMainLoop* loop = nullptr;
  double frame_start = 0;
  double cpu_start = 0;
  std::vector<double> durations;
  std::vector<double> cpu;
  bool first = true;
  double start = 0;
  double first_frame = -1;
};

// The first frame: from the start of the side to the end of its first paint with content.
void quit_after_next_paint(GtkWidget* widget, Frames& frames) {
  gtk_widget_add_tick_callback(
      widget,
      [](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Frames* f) {
                                   if (f->first_frame < 0) f->first_frame = now_seconds() - f->start;
                                   g_main_loop_quit(f->loop);
                                 }),
                                 data);
        return G_SOURCE_REMOVE;
      },
      &frames, nullptr);
}

// The diagram holds every box with its columns and every line of the file.
void check_loaded(const model::NodeList& nodes) {
  const auto list = boxes();
  std::size_t tables = 0, relations = 0;
  for (const auto& node : nodes) {
    if (auto table = std::dynamic_pointer_cast<model::Table>(node)) {
      const auto& columns = table->get_columns();
      if (tables >= list.size() || table->get_name() != list[tables].name ||
          columns.size() != std::size(COLUMN_NAMES) || columns.front()->get_name() != COLUMN_NAMES[0][0])
        fail("ours loaded box " + std::to_string(tables) + " as \"" + table->get_name() + "\" with " +
             std::to_string(columns.size()) + " columns");
      ++tables;
    } else if (std::dynamic_pointer_cast<model::Relation>(node)) {
      ++relations;
    }
  }
  if (tables != static_cast<std::size_t>(ENTITIES) || relations != static_cast<std::size_t>(RELATIONS))
    fail("ours loaded " + std::to_string(tables) + " boxes and " + std::to_string(relations) + " lines");
}

void run_ours(const std::string& path) {
  // The application has its types and resources before it opens any model.
  Gtk::init_gtkmm_internals();
  orvandel::interface::helpers::ensure_widget_types();
  model::IModelFile::set_opener([](const std::string& file) -> std::shared_ptr<model::IModelFile> {
    return orvandel::interface::archives::ModelArchive::create(Gio::File::create_for_path(file));
  });
  Frames frames;
  frames.start = now_seconds();
  frames.loop = g_main_loop_new(nullptr, false);
  auto* window = new Gtk::Window();
  window->set_default_size(WIDTH, HEIGHT);
  auto* diagram = Gtk::make_managed<model::Diagram>();
  window->set_child(*diagram);
  window->present();
  if (!diagram->load_from_file(path)) fail("ours could not load the model");
  quit_after_next_paint(GTK_WIDGET(diagram->get_canvas().gobj()), frames);
  g_main_loop_run(frames.loop);
  const double first = frames.first_frame;
  check_loaded(*diagram->get_nodes());

  // Scrolling end to end: down the first column of boxes, then across the bottom row, one step a
  // frame; each frame timed from the start of its work to the end of its paint.
  auto& canvas = diagram->get_canvas();
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
  auto on_start = g_signal_connect_swapped(clock, "before-paint", G_CALLBACK(+[](Frames* f) {
                                             f->frame_start = now_seconds();
                                             f->cpu_start = thread_cpu_seconds();
                                           }),
                                           &frames);
  auto on_paint = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Frames* f) {
                                             if (f->frame_start > 0) {
                                               f->durations.push_back(now_seconds() - f->frame_start);
                                               f->cpu.push_back(thread_cpu_seconds() - f->cpu_start);
                                             }
                                             f->frame_start = 0;
                                             g_main_loop_quit(f->loop);
                                           }),
                                           &frames);
  for (const auto& adjustment : {canvas.get_vadjustment(), canvas.get_hadjustment()}) {
    const double end = adjustment->get_upper() - adjustment->get_page_size();
    for (double value = 0; value <= end + 1; value += 120) {
      adjustment->set_value(std::min(value, end));
      // A step that leaves the value where it was still needs its frame.
      canvas.queue_draw();
      g_main_loop_run(frames.loop);
    }
  }
  g_signal_handler_disconnect(clock, on_start);
  g_signal_handler_disconnect(clock, on_paint);
  std::printf("result %.6f %.6f %zu %.6f\n", first, orvandel::bench::median(frames.durations), frames.durations.size(),
              orvandel::bench::median(frames.cpu));
  std::fflush(stdout);
}

// The same picture with cairo alone: every box, title, column and line, no scrolling, no culling.
void draw_reference(cairo_t* cr, int, int) {
  static const auto list = boxes();
  static const auto lines = links(list);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14);
  for (const auto& box : list) {
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, box.x, box.y, 200, 230);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_stroke(cr);
    cairo_rectangle(cr, box.x, box.y, 200, 27);
    cairo_set_source_rgb(cr, 55 / 255.0, 131 / 255.0, 192 / 255.0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, box.x + 60, box.y + 19);
    cairo_show_text(cr, box.name.c_str());
    double y = box.y + 50;
    for (const auto& [name, type] : COLUMN_NAMES) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, box.x + 27, y);
      cairo_show_text(cr, name);
      cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
      cairo_move_to(cr, box.x + 110, y);
      cairo_show_text(cr, type);
      y += 22;
    }
  }
  cairo_set_source_rgb(cr, 0, 0, 1);
  for (const auto& line : lines) {
    cairo_move_to(cr, line.x1, line.y1);
    cairo_line_to(cr, line.x2, line.y2);
    cairo_stroke(cr);
  }
}

void run_reference() {
  Frames frames;
  frames.start = now_seconds();
  frames.loop = g_main_loop_new(nullptr, false);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), WIDTH, HEIGHT);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_drawing_area_set_draw_func(
      GTK_DRAWING_AREA(area),
      [](GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer) { draw_reference(cr, width, height); }, nullptr,
      nullptr);
  gtk_window_set_child(GTK_WINDOW(window), area);
  gtk_window_present(GTK_WINDOW(window));
  quit_after_next_paint(area, frames);
  g_main_loop_run(frames.loop);
  std::printf("result %.6f\n", frames.first_frame);
  std::fflush(stdout);
}

// Runs one side in a fresh process, which prints "result <numbers>" as its last line.
std::vector<double> measure(const std::string& self, const std::string& side, const std::string& path, int round) {
  const auto captured = orvandel::bench::run_captured({self, side, path}, SIDE_LIMIT);
  const std::string where = side + (round > 0 ? " in round " + std::to_string(round) : " in the warm-up");
  if (captured.timed_out) fail(where + " did not finish within " + std::to_string(int(SIDE_LIMIT)) + " s");
  std::istringstream lines(captured.output);
  std::string line, last, failure;
  while (std::getline(lines, line)) {
    if (const auto at = line.find(": failed: "); at != std::string::npos) failure = line.substr(at + 10);
    else if (line.rfind("result ", 0) == 0) last = line;
  }
  std::vector<double> numbers;
  std::istringstream values(last.empty() ? "" : last.substr(7));
  for (double value = 0; values >> value;) numbers.push_back(value);
  if (captured.status != 0 || numbers.empty())
    fail(where + ": " + (failure.empty() ? orvandel::bench::describe_status(captured.status) : failure));
  return numbers;
}

}  // namespace

int main(int argc, char** argv) {
  return orvandel::bench::run_main([&] {
    if (argc == 3 && std::string(argv[1]) == "write") {
      write_model(argv[2]);
      return 0;
    }
    if (argc == 3) {
      if (!gtk_init_check()) fail("cannot open the display");
      if (std::string(argv[1]) == "ours") run_ours(argv[2]);
      else run_reference();
      _exit(0);
    }
    orvandel::bench::ensure_display();
    const std::string folder = orvandel::bench::make_bench_folder("model");
    const std::string path = folder + "/model.ydm";
    write_model(path);
    std::printf("model file: %d entities, %d relations, %lld bytes\n", ENTITIES, RELATIONS,
                static_cast<long long>(orvandel::bench::folder_bytes(folder, "model.ydm")));
    // A warm-up of both, so that neither pays for cold caches.
    measure(argv[0], "ours", path, 0);
    measure(argv[0], "reference", path, 0);
    std::vector<double> ours, reference, frames, cpu;
    std::size_t frame_count = 0;
    for (int round = 1; round <= ROUNDS; ++round) {
      const auto o = measure(argv[0], "ours", path, round);
      const auto r = measure(argv[0], "reference", path, round);
      if (o.size() != 4) fail("ours printed no frame times in round " + std::to_string(round));
      std::printf("round %d: ours %.1f ms, reference %.1f ms, scroll median %.2f ms (cpu %.2f ms) over %.0f frames\n",
                  round, o[0] * 1e3, r[0] * 1e3, o[1] * 1e3, o[3] * 1e3, o[2]);
      ours.push_back(o[0] * 1e3);
      reference.push_back(r[0] * 1e3);
      frames.push_back(o[1] * 1e3);
      cpu.push_back(o[3] * 1e3);
      frame_count = static_cast<std::size_t>(o[2]);
    }
    orvandel::bench::remove_folder(folder);
    const double o = orvandel::bench::median(ours), r = orvandel::bench::median(reference);
    std::printf("scroll: median frame %.2f ms over %zu frames (under 16 ms), of which %.2f ms on the CPU\n",
                orvandel::bench::median(frames), frame_count, orvandel::bench::median(cpu));
    std::printf("model: ours %.1f ms, reference %.1f ms, ratio %.2f (at most 1.5)\n", o, r, o / r);
    return 0;
  });
}
