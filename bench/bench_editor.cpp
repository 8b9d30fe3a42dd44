// Opening a 20 MB SQL file with highlighting until the first frame that shows it: the code editor
// (the worksheet's editor, decorated and highlighted as the application does) against a bare source
// view showing the same file, with the same language, once it is loaded. Each round runs each side
// in a fresh process on one X display (Xvfb started here when DISPLAY is unset). Beside the times it
// prints the longest stall of each side's main loop from the start of the load to a second after
// its first frame: the window must keep drawing while a large file comes in.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>
#include <gtksourceview/gtksource.h>

#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/editor/highlight_languages.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/storage_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/setting/server.hpp"

namespace {

using orvandel::bench::fail;
using orvandel::bench::now_seconds;

constexpr int ROUNDS = 3;
constexpr std::size_t FILE_BYTES = 20u * 1024u * 1024u;
// How long one side may take before the round counts as failed.
constexpr double SIDE_LIMIT = 300;
// The main loop is watched for this long after the first frame as well.
constexpr double SETTLE_SECONDS = 1;

void write_sample(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::size_t written = 0;
  for (int i = 0; written < FILE_BYTES; ++i) {
    std::string line = "INSERT INTO `orders` (id, customer, note, total) VALUES (" + std::to_string(i) +
                       ", 'customer " + std::to_string(i % 977) + "', 'it''s -- not a comment', " +
                       std::to_string(i % 1000) + ".25); -- row " + std::to_string(i) + "\n";
    out << line;
    written += line.size();
  }
  if (!out) fail("cannot write " + path);
}

// One side's run in its own process: the time to the first frame after the load, and the longest
// gap between two ticks of a high-priority 5 ms timer meanwhile.
struct Run {
  GMainLoop* loop = g_main_loop_new(nullptr, false);
  GtkWidget* view = nullptr;
  double start = now_seconds();
  double seconds = -1;
  double last_tick = 0;
  double stall = 0;

  void start_watch() {
    last_tick = now_seconds();
    g_timeout_add_full(
        G_PRIORITY_HIGH, 5,
        [](gpointer data) -> gboolean {
          auto* run = static_cast<Run*>(data);
          const double now = now_seconds();
          run->stall = std::max(run->stall, now - run->last_tick);
          run->last_tick = now;
          return G_SOURCE_CONTINUE;
        },
        this, nullptr);
  }

  // Ends at the first frame painted after the text is in the buffer, and a second later.
  void finish_at_next_frame() {
    gtk_widget_add_tick_callback(
        view,
        [](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
          g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Run* run) {
                                     if (run->seconds >= 0) return;
                                     run->seconds = now_seconds() - run->start;
                                     run->check_first_screen_highlighted();
                                     g_timeout_add(
                                         static_cast<guint>(SETTLE_SECONDS * 1000),
                                         [](gpointer data) {
                                           g_main_loop_quit(static_cast<Run*>(data)->loop);
                                           return G_SOURCE_REMOVE;
                                         },
                                         run);
                                   }),
                                   data);
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }

  // Both sides must have reached the same point: the first line's string already carries its
  // highlighting in the frame that ends the timing.
  void check_first_screen_highlighted() const {
    auto* buffer = GTK_SOURCE_BUFFER(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)));
    GtkTextIter iter;
    gtk_text_buffer_get_start_iter(GTK_TEXT_BUFFER(buffer), &iter);
    if (!gtk_text_iter_forward_find_char(
            &iter, [](gunichar c, gpointer) -> gboolean { return c == '\''; }, nullptr, nullptr) ||
        !gtk_text_iter_forward_char(&iter) || !gtk_source_buffer_iter_has_context_class(buffer, &iter, "string"))
      fail("the first frame after the load showed the text without highlighting");
  }
};

void run_ours(Run& run, const std::string& path) {
  orvandel::interface::helpers::ensure_widget_types();
  auto* window = new Gtk::Window();
  window->set_default_size(1000, 700);
  auto* view = Gtk::make_managed<orvandel::interface::editor::CodeView>();
  window->set_child(*view);
  auto setting = orvandel::interface::setting::UserSetting::create();
  setting->get_storage()->set_user_data(Glib::path_get_dirname(path));
  view->initialize(setting, orvandel::model::setting::Server::create_with_provider("MySQL"), true);
  window->present();
  run.view = GTK_WIDGET(view->editor);
  run.start_watch();
  view->load_async(path, [&run, view](const auto& result) {
    try {
      view->load_finish(result);
    } catch (const Glib::Error& e) {
      fail(std::string("ours could not load the file: ") + e.what());
    }
    run.finish_at_next_frame();
  });
  g_main_loop_run(run.loop);
}

void run_reference(Run& run, const std::string& path) {
  gtk_source_init();
  orvandel::interface::editor::HighlightLanguages::ensure_search_path();
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_window_set_child(GTK_WINDOW(window), scroller);
  gtk_window_present(GTK_WINDOW(window));
  // The view and the language come when the text is in, as ours does. A view that sees the text
  // stream in measures lines, and with a language the highlighter analyses them, in the gaps between
  // the loader's chunks; how much of that happens before the end depends on thread timing, and the
  // time swung from one second to minutes.
  GtkSourceBuffer* buffer = gtk_source_buffer_new(nullptr);
  GtkSourceFile* file = gtk_source_file_new();
  GFile* location = g_file_new_for_path(path.c_str());
  gtk_source_file_set_location(file, location);
  GtkSourceFileLoader* loader = gtk_source_file_loader_new(buffer, file);
  struct Loading {
    Run& run;
    GtkWidget* scroller;
  } loading{run, scroller};
  run.start_watch();
  gtk_source_file_loader_load_async(
      loader, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& loading = *static_cast<Loading*>(data);
        GError* error = nullptr;
        if (!gtk_source_file_loader_load_finish(GTK_SOURCE_FILE_LOADER(source), result, &error))
          fail(std::string("the reference could not load the file: ") + (error ? error->message : ""));
        GtkSourceBuffer* loaded = gtk_source_file_loader_get_buffer(GTK_SOURCE_FILE_LOADER(source));
        gtk_source_buffer_set_language(
            loaded, gtk_source_language_manager_get_language(gtk_source_language_manager_get_default(), "mysql"));
        loading.run.view = gtk_source_view_new_with_buffer(loaded);
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(loading.scroller), loading.run.view);
        loading.run.finish_at_next_frame();
      },
      &loading);
  g_main_loop_run(run.loop);
}

struct Side {
  double seconds = 0;
  double stall = 0;
};

// Runs one side in a fresh process, which prints "result <seconds> <stall>" as its last line.
Side measure(const std::string& self, const std::string& side, const std::string& path, int round) {
  const auto captured = orvandel::bench::run_captured({self, side, path}, SIDE_LIMIT);
  const std::string where = side + (round > 0 ? " in round " + std::to_string(round) : " in the warm-up");
  if (captured.timed_out) fail(where + " did not finish within " + std::to_string(int(SIDE_LIMIT)) + " s");
  std::istringstream lines(captured.output);
  std::string line, last, failure;
  while (std::getline(lines, line)) {
    // The side's own failure line carries the reason; anything else it printed is passed on.
    if (const auto at = line.find(": failed: "); at != std::string::npos) failure = line.substr(at + 10);
    else if (line.rfind("result ", 0) == 0) last = line;
    else std::fprintf(stderr, "%s\n", line.c_str());
  }
  Side result;
  if (captured.status != 0 || std::sscanf(last.c_str(), "result %lf %lf", &result.seconds, &result.stall) != 2)
    fail(where + ": " + (failure.empty() ? orvandel::bench::describe_status(captured.status) : failure));
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  return orvandel::bench::run_main([&] {
    if (argc == 3) {
      if (!gtk_init_check()) fail("cannot open the display");
      Run run;
      if (std::string(argv[1]) == "ours") run_ours(run, argv[2]);
      else run_reference(run, argv[2]);
      std::printf("result %.6f %.6f\n", run.seconds, run.stall);
      std::fflush(stdout);
      _exit(0);
    }
    orvandel::bench::ensure_display();
    const std::string folder = orvandel::bench::make_bench_folder("editor");
    // Ours reads its settings from a scratch home: the defaults, whoever runs the bench.
    g_setenv("HOME", folder.c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), TRUE);
    g_setenv("XDG_DATA_HOME", (folder + "/data").c_str(), TRUE);
    const std::string path = folder + "/big.sql";
    write_sample(path);
    std::vector<double> ours, reference;
    double ours_stall = 0, reference_stall = 0;
    // A warm-up of both, so that neither pays for a cold file cache.
    measure(argv[0], "ours", path, 0);
    measure(argv[0], "reference", path, 0);
    for (int round = 1; round <= ROUNDS; ++round) {
      const Side o = measure(argv[0], "ours", path, round);
      const Side r = measure(argv[0], "reference", path, round);
      std::printf("round %d: ours %.1f ms (longest stall %.1f ms), reference %.1f ms (longest stall %.1f ms)\n", round,
                  o.seconds * 1e3, o.stall * 1e3, r.seconds * 1e3, r.stall * 1e3);
      std::fflush(stdout);
      ours.push_back(o.seconds * 1e3);
      reference.push_back(r.seconds * 1e3);
      ours_stall = std::max(ours_stall, o.stall);
      reference_stall = std::max(reference_stall, r.stall);
    }
    orvandel::bench::remove_folder(folder);
    const double o = orvandel::bench::median(ours), r = orvandel::bench::median(reference);
    std::printf("longest main-loop stall of all rounds: ours %.1f ms, reference %.1f ms\n", ours_stall * 1e3,
                reference_stall * 1e3);
    std::printf("editor: ours %.1f ms, reference %.1f ms, ratio %.2f\n", o, r, o / r);
    return 0;
  });
}
