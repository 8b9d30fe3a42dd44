/*
 * Connects a benchmark to its test server, times reference programs against it, and reads this
 * process's memory figures. An account read from the environment feeds two routes: a server
 * profile that opens a provider inside this process, and a command line for client programs run as
 * children. The reference runs share one clock and take their time from before the first child
 * starts until the children have ended. Problems found here go to fail(), which does not return,
 * so a caller that gets a figure back has a completed run.
 */
#include "bench/support/bench_server.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gio/gio.h>
#include <glib.h>

#include "bench/support/bench_process.hpp"

#include "marnel/setting/server.hpp"
#include "vossa/supports/database/connection_string.hpp"

namespace orvandel::bench {

BenchAccount bench_account() {
  const char* host = std::getenv("ORVANDEL_TEST_MYSQL_HOST");
  const char* port = std::getenv("ORVANDEL_TEST_MYSQL_PORT");
  const char* user = std::getenv("ORVANDEL_TEST_MYSQL_USER");
  const char* password = std::getenv("ORVANDEL_TEST_MYSQL_PASSWORD");
  // Only an unset variable stops the bench; one set to an empty string, such as an empty password,
  // is accepted. As fail() does not return, the four pointers are non-null below.
  if (!host || !port || !user || !password)
    fail(
        "no test server: run it through scripts/bench, or start one with "
        "scripts/test-server start && eval \"$(scripts/test-server env)\"");
  return {host, static_cast<unsigned>(std::strtoul(port, nullptr, 10)), user, password};
}

std::shared_ptr<model::setting::Server> bench_profile(const BenchAccount& account, const std::string& database) {
  auto server = model::setting::Server::create();
  server->set_driver("mysql");
  server->set_host(account.host);
  server->set_port(static_cast<std::uint16_t>(account.port));
  server->set_username(account.user);
  server->set_password(account.password);
  server->set_initial(database);
  return server;
}

std::shared_ptr<providers::supports::MySQLProvider> open_provider(const BenchAccount& account,
                                                                  const std::string& database) {
  auto server = bench_profile(account, database);
  auto provider = providers::supports::MySQLProvider::create();
  provider->open(*server, vossa::supports::database::ConnectionString::build_mysql(*server));
  return provider;
}

// The steady clock is not moved by changes to the system time, so the difference of two calls is a
// true duration; one value alone means nothing.
double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// `--no-defaults` has to stay the first option, or the client programs do not accept it; it keeps
// option files on the machine from changing a run. With `--protocol=tcp` a host of "localhost"
// still uses the given port instead of the Unix socket.
std::vector<std::string> reference_command(const BenchAccount& account, const std::string& program) {
  return {program,
          "--no-defaults",
          "--protocol=tcp",
          "--default-character-set=utf8mb4",
          "-h",
          account.host,
          "-P",
          std::to_string(account.port),
          "-u",
          account.user};
}

double run_reference(const BenchAccount& account, const std::vector<std::string>& command, const std::string& output,
                     const std::string& input) {
  // These pointers borrow the strings in `command`, which must stay unchanged until the spawn; the
  // closing null marks the end of the vector.
  std::vector<const char*> argv;
  for (const auto& argument : command) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  // Standard output is silenced only when no file is named, since the launcher gives the stream
  // one destination. Standard error is piped in both cases, for the failure message.
  const auto flags = output.empty() ? G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE
                                    : G_SUBPROCESS_FLAGS_STDERR_PIPE;
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(flags));
  // A reference program does not outlive a bench that dies under it.
  g_subprocess_launcher_set_child_setup(
      launcher, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, nullptr);
  if (!output.empty()) g_subprocess_launcher_set_stdout_file_path(launcher, output.c_str());
  if (!input.empty()) g_subprocess_launcher_set_stdin_file_path(launcher, input.c_str());
  // The environment carries the password, so it does not show in the process list's command lines.
  g_subprocess_launcher_setenv(launcher, "MYSQL_PWD", account.password.c_str(), TRUE);
  GError* error = nullptr;
  GBytes* errors = nullptr;
  const double start = now_seconds();
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  // Communicating drains standard error while waiting for the exit, so a talkative program cannot
  // block on a full pipe. If the spawn fails, `process` is null and the later calls are skipped.
  const bool ok = process && g_subprocess_communicate(process, nullptr, nullptr, nullptr, &errors, &error) &&
                  g_subprocess_get_successful(process);
  const double seconds = now_seconds() - start;
  if (process) g_object_unref(process);
  g_object_unref(launcher);
  if (!ok) {
    gsize size = 0;
    const char* text = errors ? static_cast<const char*>(g_bytes_get_data(errors, &size)) : nullptr;
    // `error` is set when the spawn or the communication failed; a program that merely exits with
    // a non-zero status leaves it null, and its standard error is used. The bytes have no closing
    // null, hence the explicit size.
    std::string why = error ? std::string(error->message) : std::string(text ? text : "", size);
    // One line: the program's own lines joined.
    while (!why.empty() && why.back() == '\n') why.pop_back();
    for (auto& c : why)
      if (c == '\n') c = ' ';
    fail(command.front() + " failed: " + why);
  }
  if (errors) g_bytes_unref(errors);
  return seconds;
}

double run_reference_client(const BenchAccount& account, const std::vector<std::string>& arguments,
                            const std::string& output, const std::string& input) {
  auto command = reference_command(account, "mariadb");
  // The caller's arguments go after the connection options, which keeps `--no-defaults` in front.
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_reference(account, command, output, input);
}

// Sorts its own copy, so the caller's order of runs is kept. It needs at least one value: {3, 1,
// 2} gives index 1, the value 2, and four runs give the third smallest.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

namespace {
// Finds a line such as "VmRSS:    1234 kB" and returns 1234: stoll skips the blanks and stops at
// the unit. The colon in the prefix keeps a longer field name from matching, and a field that is
// absent gives 0.
long long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
  return 0;
}
}  // namespace

double dump_into(const BenchAccount& account, const std::string& database, const std::string& table,
                 const std::string& into) {
  std::vector<std::string> dump = reference_command(account, "mariadb-dump");
  dump.insert(dump.end(), {"--quick", "--extended-insert", database, table});
  std::vector<std::string> client = reference_command(account, "mariadb");
  client.push_back(into);

  // The vectors are taken by reference because the result points into their strings; `dump` and
  // `client` must stay unchanged until both spawns are done.
  auto argv = [](std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
  };
  auto dump_argv = argv(dump);
  auto client_argv = argv(client);
  // g_environ_setenv takes over the copy of the environment and returns the array to use from then
  // on, which g_strfreev releases below.
  gchar** envp = g_environ_setenv(g_get_environ(), "MYSQL_PWD", account.password.c_str(), TRUE);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) fail("pipe failed");
  // Without G_SPAWN_DO_NOT_REAP_CHILD the children would not be left for the waitpid calls below,
  // which need their exit statuses.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
  GPid dump_pid = 0, client_pid = 0;
  GError* error = nullptr;
  const double start = now_seconds();
  // The dump writes into the pipe and the client reads from it, both running at once. The client
  // is not started when the dump could not be.
  bool spawned = g_spawn_async_with_fds(nullptr, dump_argv.data(), envp, flags, nullptr, nullptr, &dump_pid, -1,
                                        pipe_fds[1], -1, &error) &&
                 g_spawn_async_with_fds(nullptr, client_argv.data(), envp, flags, nullptr, nullptr, &client_pid,
                                        pipe_fds[0], -1, -1, &error);
  // Both ends must be closed here before waiting: the client sees the end of its input only once
  // no writer is left, and a dump whose client died would otherwise block on a full pipe.
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  g_strfreev(envp);
  int dump_status = 0, client_status = 0;
  // A pid still 0 belongs to a program that never started. Its status stays 0, which reads as
  // success, so `spawned` is checked as well.
  if (dump_pid) waitpid(dump_pid, &dump_status, 0);
  if (client_pid) waitpid(client_pid, &client_status, 0);
  const double took = now_seconds() - start;
  if (!spawned || !g_spawn_check_wait_status(dump_status, nullptr) ||
      !g_spawn_check_wait_status(client_status, nullptr))
    fail(std::string("the reference tools failed") + (error ? std::string(": ") + error->message : ""));
  return took;
}

void fresh_database(providers::contracts::IProvider& provider, const std::string& name) {
  // IF EXISTS lets this work on a server that does not have the database yet.
  provider.execute_affect("DROP DATABASE IF EXISTS `" + name + "`");
  provider.execute_affect("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4");
}

std::string seconds_figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// The kernel's kB here are units of 1024 bytes.
long long resident_bytes() { return status_kib("VmRSS") * 1024; }
long long peak_resident_bytes() { return status_kib("VmHWM") * 1024; }

void reset_peak_resident() {
  // Writing 5 to clear_refs starts the peak (VmHWM) again from the present resident size.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Counts in millions of bytes, not in MiB: 12345678 gives "12.3 MB" and 1048576 gives "1.0 MB".
std::string megabytes(long long bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

}  // namespace orvandel::bench
