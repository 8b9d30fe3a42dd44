// A 2 MB answer streamed in 20,000 events by a local AI service into the chat pane, until the last
// piece is drawn, against `curl -N` reading the same stream, in the same run:
//   assistant: ours <ms>, reference <ms>, ratio <ours/reference>
// and the share of one core the application uses while a request waits for its first byte.
// With the argument "paced" the service answers as a real one does instead, 50 events a second for
// 20 s, read by the pane and by `curl -N` at the same time; the figures are CPU times (targets: a
// ratio of at most 2, and no main-loop stall of the application over 16 ms):
//   assistant paced: ours <CPU ms>, reference <CPU ms>, ratio <ours/reference>
// The service runs in a child process; the pane runs on the bench's display (an Xvfb started here
// when there is none). Each answer shown is checked against what was sent.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/assistant/chat_pane.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/assistant_setting.hpp"
#include "interface/setting/language_model.hpp"
#include "interface/setting/language_provider.hpp"
#include "interface/setting/user_setting.hpp"
#include "tests/support/fake_ai_server.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace {

using namespace orvandel;

constexpr int EVENTS = 20000;
constexpr std::size_t ANSWER_BYTES = 2u * 1024u * 1024u;
constexpr int ROUNDS = 5;
constexpr int PACED_EVENTS = 1000;
constexpr auto PACED_INTERVAL = std::chrono::milliseconds(20);
constexpr int PACED_ROUNDS = 3;
constexpr double PACED_STALL_TARGET = 0.016;

// The answer's pieces: lines of SQL-like text, EVENTS pieces of ANSWER_BYTES in all.
std::vector<std::string> answer() {
  std::vector<std::string> deltas;
  const std::size_t each = ANSWER_BYTES / EVENTS;
  for (int i = 0; i < EVENTS; ++i) {
    std::string piece = "SELECT id, total FROM orders WHERE customer = " + std::to_string(i) + " -- row";
    piece.resize(each - 1, '.');
    deltas.push_back(piece + "\n");
  }
  return deltas;
}

// An answer as a service writes it, a word or two per event: paragraphs of prose with a SQL block
// now and then, PACED_EVENTS pieces in all.
std::vector<std::string> paced_answer() {
  const std::vector<std::string> prose = {
      "The",      " query",  " reads",    " every",  " row",   " of",    " the",        " orders",   " table",
      " because", " the",    " customer", " column", " has",   " no",    " index,",     " so",       " the",
      " server",  " sorts",  " the",      " rows",   " in",    " a",     " temporary",  " file",     " before",
      " it",      " groups", " them.",    " An",     " index", " on",    " (customer,", " created)", " lets",
      " it",      " read",   " the",      " rows",   " in",    " order", " and",        " stop",     " early."};
  const std::vector<std::string> code = {"```sql\n",     "CREATE",     " INDEX",       " orders_customer", " ON",
                                         " orders",      "(customer,", " created);\n", "SELECT",           " customer,",
                                         " SUM(total)",  " FROM",      " orders",      " GROUP",           " BY",
                                         " customer;\n", "```\n\n"};
  std::vector<std::string> deltas;
  for (int paragraph = 0; static_cast<int>(deltas.size()) < PACED_EVENTS; ++paragraph) {
    const auto& words = paragraph % 3 == 2 ? code : prose;
    for (std::size_t i = 0; i < words.size() && static_cast<int>(deltas.size()) < PACED_EVENTS; ++i)
      deltas.push_back(words[i] + (&words == &prose && i + 1 == words.size() ? "\n\n" : ""));
  }
  return deltas;
}

std::string joined(const std::vector<std::string>& deltas) {
  std::string text;
  for (const auto& delta : deltas) text += delta;
  return text;
}

// Runs the service until its parent closes the `control` pipe; its port goes to standard output.
int serve(int control, bool paced) {
  tests::FakeAiServer server(tests::FakeAiServer::Flavour::OPENAI);
  tests::FakeAiServer::Script script;
  script.deltas = paced ? paced_answer() : answer();
  if (paced) {
    script.burst = 1;
    script.burst_interval = PACED_INTERVAL;
  }
  server.set_script(script);
  std::printf("%u\n", server.port());
  std::fflush(stdout);
  char byte;
  while (read(control, &byte, 1) > 0) {
    if (byte == 'w') {  // the next answers wait before their first byte
      script.first_byte_delay = std::chrono::milliseconds(3000);
      server.set_script(script);
      std::printf("w\n");
      std::fflush(stdout);
    }
  }
  return 0;
}

// One line from a child, without its line break; "" when the child went first. A child may write
// the line in pieces, and must not find the pipe closed before its last one.
std::string read_line(int fd) {
  std::string line;
  char byte;
  while (read(fd, &byte, 1) == 1) {
    if (byte == '\n') return line;
    line += byte;
  }
  return "";
}

// Starts the service; `control` writes to it, `answers` reads its acknowledgements.
unsigned start_service(const char* self, bool paced, int& control, int& answers) {
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) bench::fail("no pipe for the service");
  bench::SpawnOptions options;
  options.stdout_fd = from_child[1];
  options.keep_fd = to_child[0];
  bench::spawn({self, "serve", std::to_string(to_child[0]), paced ? "paced" : "unpaced"}, options);
  close(to_child[0]);
  close(from_child[1]);
  control = to_child[1];
  answers = from_child[0];
  const std::string port = read_line(answers);
  if (port.empty()) bench::fail("the service did not start");
  return static_cast<unsigned>(std::atoi(port.c_str()));
}

double cpu_seconds(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

const std::string BODY = R"J({"model":"bench-model","stream":true,"messages":[{"role":"user","content":"bench"}]})J";

std::vector<std::string> curl_argv(const std::string& url) {
  return {"curl",
          "-N",
          "-s",
          "-S",
          "-o",
          "/dev/null",
          "-X",
          "POST",
          "-H",
          "Content-Type: application/json",
          "-H",
          "Accept: application/json",
          "--data-binary",
          BODY,
          url};
}

double curl_seconds(const std::string& url) {
  const double start = bench::now_seconds();
  const auto captured = bench::run_captured(curl_argv(url), 120);
  const double seconds = bench::now_seconds() - start;
  if (captured.timed_out || captured.status != 0)
    bench::fail("curl failed: " + (captured.timed_out ? std::string("timed out") : captured.output));
  return seconds;
}

// The longest time the main loop spends between two polls: work that keeps it from input and frames.
// Measured around the poll itself, so that the watch adds no wake-up of its own.
struct StallWatch {
  static inline GPollFunc poll = nullptr;
  static inline gint64 left_poll = 0;
  static inline gint64 longest = 0;

  static void install() {
    poll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, [](GPollFD* fds, guint n, gint timeout) {
      if (left_poll) longest = std::max(longest, g_get_monotonic_time() - left_poll);
      const gint result = poll(fds, n, timeout);
      left_poll = g_get_monotonic_time();
      return result;
    });
  }
  static void restart() {
    left_poll = 0;
    longest = 0;
  }
};

// Asks and runs the main loop until the answer has ended and a frame showing it was painted;
// `asked` runs once the question is sent. Answers the frames painted until the answer ended.
int ask_and_show(Gtk::Window& window, interface::assistant::ChatPane& pane, const std::function<void()>& asked = {}) {
  auto context = Glib::MainContext::get_default();
  bool done = false;
  int frames = 0;
  auto counting = window.get_frame_clock()->signal_paint().connect([&] { ++frames; });
  pane.ask_async("bench", [&](const auto&) { done = true; });
  if (asked) asked();
  while (!done) context->iteration(true);
  counting.disconnect();
  bool painted = false;
  auto id = window.get_frame_clock()->signal_paint().connect([&] { painted = true; });
  window.queue_draw();
  while (!painted) context->iteration(true);
  id.disconnect();
  return frames;
}

double ours_seconds(Gtk::Window& window, interface::assistant::ChatPane& pane) {
  pane.button_new_clicked_handler();
  const double start = bench::now_seconds();
  ask_and_show(window, pane);
  return bench::now_seconds() - start;
}

// The answer of the pane's one question is held and shown as the service sent it.
void check_answer(interface::assistant::ChatPane& pane, const std::string& sent) {
  if (pane.get_conversation().size() != 2 || pane.get_conversation()[1]->get_content() != sent)
    bench::fail("the answer held is not the one sent");
  auto* buffer = GTK_TEXT_BUFFER(pane.get_host_editor().buffer);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  const std::string shown = text;
  g_free(text);
  const auto header = shown.find("\nassistant @ ");
  const auto body = header == std::string::npos ? header : shown.find('\n', header + 1);
  if (body == std::string::npos || shown.compare(body + 1, std::string::npos, sent + "\n") != 0)
    bench::fail("the answer shown is not the one sent");
}

std::shared_ptr<interface::setting::UserSetting> bench_settings(const std::string& base) {
  auto settings = interface::setting::UserSetting::create();
  auto provider = interface::setting::LanguageProvider::create();
  provider->set_name("bench");
  provider->set_title("Bench");
  provider->set_api_url(base);
  auto model = interface::setting::LanguageModel::create();
  model->set_name("bench-model");
  provider->get_models().push_back(model);
  settings->get_assistant()->get_providers().push_back(provider);
  settings->get_assistant()->set_default_provider("bench");
  settings->get_assistant()->set_default_model("bench-model");
  return settings;
}

void measure_unpaced(Gtk::Window& window, interface::assistant::ChatPane& pane, const std::string& url, int control,
                     int answers) {
  const std::string sent = joined(answer());
  std::vector<double> ours, reference;
  curl_seconds(url);  // warm-up of both
  ours_seconds(window, pane);
  for (int round = 1; round <= ROUNDS; ++round) {
    const double r = curl_seconds(url);
    const double o = ours_seconds(window, pane);
    check_answer(pane, sent);
    std::printf("round %d: ours %.1f ms, reference %.1f ms\n", round, o * 1e3, r * 1e3);
    ours.push_back(o * 1e3);
    reference.push_back(r * 1e3);
  }

  // A request whose answer starts 3 s late: what the application spends while it waits.
  if (write(control, "w", 1) != 1 || read_line(answers) != "w") bench::fail("the service took no late start");
  pane.button_new_clicked_handler();
  auto context = Glib::MainContext::get_default();
  const std::size_t rendered = pane.get_rendered();
  bool done = false;
  pane.ask_async("wait", [&](const auto&) { done = true; });
  const double settle_until = bench::now_seconds() + 0.3;
  while (bench::now_seconds() < settle_until) context->iteration(false), g_usleep(1000);
  const double wall_start = bench::now_seconds(), cpu_start = cpu_seconds();
  while (pane.get_rendered() == rendered && !done) context->iteration(true);
  const double wall = bench::now_seconds() - wall_start, cpu = cpu_seconds() - cpu_start;
  while (!done) context->iteration(true);
  std::printf("waiting for the first byte: %.2f%% of one core over %.2f s\n", 100.0 * cpu / wall, wall);

  const double o = bench::median(ours), r = bench::median(reference);
  std::printf("assistant: ours %.1f ms, reference %.1f ms, ratio %.2f\n", o, r, o / r);
}

// GTK's floor for the paced answer: a bare text view in a window of the same size, given the same
// pieces on the pane's drawing pace and kept at its end, for the main thread's CPU time and frames.
double measure_floor(const std::vector<std::string>& deltas, int width, int height) {
  auto* window = new Gtk::Window();
  window->set_default_size(width, height);
  auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
  auto* view = Gtk::make_managed<Gtk::TextView>();
  view->set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  view->set_editable(false);
  view->set_monospace(true);
  scrolled->set_child(*view);
  window->set_child(*scrolled);
  window->present();
  auto context = Glib::MainContext::get_default();
  while (context->pending()) context->iteration(false);
  auto buffer = view->get_buffer();
  // Kept at the end by setting the adjustment as it grows: scrolling to a mark animates.
  auto adjustment = view->get_vadjustment();
  adjustment->signal_changed().connect(
      [adjustment] { adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size()); });
  constexpr int DRAW_EVERY_MS = 100;
  const std::size_t per_draw = DRAW_EVERY_MS / PACED_INTERVAL.count();
  std::size_t next = 0;
  int frames = 0;
  auto counting = window->get_frame_clock()->signal_paint().connect([&] { ++frames; });
  const double main_start = cpu_seconds(RUSAGE_THREAD), wall_start = bench::now_seconds();
  auto timer = Glib::signal_timeout().connect(
      [&] {
        std::string text;
        for (std::size_t i = 0; i < per_draw && next < deltas.size(); ++i) text += deltas[next++];
        buffer->insert(buffer->end(), text);
        return next < deltas.size();
      },
      DRAW_EVERY_MS);
  while (next < deltas.size()) context->iteration(true);
  bool painted = false;
  auto id = window->get_frame_clock()->signal_paint().connect([&] { painted = true; });
  window->queue_draw();
  while (!painted) context->iteration(true);
  id.disconnect();
  counting.disconnect();
  const double main_thread = cpu_seconds(RUSAGE_THREAD) - main_start, wall = bench::now_seconds() - wall_start;
  if (std::string(buffer->get_text()) != joined(deltas)) bench::fail("the bare view does not show the answer sent");
  std::printf("floor: a bare text view on the same pace: main thread %.1f ms CPU, %d frames over %.1f s\n",
              main_thread * 1e3, frames, wall);
  delete window;
  return main_thread * 1e3;
}

// Each round the pane and curl read one paced answer each, at the same time; both sides' CPU time
// counts from the question to the end of the answer (curl's from its start to its exit).
void measure_paced(Gtk::Window& window, interface::assistant::ChatPane& pane, const std::string& url) {
  const std::string sent = joined(paced_answer());
  StallWatch::install();
  std::vector<double> ours, reference, main_threads;
  double stall = 0;
  for (int round = 1; round <= PACED_ROUNDS; ++round) {
    pane.button_new_clicked_handler();
    // What the new session queued is drawn before the watch starts.
    auto context = Glib::MainContext::get_default();
    while (context->pending()) context->iteration(false);
    const double their_start = cpu_seconds(RUSAGE_CHILDREN);
    const pid_t curl = bench::spawn(curl_argv(url));
    const double wall_start = bench::now_seconds(), our_start = cpu_seconds(), main_start = cpu_seconds(RUSAGE_THREAD);
    // The stall counts from the question on: the click that asks also switches the pane's page.
    const int frames = ask_and_show(window, pane, StallWatch::restart);
    const double o = cpu_seconds() - our_start, wall = bench::now_seconds() - wall_start;
    const double main_thread = cpu_seconds(RUSAGE_THREAD) - main_start;
    const double round_stall = static_cast<double>(StallWatch::longest) / 1e6;
    int status = 0;
    if (!bench::wait_for(curl, 60, &status)) bench::fail("curl did not end");
    if (status != 0) bench::fail("curl failed: " + bench::describe_status(status));
    const double r = cpu_seconds(RUSAGE_CHILDREN) - their_start;
    check_answer(pane, sent);
    std::printf(
        "round %d: ours %.1f ms CPU (main thread %.1f ms, %d frames) over %.1f s, longest stall %.1f ms; reference "
        "%.1f ms "
        "CPU\n",
        round, o * 1e3, main_thread * 1e3, frames, wall, round_stall * 1e3, r * 1e3);
    ours.push_back(o * 1e3);
    reference.push_back(r * 1e3);
    main_threads.push_back(main_thread * 1e3);
    stall = std::max(stall, round_stall);
  }
  const double floor = measure_floor(paced_answer(), window.get_width(), window.get_height());
  std::printf("the pane's main thread against that floor: ratio %.2f\n", bench::median(main_threads) / floor);
  std::printf("longest main-loop stall of all rounds: %.1f ms (target at most %.0f ms)\n", stall * 1e3,
              PACED_STALL_TARGET * 1e3);
  const double o = bench::median(ours), r = bench::median(reference);
  std::printf("assistant paced: ours %.1f ms, reference %.1f ms, ratio %.2f\n", o, r, o / r);
}

int measure(const char* self, bool paced) {
  bench::ensure_display();
  int control = -1, answers = -1;
  const unsigned port = start_service(self, paced, control, answers);
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/v1";
  if (paced)
    std::printf("service: %d events, one each %lld ms\n", PACED_EVENTS, static_cast<long long>(PACED_INTERVAL.count()));
  else std::printf("service: %d events of %zu bytes, unpaced\n", EVENTS, ANSWER_BYTES / EVENTS);

  if (!gtk_init_check()) bench::fail("cannot open the display");
  interface::helpers::ensure_widget_types();
  auto settings = bench_settings(base);
  auto* window = new Gtk::Window();
  window->set_default_size(600, 900);
  auto* pane = Gtk::make_managed<interface::assistant::ChatPane>();
  window->set_child(*pane);
  window->present();
  bool ready = false;
  pane->initialize_async(vossa::supports::database::mysql::MySQLConnection::create(), settings,
                         [&](const auto&) { ready = true; });
  while (!ready) g_main_context_iteration(nullptr, TRUE);

  const std::string url = base + "/chat/completions";
  if (paced) measure_paced(*window, *pane, url);
  else measure_unpaced(*window, *pane, url, control, answers);
  delete window;
  close(control);
  close(answers);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "serve") return serve(std::atoi(argv[2]), std::string(argv[3]) == "paced");
  const bool paced = argc > 1 && std::string(argv[1]) == "paced";
  if (argc > 1 && !paced) {
    std::fprintf(stderr, "usage: %s [paced]\n", argv[0]);
    return 2;
  }
  return bench::run_main([&] { return measure(argv[0], paced); });
}
