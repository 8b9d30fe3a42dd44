#include "interface/actions/search_actions.hpp"

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "interface/actions/core/worksheet_target.hpp"
#include "interface/app/o_application.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/intellisense/member_detail.hpp"
#include "interface/objects/query_view.hpp"
#include "interface/objects/search_view.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/workspace.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::interface::actions {

using intellisense::MemberType;

namespace {

int records_limit() {
  auto* container = vossa::foundation::Services::container();
  if (!container || !container->has<setting::UserSetting>()) return 1000;
  auto settings = container->resolve<setting::UserSetting>();
  return settings && settings->get_datagrid() ? settings->get_datagrid()->get_records_limit() : 1000;
}

}  // namespace

SearchActions::SearchActions() {
  m_name = "search";
  m_title = _("Search view");
  m_description = _("Search view actions");
  add("open", [] {});
  add("edit", [] {});
  add("query", [this] { action_query(); });
  add("source", [] {});
}

std::string SearchActions::query_text(objects::SearchView& view, const intellisense::MemberDetail& member,
                                      int limit) {
  auto connection = view.get_connection();
  auto statement = connection ? connection->statement() : nullptr;
  if (!statement) return {};
  switch (member.get_category()) {
    case MemberType::DATABASE:
    case MemberType::SCHEMA:
      return statement->show_content(member.get_database(), member.get_name(), "<NAME>", "*", "", "", 0, limit);
    case MemberType::TABLE:
    case MemberType::VIEW:
      return statement->show_content(member.get_database(), member.get_schema(), member.get_name(), "*", "", "", 0,
                                     limit);
    case MemberType::COLUMN: {
      // A column list passes as SQL: the name goes in as a quoted identifier.
      std::string quoted = "`";
      for (char c : member.get_name()) quoted += c == '`' ? std::string("``") : std::string(1, c);
      quoted += "`";
      return statement->show_content(member.get_database(), member.get_schema(), member.get_entity(), quoted, "",
                                     "", 0, limit);
    }
    default: return {};
  }
}

objects::QueryView* SearchActions::query(contracts::ide::IWorkspace& workspace, objects::SearchView& view,
                                         int limit) {
  auto member = view.get_selected();
  if (!member) return nullptr;
  const std::string title = Glib::ustring::compose(_("%1 - Query"), member->get_name());
  auto* page = dynamic_cast<objects::QueryView*>(
      workspace.build_page(contracts::ide::PageType::of<objects::QueryView>("QueryView"), title,
                           "orvandel-object-query", member->get_database(), member->get_schema(),
                           member->get_name(), "", false, false));
  if (page) page->set_sql(query_text(view, *member, limit));
  return page;
}

void SearchActions::action_query() {
  auto* view = dynamic_cast<objects::SearchView*>(core::current_worksheet(get_app()));
  g_return_if_fail(view != nullptr);
  auto* window = get_app() ? get_app()->get_workbench() : nullptr;
  auto* workspace = window ? window->get_workspace() : nullptr;
  g_return_if_fail(workspace != nullptr);
  query(*workspace, *view, records_limit());
}

}  // namespace orvandel::interface::actions
