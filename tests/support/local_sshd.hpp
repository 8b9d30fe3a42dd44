#pragma once

#include <string>
#include <vector>

#include <gio/gio.h>

#include "tests/vossa/log/log_test_support.hpp"

namespace orvandel::tests {

// Runs a program found on PATH and waits for it; false when it fails, with its error output in `error`.
bool run_program(const std::vector<std::string>& arguments, std::string& error);

// An sshd of the test's own on 127.0.0.1 that accepts one generated key ("client_key" in the
// folder) for the current user; stopped when this object goes.
// Tests that tunnel forward from the database port + 10000, which two of them cannot hold at once:
// a LocalSshd holds a lock across processes from its construction to its end, so they take turns.
class LocalSshd {
public:
  LocalSshd();
  ~LocalSshd();
  LocalSshd(const LocalSshd&) = delete;
  LocalSshd& operator=(const LocalSshd&) = delete;

  // Generates the keys and the configuration in `folder`, starts sshd and waits until it accepts.
  // False with `error` filled when it could not.
  bool start(const ScratchFolder& folder, std::string& error);
  unsigned port() const { return m_port; }

private:
  GSubprocess* m_sshd = nullptr;
  unsigned m_port = 0;
  int m_lock = -1;
};

}  // namespace orvandel::tests
