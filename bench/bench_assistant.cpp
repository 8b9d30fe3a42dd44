// A 2 MB answer streamed in 20,000 events by a local AI service into the chat pane, until the last
// piece is drawn, against `curl -N` reading the same stream, in the same run:
//   assistant: ours <ms>, reference <ms>, ratio <ours/reference>
// and the share of one core the application uses while a request waits for its first byte.
// The service runs in a child process and writes as fast as the reader takes; the pane runs on the
// bench's display (an Xvfb started here when there is none).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/assistant/chat_pane.hpp"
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

// Runs the service until its parent closes the `control` pipe; its port goes to standard output.
int serve(int control) {
  tests::FakeAiServer server(tests::FakeAiServer::Flavour::OPENAI);
  tests::FakeAiServer::Script script;
  script.deltas = answer();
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
unsigned start_service(const char* self, int& control, int& answers) {
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) bench::fail("no pipe for the service");
  bench::SpawnOptions options;
  options.stdout_fd = from_child[1];
  options.keep_fd = to_child[0];
  bench::spawn({self, "serve", std::to_string(to_child[0])}, options);
  close(to_child[0]);
  close(from_child[1]);
  control = to_child[1];
  answers = from_child[0];
  const std::string port = read_line(answers);
  if (port.empty()) bench::fail("the service did not start");
  return static_cast<unsigned>(std::atoi(port.c_str()));
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double curl_seconds(const std::string& url, const std::string& body) {
  const double start = bench::now_seconds();
  const auto captured = bench::run_captured(
      {"curl", "-N", "-s", "-S", "-o", "/dev/null", "-X", "POST", "-H", "Content-Type: application/json", "-H",
       "Accept: application/json", "--data-binary", body, url},
      120);
  const double seconds = bench::now_seconds() - start;
  if (captured.timed_out || captured.status != 0)
    bench::fail("curl failed: " + (captured.timed_out ? std::string("timed out") : captured.output));
  return seconds;
}

// Asks and runs the main loop until the answer has ended and a frame showing it was painted.
double ours_seconds(Gtk::Window& window, interface::assistant::ChatPane& pane) {
  auto context = Glib::MainContext::get_default();
  pane.button_new_clicked_handler();
  const double start = bench::now_seconds();
  bool done = false;
  pane.ask_async("bench", [&](const auto&) { done = true; });
  while (!done) context->iteration(true);
  bool painted = false;
  auto id = window.get_frame_clock()->signal_paint().connect([&] { painted = true; });
  window.queue_draw();
  while (!painted) context->iteration(true);
  id.disconnect();
  return bench::now_seconds() - start;
}

int measure(const char* self) {
  bench::ensure_display();
  int control = -1, answers = -1;
  const unsigned port = start_service(self, control, answers);
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/v1";
  std::printf("service: %d events of %zu bytes, unpaced\n", EVENTS, ANSWER_BYTES / EVENTS);

  if (!gtk_init_check()) bench::fail("cannot open the display");
  interface::helpers::ensure_widget_types();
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

  auto* window = new Gtk::Window();
  window->set_default_size(600, 900);
  auto* pane = Gtk::make_managed<interface::assistant::ChatPane>();
  window->set_child(*pane);
  window->present();
  bool ready = false;
  pane->initialize_async(vossa::supports::database::mysql::MySQLConnection::create(), settings,
                         [&](const auto&) { ready = true; });
  while (!ready) g_main_context_iteration(nullptr, TRUE);

  const std::string body = R"J({"model":"bench-model","stream":true,"messages":[{"role":"user","content":"bench"}]})J";
  std::vector<double> ours, reference;
  curl_seconds(base + "/chat/completions", body);  // warm-up of both
  ours_seconds(*window, *pane);
  for (int round = 1; round <= ROUNDS; ++round) {
    const double r = curl_seconds(base + "/chat/completions", body);
    const double o = ours_seconds(*window, *pane);
    if (pane->get_conversation().size() != 2 ||
        pane->get_conversation()[1]->get_content().size() < ANSWER_BYTES - EVENTS)
      bench::fail("the answer did not arrive whole");
    std::printf("round %d: ours %.1f ms, reference %.1f ms\n", round, o * 1e3, r * 1e3);
    ours.push_back(o * 1e3);
    reference.push_back(r * 1e3);
  }

  // A request whose answer starts 3 s late: what the application spends while it waits.
  if (write(control, "w", 1) != 1 || read_line(answers) != "w") bench::fail("the service took no late start");
  pane->button_new_clicked_handler();
  auto context = Glib::MainContext::get_default();
  const std::size_t rendered = pane->get_rendered();
  bool done = false;
  pane->ask_async("wait", [&](const auto&) { done = true; });
  const double settle_until = bench::now_seconds() + 0.3;
  while (bench::now_seconds() < settle_until) context->iteration(false), g_usleep(1000);
  const double wall_start = bench::now_seconds(), cpu_start = cpu_seconds();
  while (pane->get_rendered() == rendered && !done) context->iteration(true);
  const double wall = bench::now_seconds() - wall_start, cpu = cpu_seconds() - cpu_start;
  while (!done) context->iteration(true);
  std::printf("waiting for the first byte: %.2f%% of one core over %.2f s\n", 100.0 * cpu / wall, wall);

  delete window;
  close(control);
  close(answers);
  const double o = bench::median(ours), r = bench::median(reference);
  std::printf("assistant: ours %.1f ms, reference %.1f ms, ratio %.2f\n", o, r, o / r);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "serve") return serve(std::atoi(argv[2]));
  return bench::run_main([&] { return measure(argv[0]); });
}
