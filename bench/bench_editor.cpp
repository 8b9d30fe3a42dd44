// Opening a 20 MB SQL file with highlighting until the first frame that shows it: the code editor
// (the worksheet's editor, decorated and highlighted as the application does) against a bare
// source view loading the same file with the same language. Each round runs each side in a
// fresh process on one X display (Xvfb started here when DISPLAY is unset).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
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

constexpr int ROUNDS = 3;
constexpr std::size_t FILE_BYTES = 20u * 1024u * 1024u;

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
}

struct Run {
  GMainLoop* loop;
  GtkWidget* view;
  double start;
  double seconds = -1;
};

// Waits for the first frame painted after the text is in the buffer.
void finish_at_next_frame(Run& run) {
  gtk_widget_add_tick_callback(
      run.view,
      [](GtkWidget* widget, GdkFrameClock* clock, gpointer data) -> gboolean {
        auto* run = static_cast<Run*>(data);
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Run* r) {
                                   if (r->seconds < 0) r->seconds = orvandel::bench::now_seconds() - r->start;
                                   g_main_loop_quit(r->loop);
                                 }),
                                 run);
        (void)widget;
        return G_SOURCE_REMOVE;
      },
      &run, nullptr);
}

double run_ours(const std::string& path) {
  Run run{g_main_loop_new(nullptr, false), nullptr, orvandel::bench::now_seconds()};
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
  view->load_async(path, [&](const auto& result) {
    try {
      view->load_finish(result);
    } catch (const Glib::Error& e) {
      std::fprintf(stderr, "load failed: %s\n", e.what());
      std::exit(1);
    }
    finish_at_next_frame(run);
  });
  g_main_loop_run(run.loop);
  return run.seconds;
}

double run_reference(const std::string& path) {
  Run run{g_main_loop_new(nullptr, false), nullptr, orvandel::bench::now_seconds()};
  gtk_source_init();
  orvandel::interface::editor::HighlightLanguages::ensure_search_path();
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  GtkSourceBuffer* buffer = gtk_source_buffer_new_with_language(
      gtk_source_language_manager_get_language(gtk_source_language_manager_get_default(), "mysql"));
  GtkWidget* scroller = gtk_scrolled_window_new();
  run.view = gtk_source_view_new_with_buffer(buffer);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), run.view);
  gtk_window_set_child(GTK_WINDOW(window), scroller);
  gtk_window_present(GTK_WINDOW(window));
  GtkSourceFile* file = gtk_source_file_new();
  GFile* location = g_file_new_for_path(path.c_str());
  gtk_source_file_set_location(file, location);
  GtkSourceFileLoader* loader = gtk_source_file_loader_new(buffer, file);
  gtk_source_file_loader_load_async(
      loader, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        if (!gtk_source_file_loader_load_finish(GTK_SOURCE_FILE_LOADER(source), result, nullptr)) std::exit(1);
        finish_at_next_frame(*static_cast<Run*>(data));
      },
      &run);
  g_main_loop_run(run.loop);
  return run.seconds;
}

// Runs one side in a fresh process; its time in seconds, or -1.
double measure(const std::string& self, const std::string& side, const std::string& path) {
  const auto text = orvandel::bench::run_side(self, side, path);
  return text && !text->empty() ? std::atof(text->c_str()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("GSK_RENDERER", "cairo", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  if (argc == 3) {
    gtk_init();
    const double seconds = std::string(argv[1]) == "ours" ? run_ours(argv[2]) : run_reference(argv[2]);
    std::printf("%.6f\n", seconds);
    std::fflush(stdout);
    _exit(seconds < 0 ? 1 : 0);
  }
  pid_t xvfb = 0;
  if (!std::getenv("DISPLAY")) {
    xvfb = fork();
    if (xvfb == 0) {
      execlp("Xvfb", "Xvfb", ":190", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    setenv("DISPLAY", ":190", 1);
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  const std::string folder = orvandel::bench::make_bench_folder("editor");
  const std::string path = folder + "/big.sql";
  write_sample(path);
  std::vector<double> ours, reference;
  measure(argv[0], "ours", path);  // warm-up of both, so that neither pays for a cold file cache
  measure(argv[0], "reference", path);
  int status = 0;
  for (int round = 1; round <= ROUNDS; ++round) {
    const double o = measure(argv[0], "ours", path);
    const double r = measure(argv[0], "reference", path);
    if (o < 0 || r < 0) {
      std::fprintf(stderr, "a side failed in round %d\n", round);
      status = 1;
      break;
    }
    std::printf("round %d: ours %.1f ms, reference %.1f ms\n", round, o * 1e3, r * 1e3);
    ours.push_back(o * 1e3);
    reference.push_back(r * 1e3);
  }
  orvandel::bench::remove_folder(folder);
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  if (status != 0) return status;
  const double o = orvandel::bench::median(ours), r = orvandel::bench::median(reference);
  std::printf("editor: ours %.1f ms, reference %.1f ms, ratio %.2f\n", o, r, o / r);
  return 0;
}
