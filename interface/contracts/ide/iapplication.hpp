#pragma once

namespace orvandel::interface::contracts::ide {

class IWorkbench;

// The application object, as feature code sees it: the first step of the walk application ->
// workbench -> current workspace -> current worksheet.
class IApplication {
public:
  virtual ~IApplication() = default;

  // The main window; null before the application has been activated.
  virtual IWorkbench* get_workbench2() = 0;
};

}  // namespace orvandel::interface::contracts::ide
