#include "interface/actions/search_actions.hpp"

#include <algorithm>
#include <functional>
#include <optional>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/intellisense/member_detail.hpp"
#include "interface/mixin/exploration.hpp"
#include "interface/objects/editors/editor_pages.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/objects/tools/explorer_view.hpp"
#include "interface/objects/tools/search_view.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/db_meta_type.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::interface::actions {

using intellisense::MemberType;
using model::meta::DbObject;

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
  add("open", [this] { on_search_page([](auto& workspace, auto& view) { open(workspace, view); }); });
  add("edit", [this] { on_search_page([](auto& workspace, auto& view) { edit(workspace, view); }); });
  add("query",
      [this] { on_search_page([](auto& workspace, auto& view) { query(workspace, view, records_limit()); }); });
  add("source", [this] { on_search_page([](auto& workspace, auto& view) { source(workspace, view); }); });
}

std::string SearchActions::query_text(objects::SearchView& view, const intellisense::MemberDetail& member, int limit) {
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
      return statement->show_content(member.get_database(), member.get_schema(), member.get_entity(), quoted, "", "", 0,
                                     limit);
    }
    default: return {};
  }
}

objects::QueryView* SearchActions::query(contracts::ide::IWorkspace& workspace, objects::SearchView& view, int limit) {
  auto member = view.get_selected();
  if (!member) return nullptr;
  const std::string title = Glib::ustring::compose(_("%1 - Query"), member->get_name());
  auto* page = dynamic_cast<objects::QueryView*>(workspace.build_page(
      contracts::ide::PageType::of<objects::QueryView>("QueryView"), title, "orvandel-object-query",
      member->get_database(), member->get_schema(), member->get_name(), "", false, false));
  if (page) page->set_sql(query_text(view, *member, limit));
  return page;
}

contracts::ide::IWorksheet* SearchActions::open(contracts::ide::IWorkspace& workspace, objects::SearchView& view) {
  auto member = view.get_selected();
  if (!member) return nullptr;
  const auto category = member->get_category();
  if (category == MemberType::DATABASE || category == MemberType::SCHEMA) {
    auto* explorer = dynamic_cast<objects::ExplorerView*>(workspace.get_explorer());
    g_return_val_if_fail(explorer != nullptr, nullptr);
    auto connection = explorer->get_connection();
    auto server = connection ? connection->get_server() : nullptr;
    const std::string provider = server ? server->get_provider() : "";
    // Servers without schemas list a database's tables at once.
    if (category == MemberType::DATABASE && provider != "MySQL" && provider != "MariaDB")
      explorer->explore(DbObject::SCHEMA, member->get_database(), member->get_name(), "orvandel-object-schema", "");
    else explorer->explore(DbObject::TABLE, member->get_database(), member->get_name(), "orvandel-object-table", "");
    return nullptr;
  }
  if (category != MemberType::TABLE && category != MemberType::VIEW && category != MemberType::COLUMN) return nullptr;
  const auto* type = workspace.get_page_type("ContentView");
  if (!type) {
    g_warning("Page type is not registered: %s", "ContentView");
    return nullptr;
  }
  const std::string table = category == MemberType::COLUMN ? member->get_entity() : member->get_name();
  return workspace.build_page(*type, table,
                              category == MemberType::VIEW ? "orvandel-object-view" : "orvandel-object-table",
                              member->get_database(), member->get_schema(), table, "", false, false);
}

contracts::ide::IWorksheet* SearchActions::edit(contracts::ide::IWorkspace& workspace, objects::SearchView& view) {
  auto member = view.get_selected();
  if (!member) return nullptr;
  auto connection = view.get_connection();
  std::optional<DbObject> kind;
  switch (member->get_category()) {
    case MemberType::DATABASE: {
      auto server = connection ? connection->get_server() : nullptr;
      if (!server || server->get_provider() != "SQLite") kind = DbObject::DATABASE;
      break;
    }
    case MemberType::TABLE:
    case MemberType::COLUMN: kind = DbObject::TABLE; break;
    case MemberType::VIEW: kind = DbObject::VIEW; break;
    case MemberType::FUNCTION:
    case MemberType::PROCEDURE: {
      const bool function = member->get_category() == MemberType::FUNCTION;
      auto inspector = connection ? connection->inspector() : nullptr;
      if (!inspector) break;
      const auto explorable = inspector->support(vossa::contracts::database::DbMetaType::EXPLORABLE);
      if (std::find(explorable.begin(), explorable.end(), function ? "function" : "procedure") != explorable.end())
        kind = function ? DbObject::FUNCTION : DbObject::PROCEDURE;
      break;
    }
    default: break;
  }
  const auto* editor = kind ? objects::EditorPage::of(*kind) : nullptr;
  if (!editor) return nullptr;
  const auto* type = workspace.get_page_type(editor->type);
  if (!type) {
    g_warning("Page type is not registered: %s", editor->type);
    return nullptr;
  }
  if (*kind == DbObject::DATABASE)
    return workspace.build_page(*type, member->get_name(), editor->icon, member->get_name(), member->get_name(),
                                member->get_name(), "", false, false);
  // A column is edited on its table.
  const std::string object = member->get_category() == MemberType::COLUMN ? member->get_entity() : member->get_name();
  return workspace.build_page(*type, object, editor->icon, member->get_database(), member->get_schema(), object, "",
                              false, false);
}

objects::QueryView* SearchActions::source(contracts::ide::IWorkspace& workspace, objects::SearchView& view) {
  auto member = view.get_selected();
  if (!member) return nullptr;
  auto* page = dynamic_cast<objects::QueryView*>(
      workspace.build_page(contracts::ide::PageType::of<objects::QueryView>("QueryView"),
                           Glib::ustring::compose(_("%1 - Source"), member->get_name()), "orvandel-object-query",
                           member->get_database(), member->get_schema(), member->get_name(), "", false, false));
  auto connection = view.get_connection();
  if (!page || !connection) return page;
  std::optional<DbObject> kind;
  switch (member->get_category()) {
    case MemberType::DATABASE:
    case MemberType::KEYWORD: kind = DbObject::DATABASE; break;
    case MemberType::SCHEMA: kind = DbObject::SCHEMA; break;
    case MemberType::TABLE: kind = DbObject::TABLE; break;
    case MemberType::VIEW: kind = DbObject::VIEW; break;
    case MemberType::FUNCTION: kind = DbObject::FUNCTION; break;
    case MemberType::PROCEDURE: kind = DbObject::PROCEDURE; break;
    default: break;
  }
  // A column or other member has no source of its own: its page stays empty.
  if (!kind) return page;
  // The page may close before the worker answers: closing it cancels the read.
  auto exploration = std::make_shared<mixin::Exploration>(connection);
  connection->run_async<std::string>(
      [exploration, kind = *kind, database = member->get_database(), schema = member->get_schema(),
       name = member->get_name()] { return exploration->object_source(kind, database, schema, name); },
      [page](const std::shared_ptr<vossa::foundation::AsyncResult<std::string>>& result) {
        if (result->failed()) {
          dialogs::MessageBox::error(
              page,
              Glib::ustring::compose(_("Fetch object's source failed: %1"), helpers::error_message(result->error())),
              "");
          return;
        }
        page->set_sql(result->get());
      },
      page->get_cancellable());
  return page;
}

void SearchActions::on_search_page(const std::function<void(contracts::ide::IWorkspace&, objects::SearchView&)>& run) {
  auto* view = dynamic_cast<objects::SearchView*>(current_worksheet());
  g_return_if_fail(view != nullptr);
  auto* workspace = current_workspace();
  g_return_if_fail(workspace != nullptr);
  run(*workspace, *view);
}

}  // namespace orvandel::interface::actions
