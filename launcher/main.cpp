// The orvandel executable. Until the application object exists it reports its version and the
// connection details of the local sandbox server that scripts/run started.
#include <cstdlib>
#include <iostream>

#include "orvandel/config.hpp"

int main(int argc, char** argv) {
  std::cout << "Orvandel MySQL AI " << orvandel::config::version << "\n";
  const char* host = std::getenv("ORVANDEL_SANDBOX_HOST");
  const char* port = std::getenv("ORVANDEL_SANDBOX_PORT");
  const char* user = std::getenv("ORVANDEL_SANDBOX_USER");
  const char* password_file = std::getenv("ORVANDEL_SANDBOX_PASSWORD_FILE");
  if (host && port && user) {
    std::cout << "Local sandbox: " << user << "@" << host << ":" << port << ", database shop";
    if (password_file) std::cout << " (password in " << password_file << ")";
    std::cout << "\n";
  }
  return EXIT_SUCCESS;
}
