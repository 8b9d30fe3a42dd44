#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::objects {
class ExecutableRoutineView;
class RoutineView;
}  // namespace orvandel::interface::objects

namespace orvandel::interface::actions {

// The "routine" action group: the function and procedure editors' runs, output, save, beautify and
// minify. A test run needs the routine saved as shown; neither run starts while one is on its way.
class RoutineActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it. `executable` is the same page when
  // it runs (a function or a procedure), null for a routine in another language.
  explicit RoutineActions(objects::RoutineView* view = nullptr, objects::ExecutableRoutineView* executable = nullptr);

private:
  objects::RoutineView* m_view;
  objects::ExecutableRoutineView* m_executable;
};

}  // namespace orvandel::interface::actions
