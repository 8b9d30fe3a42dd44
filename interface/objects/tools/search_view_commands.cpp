// The result menu's commands of the search page: each opens a page for the selected result.
#include <algorithm>
#include <optional>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/mixin/exploration.hpp"
#include "interface/objects/editors/editor_pages.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/objects/tools/explorer_view.hpp"
#include "interface/objects/tools/search_view.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/db_meta_type.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::interface::objects {

using intellisense::MemberType;
using model::meta::DbObject;

// The text is built by the statement object of this page's connection, so it follows that server's
// dialect. Without a connection the result is empty.
std::string SearchView::query_text(const Member& member, int limit) const {
  auto connection = get_connection();
  auto statement = connection ? connection->statement() : nullptr;
  if (!statement) return {};
  switch (member.get_category()) {
    case MemberType::DATABASE:
    case MemberType::SCHEMA:
      // The result's own name goes in as the schema, for a database as well as for a schema.
      // "<NAME>" is left in the text for the user to replace with a table.
      return statement->show_content(member.get_database(), member.get_name(), "<NAME>", "*", "", "", 0, limit);
    case MemberType::TABLE:
    case MemberType::VIEW:
      return statement->show_content(member.get_database(), member.get_schema(), member.get_name(), "*", "", "", 0,
                                     limit);
    case MemberType::COLUMN: {
      // A column list passes as SQL: the name goes in as a quoted identifier.
      std::string quoted = "`";
      // A backtick inside the name is doubled so that it does not end the identifier: a`b becomes
      // `a``b`.
      for (char c : member.get_name()) quoted += c == '`' ? std::string("``") : std::string(1, c);
      quoted += "`";
      // For a column, get_entity() holds the table it belongs to, so that goes where a table
      // result passes its own name.
      return statement->show_content(member.get_database(), member.get_schema(), member.get_entity(), quoted, "", "", 0,
                                     limit);
    }
    default: return {};
  }
}

// The page is built first and filled afterwards. If the workspace returns no page, or one of
// another type, the cast gives null and no text is set.
QueryView* SearchView::query_selected(int limit) {
  auto member = get_selected();
  auto* workspace = get_workspace();
  if (!member || !workspace) return nullptr;
  const std::string title = Glib::ustring::compose(_("%1 - Query"), member->get_name());
  auto* page = dynamic_cast<QueryView*>(
      workspace->build_page(contracts::ide::PageType::of<QueryView>("QueryView"), title, "orvandel-object-query",
                            member->get_database(), member->get_schema(), member->get_name(), "", false, false));
  if (page) page->set_sql(query_text(*member, limit));
  return page;
}

// A null result does not mean failure: exploring a database or schema happens in the existing
// object list and returns null too.
contracts::ide::IWorksheet* SearchView::open_selected() {
  auto member = get_selected();
  auto* workspace = get_workspace();
  if (!member || !workspace) return nullptr;
  const auto category = member->get_category();
  if (category == MemberType::DATABASE || category == MemberType::SCHEMA) {
    auto* explorer = dynamic_cast<ExplorerView*>(workspace->get_explorer());
    // A workspace without an object list is treated as a programming error: GLib logs it and the
    // command ends.
    g_return_val_if_fail(explorer != nullptr, nullptr);
    // The provider is read from the object list's connection, not from this page's, because that
    // is the connection the list will load from.
    auto connection = explorer->get_connection();
    auto server = connection ? connection->get_server() : nullptr;
    // Without a server the provider is empty and matches neither name below, so a database then
    // lists its schemas.
    const std::string provider = server ? server->get_provider() : "";
    // Servers without schemas list a database's tables at once.
    if (category == MemberType::DATABASE && provider != "MySQL" && provider != "MariaDB")
      explorer->explore(DbObject::SCHEMA, member->get_database(), member->get_name(), "orvandel-object-schema", "");
    else explorer->explore(DbObject::TABLE, member->get_database(), member->get_name(), "orvandel-object-table", "");
    return nullptr;
  }
  // Keywords, functions and procedures end here: they have no rows to browse.
  if (category != MemberType::TABLE && category != MemberType::VIEW && category != MemberType::COLUMN) return nullptr;
  // The page type is looked up by name, so this code needs no header of the data browser; a type
  // that is not registered gives a warning and no page.
  const auto* type = workspace->get_page_type("ContentView");
  if (!type) {
    g_warning("Page type is not registered: %s", "ContentView");
    return nullptr;
  }
  // A column opens its whole table: for the column "id" of "orders" the page shows "orders", with
  // the table icon.
  const std::string table = category == MemberType::COLUMN ? member->get_entity() : member->get_name();
  return workspace->build_page(*type, contracts::ide::IWorkspace::data_page_title(table),
                               category == MemberType::VIEW ? "orvandel-object-view" : "orvandel-object-table",
                               member->get_database(), member->get_schema(), table, "", false, false);
}

// Works in two steps: the switch maps the result to an object kind, then the kind's editor entry
// names the page type to build. A result that leaves `kind` unset has no editor and returns null.
contracts::ide::IWorksheet* SearchView::edit_selected() {
  auto member = get_selected();
  auto* workspace = get_workspace();
  if (!member || !workspace) return nullptr;
  auto connection = get_connection();
  std::optional<DbObject> kind;
  switch (member->get_category()) {
    case MemberType::DATABASE: {
      auto server = connection ? connection->get_server() : nullptr;
      // A SQLite database gets no editor. With no server known the kind is still set, since the
      // provider cannot rule it out.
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
      // The connection lists the kinds it can explore by name. If the list holds "function" but
      // not "procedure", a procedure leaves `kind` unset and no page opens.
      const auto explorable = inspector->support(vossa::contracts::database::DbMetaType::EXPLORABLE);
      if (std::find(explorable.begin(), explorable.end(), function ? "function" : "procedure") != explorable.end())
        kind = function ? DbObject::FUNCTION : DbObject::PROCEDURE;
      break;
    }
    default: break;
  }
  // Null both for an unset kind and for a kind without an editor entry, so one test covers the two
  // cases.
  const auto* editor = kind ? EditorPage::of(*kind) : nullptr;
  if (!editor) return nullptr;
  const auto* type = workspace->get_page_type(editor->type);
  if (!type) {
    g_warning("Page type is not registered: %s", editor->type);
    return nullptr;
  }
  // For a database, its name serves as title, database, schema and object alike, since it has no
  // parent to take them from.
  if (*kind == DbObject::DATABASE)
    return workspace->build_page(*type, member->get_name(), editor->icon, member->get_name(), member->get_name(),
                                 member->get_name(), "", false, false);
  // A column is edited on its table.
  const std::string object = member->get_category() == MemberType::COLUMN ? member->get_entity() : member->get_name();
  return workspace->build_page(*type, object, editor->icon, member->get_database(), member->get_schema(), object, "",
                               false, false);
}

// Returns the new page at once, still empty; the DDL is set later, when the worker has read it. A
// caller must not expect the text to be there on return.
QueryView* SearchView::source_selected() {
  auto member = get_selected();
  auto* workspace = get_workspace();
  if (!member || !workspace) return nullptr;
  auto* page = dynamic_cast<QueryView*>(
      workspace->build_page(contracts::ide::PageType::of<QueryView>("QueryView"),
                            Glib::ustring::compose(_("%1 - Source"), member->get_name()), "orvandel-object-query",
                            member->get_database(), member->get_schema(), member->get_name(), "", false, false));
  auto connection = get_connection();
  // Without a connection there is nothing to read from, so the page is handed back empty.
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
  // The first function runs on the worker and captures copies of the names and a shared
  // Exploration, not `this`, so the search page can close or its selection change while the read
  // goes on. The second function receives the outcome.
  connection->run_async<std::string>(
      [exploration, kind = *kind, database = member->get_database(), schema = member->get_schema(),
       name = member->get_name()] { return exploration->object_source(kind, database, schema, name); },
      [page](const std::shared_ptr<vossa::foundation::AsyncResult<std::string>>& result) {
        // Failure is checked before get() is called. The error is shown over the new page, which
        // stays open without text.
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

}  // namespace orvandel::interface::objects
