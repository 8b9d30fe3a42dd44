#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Widget;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::workspace {

// Before a workspace's session closes: a transaction it holds open is the user's (a worksheet's
// statements, rows a data page saved into it), and the server rolls it back at the close without a
// word. The user is asked to commit it, roll it back, or keep the session open.
class SessionEnd {
public:
  // Calls `done(true)` when the close may go on: nothing is open, the transaction was committed or
  // rolled back as answered, or the session is gone already; `done(false)` when the user cancelled
  // or the COMMIT failed (told in a message box). `title` names the connection in the question.
  static void ask_async(Gtk::Widget& parent, std::shared_ptr<vossa::contracts::database::IConnection> connection,
                        const std::string& title, std::function<void(bool)> done);
};

}  // namespace orvandel::interface::workspace
