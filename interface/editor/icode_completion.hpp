#pragma once

#include <string>

namespace orvandel::interface::editor {

// What a code editor asks of the completion and call tips it owns: binding to a connection,
// switching on and off as the editor settings say, and closing what is open over the text.
class ICodeCompletion {
public:
  virtual ~ICodeCompletion() = default;

  virtual void initialize(const std::string& uuid_conn, const std::string& provider) = 0;
  virtual void enable() = 0;
  virtual void disable() = 0;
  // Closes the proposals popup and the call tip when they are open.
  virtual void hide() = 0;
};

}  // namespace orvandel::interface::editor
