#pragma once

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

  // Empty when there is no statement.
  static std::string text(const std::vector<std::string>& statements);
  // The statements closed, without the head and the foot.
  static std::string statements(const std::vector<std::string>& statements);
  static const char* head();
  static const char* foot();
  // One statement with its terminator and line end.
  static std::string closed(const std::string& statement);
};

}  // namespace orvandel::vossa::transform
