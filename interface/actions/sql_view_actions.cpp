#include "interface/actions/sql_view_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/builder/sql_builder_dialog.hpp"
#include "interface/objects/editors/standard_view.hpp"

namespace orvandel::interface::actions {

SqlViewActions::SqlViewActions(objects::StandardView* view) : m_view(view) {
  m_per_page = true;
  m_name = "sqlview";
  m_title = _("Query view");
  m_description = _("Query view actions");
  add("execute", [this] { m_view->parse_and_execute_sql(); });
  add("builder", [this] {
    auto connection = m_view->get_connection();
    if (!connection) return;
    // The dialog owns itself once presented; its statement goes into the definition.
    auto* dialog = new builder::SqlBuilderDialog();
    dialog->initialize(connection);
    dialog->present_over(*m_view);
  });
  add("beautify", [this] { m_view->beautify(); });
  add("minify", [this] { m_view->minify(); });
  add("save", [this] { m_view->save_async([](const auto&) {}); });
  follow_modified(m_view);
  add("output", [this] { m_view->toggle_output(); });
  if (!view) return;
  // The data preview is a run of the definition: one at a time.
  follow(view->signal_running().connect([this](bool running) { set_enabled("execute", !running); }));
  set_enabled("execute", !view->is_running());
}

}  // namespace orvandel::interface::actions
