#include "interface/actions/core/workspace_actions.hpp"

#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>

#include "interface/app/o_application.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions::core {

using vossa::foundation::LoggingService;

WorkspaceActions::WorkspaceActions() {
  m_name = "workspace";
  m_title = _("Workspace");
  m_description = _("Workspace actions");
  add("query", [this] { open_page("QueryView", _("New query"), "orvandel-object-query", false); });
  add("open", [this] { action_open(); });
  add("execute", [this] { action_execute(); });
  add("search", [this] { open_page("SearchView", _("Search object"), "orvandel-feature-search", true); });
  add("tab_save", [this] {
    if (auto* workspace = current_workspace()) workspace->action_tab_save();
  });
  add("favorite", [this] {
    if (auto* workspace = current_workspace()) workspace->action_favorite();
  });
  add("tab_pin", [this] {
    if (auto* workspace = current_workspace()) workspace->action_tab_pin();
  });
  add("tab_unpin", [this] {
    if (auto* workspace = current_workspace()) workspace->action_tab_unpin();
  });
  add("tab_close_this", [this] {
    if (auto* workspace = current_workspace()) workspace->action_tab_close_this();
  });
  // Offered by the page menu of earlier versions; they close nothing.
  for (const char* name : {"tab_close_saved", "tab_close_others", "tab_close_right", "tab_close_all"}) add(name, [] {});

  // The status bar's editor settings: their states show in its menus. The SQL editor pages apply
  // them to their editor.
  auto stateful = [this](const char* name, const char* type, Glib::VariantBase state) {
    auto action = type ? Gio::SimpleAction::create(name, Glib::VariantType(type), state)
                       : Gio::SimpleAction::create(name, Glib::VariantType(), state);
    action->signal_activate().connect([action](const Glib::VariantBase& parameter) {
      if (parameter.gobj())
        action->set_state(parameter);
      else if (action->get_state_variant().is_of_type(Glib::VARIANT_TYPE_BOOL))
        action->set_state(Glib::Variant<bool>::create(
            !Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(action->get_state_variant()).get()));
    });
    m_group->add_action(action);
  };
  stateful("auto-indent", nullptr, Glib::Variant<bool>::create(true));
  stateful("indent-style", "s", Glib::Variant<Glib::ustring>::create("tab"));
  stateful("indent-width", "i", Glib::Variant<int>::create(-1));
  stateful("tabkey-width", "i", Glib::Variant<int>::create(4));
  stateful("line-ending", "i", Glib::Variant<int>::create(2));
  stateful("language", "s", Glib::Variant<Glib::ustring>::create("stdsql"));
  stateful("encoding", "s", Glib::Variant<Glib::ustring>::create("UTF-8"));
}

workspace::Workspace* WorkspaceActions::current_workspace() const {
  if (m_source) return m_source();
  auto* app = get_app();
  auto* window = app ? app->get_workbench() : nullptr;
  return window ? window->get_workspace() : nullptr;
}

void WorkspaceActions::open_page(const char* type_name, const std::string& title, const char* icon, bool reuse) {
  auto* workspace = current_workspace();
  if (!workspace) return;
  const auto* type = workspace::PageRegistry::get_default().find(type_name);
  if (!type) {
    LoggingService::warning(nullptr, "Page type is not registered: %s", type_name);
    return;
  }
  // The object list in front says which database the new page works in.
  std::string database, schema;
  if (auto* explorer = workspace->get_explorer()) {
    database = explorer->get_database();
    schema = explorer->get_schema();
  } else if (auto connection = workspace->get_connection(); connection && connection->get_server()) {
    database = connection->get_server()->get_initial();
  }
  workspace->build_page(*type, title, icon, database, schema, "", "", reuse, false);
}

void WorkspaceActions::action_open() {
  // Opening files into pages needs the query and model pages, which bind themselves to files.
  LoggingService::warning(nullptr, "Page type is not registered: %s", "QueryView");
}

void WorkspaceActions::action_execute() {
  LoggingService::warning(nullptr, "Failed to activate action: %s", "workspace.execute");
}

}  // namespace orvandel::interface::actions::core
