#include "interface/actions/sql_view_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/builder/sql_builder_dialog.hpp"
#include "interface/objects/standard_view.hpp"

namespace orvandel::interface::actions {

SqlViewActions::SqlViewActions() {
  m_name = "sqlview";
  m_title = _("Query view");
  m_description = _("Query view actions");
  // Another kind of page has no such command.
  add("execute", [this] {
    if (auto* view = m_finder.find_as<objects::StandardView>(get_app())) view->parse_and_execute_sql();
  });
  add("builder", [this] {
    auto* view = m_finder.find_as<objects::StandardView>(get_app());
    auto connection = view ? view->get_connection() : nullptr;
    if (!connection) return;
    // The dialog owns itself once presented; its statement goes into the definition.
    auto* dialog = new builder::SqlBuilderDialog();
    dialog->initialize(connection);
    dialog->present_over(*view);
  });
  add("beautify", [this] {
    if (auto* view = m_finder.find_as<contracts::IViewExecutable>(get_app())) view->beautify();
  });
  add("minify", [this] {
    if (auto* view = m_finder.find_as<contracts::IViewExecutable>(get_app())) view->minify();
  });
  add("save", [this] {
    if (auto* view = m_finder.find_as<objects::StandardView>(get_app())) view->save_async([](const auto&) {});
  });
  add("output", [this] {
    if (auto* view = m_finder.find_as<objects::StandardView>(get_app())) view->toggle_output();
  });
}

}  // namespace orvandel::interface::actions
