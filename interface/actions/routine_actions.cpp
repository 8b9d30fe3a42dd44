#include "interface/actions/routine_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/objects/routine_view.hpp"

namespace orvandel::interface::actions {

RoutineActions::RoutineActions() {
  m_name = "routine";
  m_title = _("Function view");
  m_description = _("Function view actions");
  // Another kind of page has no such command; a loadable function runs nothing.
  add("execute", [this] {
    if (auto* view = m_finder.find_as<objects::ExecutableRoutineView>(get_app())) view->parse_and_execute_sql();
  });
  add("debug", [this] {
    auto* view = m_finder.find_as<objects::RoutineView>(get_app());
    if (!view) return;
    if (view->get_dirty() || view->get_object().empty()) {
      dialogs::MessageBox::error(*view, _("The function / procedure not yet saved"), "");
      return;
    }
    if (auto* executable = dynamic_cast<objects::ExecutableRoutineView*>(view)) executable->debug_with_parameters();
  });
  add("beautify", [this] {
    if (auto* view = m_finder.find_as<contracts::IViewExecutable>(get_app())) view->beautify();
  });
  add("minify", [this] {
    if (auto* view = m_finder.find_as<contracts::IViewExecutable>(get_app())) view->minify();
  });
  add("save", [this] {
    if (auto* view = m_finder.find_as<objects::RoutineView>(get_app())) view->save_async([](const auto&) {});
  });
  add("output", [this] {
    if (auto* view = m_finder.find_as<objects::ExecutableRoutineView>(get_app())) view->toggle_output();
  });
}

}  // namespace orvandel::interface::actions
