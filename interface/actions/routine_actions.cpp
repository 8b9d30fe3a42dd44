/*
 * Routes the routine page's commands through two pointers to the same page: m_view serves saving
 * and the saved-state check, m_executable the runs, formatting and output. With m_executable null
 * those latter commands do nothing, while saving still works. The view's running signal drives
 * whether both runs are enabled.
 */
#include "interface/actions/routine_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/objects/editors/routine_view.hpp"

namespace orvandel::interface::actions {

RoutineActions::RoutineActions(objects::RoutineView* view, objects::ExecutableRoutineView* executable)
    : m_view(view), m_executable(executable) {
  m_per_page = true;
  m_name = "routine";
  m_title = _("Function view");
  m_description = _("Function view actions");
  // A routine in another language runs nothing.
  add("execute", [this] {
    if (m_executable) m_executable->parse_and_execute_sql();
  });
  // The check comes before the m_executable test, so an unsaved routine gets the message even when
  // it cannot be run. An empty object name counts as unsaved too.
  add("debug", [this] {
    if (m_view->get_dirty() || m_view->get_object().empty()) {
      dialogs::MessageBox::error(*m_view, _("The function or procedure is not saved yet"), "");
      return;
    }
    if (m_executable) m_executable->debug_with_parameters();
  });
  add("beautify", [this] {
    if (m_executable) m_executable->beautify();
  });
  add("minify", [this] {
    if (m_executable) m_executable->minify();
  });
  add("save", [this] { m_view->save_async([](const auto&) {}); });
  follow_modified(m_view);
  add("output", [this] {
    if (m_executable) m_executable->toggle_output();
  });
  // There is no running signal to follow without an executable page, so this has to stay ahead of
  // the connect.
  if (!executable) return;
  // Both run on the editor's one run at a time.
  follow(executable->signal_running().connect([this](bool running) {
    set_enabled("execute", !running);
    set_enabled("debug", !running);
  }));
}

}  // namespace orvandel::interface::actions
