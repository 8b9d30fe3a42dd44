#pragma once

#include <string>

namespace orvandel::interface::editor {

// What a code editor asks of the completion and call tips it owns: binding to a connection, and
// switching on and off as the editor settings say.
class ICodeCompletion {
public:
  virtual ~ICodeCompletion() = default;

  virtual void initialize(const std::string& uuid_conn, const std::string& provider) = 0;
  virtual void enable() = 0;
  virtual void disable() = 0;
};

}  // namespace orvandel::interface::editor
