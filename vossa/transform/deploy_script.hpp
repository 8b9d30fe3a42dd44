#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvandel::vossa::transform {

// The text of a synchronisation's statements as a script to be run later, by the `mariadb` client
// or the program's script runner alike: a head that gives the loading session what the run's own
// session has (UTF-8, values in +00:00, foreign key checks off, keys of 0 kept), each statement
// closed so that a comment at its end cannot take the terminator, a statement that holds a ";"
// (a trigger, routine or event body) between DELIMITER lines, and a foot that puts the session back.
class DeployScript {
public:
  DeployScript() = delete;

  // Bytes of a long script a page shows, about.
  static constexpr std::size_t SHOWN_BYTES = 4 << 20;

  // Empty when there is no statement.
  static std::string text(const std::vector<std::string>& statements);
  // The statements closed, without the head and the foot.
  static std::string statements(const std::vector<std::string>& statements);
  static const char* head();
  static const char* foot();
  // One statement with its terminator and line end.
  static std::string closed(const std::string& statement);

  // What write() wrote: the text's first bytes (up to `kept`), its statements and its length.
  struct Written {
    std::string head;
    std::size_t statements = 0;
    std::uint64_t bytes = 0;
  };
  // Hands each statement to the function it is given.
  using Produce = std::function<void(const std::function<void(std::string&&)>&)>;
  // Writes the script of the statements `produce` gives to `path` as they come, so that a long
  // script is never held whole: into a file of mode 0600 beside it, renamed into place once whole.
  // Nothing is written when there is no statement. Throws Glib::Error when the file cannot be written
  // (the partial file is removed), and what `produce` throws.
  static Written write(const std::string& path, const Produce& produce, std::size_t kept);

  // The script's first `kept` bytes or so (up to the end of a line), generating no more statements
  // than they need; `complete` when that is the whole script. Empty when there is no statement.
  struct Head {
    std::string text;
    bool complete = true;
  };
  static Head head_of(const Produce& produce, std::size_t kept);
};

}  // namespace orvandel::vossa::transform
