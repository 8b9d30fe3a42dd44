#pragma once

#include <string>

namespace orvandel::interface::contracts::ide {

class IWorkbench;

// The application object, as feature code sees it: the first step of the walk application ->
// workbench -> current workspace -> current worksheet.
class IApplication {
public:
  virtual ~IApplication() = default;

  // The main window; null before the application has been activated.
  virtual IWorkbench* get_workbench2() = 0;
  // The user-data folder: Profile (server profiles, accelerators) and one folder per connection;
  // empty before start-up.
  virtual const std::string& get_document() const = 0;

  // The running application when it answers this contract; null in a process without one.
  static IApplication* get_default();
};

}  // namespace orvandel::interface::contracts::ide
