/*
 * Provides the "workspace" group: page commands, opening files, running scripts, and the editor
 * settings of the status bar. Each handler looks up its workspace through current_workspace when
 * it runs and does nothing without one. Pages are opened by first finding the page type in the
 * registry, then asking work_place for a database and schema, then calling build_page. Editor
 * settings go through one shared handler, which lets apply_editor_setting change the editor and
 * copies the result into the action's state.
 */
#include "interface/actions/core/workspace_actions.hpp"

#include <algorithm>
#include <optional>

#include <gtk/gtk.h>
#include <gtksourceview/gtksource.h>

#include <giomm/file.h>
#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include "interface/actions/core/action_manager.hpp"
#include "interface/actions/core/worksheet_target.hpp"
#include "interface/app/o_application.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/executor/executor.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions::core {

using vossa::foundation::LoggingService;

namespace {

// The result belongs to the registry. An unknown name is logged here and returned as null, so
// callers only have to stop.
const workspace::PageRegistry::PageType* page_type(const char* name) {
  const auto* type = workspace::PageRegistry::get_default().find(name);
  if (!type) LoggingService::warning(nullptr, "Page type is not registered: %s", name);
  return type;
}

}  // namespace

WorkspaceActions::WorkspaceActions() {
  m_name = "workspace";
  m_title = _("Workspace");
  m_description = _("Workspace actions");
  // Query and search differ in the last argument: a query asks for a new page each time, while
  // search allows an existing one to be reused.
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

  // The status bar's editor settings: they change the editor of the SQL page in front, and their
  // states show in the status bar's menus.
  auto stateful = [this](const char* name, const char* type, Glib::VariantBase state) {
    // An empty VariantType declares an action without a parameter, as "auto-indent" needs; the
    // others name theirs, "s" for a string or "i" for an int.
    auto action = type ? Gio::SimpleAction::create(name, Glib::VariantType(type), state)
                       : Gio::SimpleAction::create(name, Glib::VariantType(), state);
    // With a handler connected, GIO no longer changes the state by itself on activation. The state
    // therefore moves only when the editor has accepted the setting.
    action->signal_activate().connect([this, name = std::string(name), action](const Glib::VariantBase& parameter) {
      // Has to come before apply_editor_setting, which casts the parameter and cannot do so with a
      // null one.
      if (type_needs_parameter(name) && !parameter.gobj()) return;
      auto* workspace = current_workspace();
      // Without a connection the current editor is not even asked for, and the setting and its
      // state stay as they were.
      auto* view = workspace && workspace->get_connection() ? workspace->current_editor() : nullptr;
      if (!view) return;
      // No value means that the parameter was refused, and the menu keeps showing the previous
      // choice.
      if (auto state = apply_editor_setting(*view, name, parameter)) action->set_state(*state);
      // The remaining four names concern indentation and tabs, which is what the label shows.
      if (name != "line-ending" && name != "language" && name != "encoding")
        workspace->update_indent_style_label(*view);
    });
    m_group->add_action(action);
  };
  // Starting states, set before any editor has been read. The -1 of "indent-width" means "same as
  // the tab width" in GtkSourceView, and the 2 of "line-ending" is its CR LF type.
  stateful("auto-indent", nullptr, Glib::Variant<bool>::create(true));
  stateful("indent-style", "s", Glib::Variant<Glib::ustring>::create("tab"));
  stateful("indent-width", "i", Glib::Variant<int>::create(-1));
  stateful("tabkey-width", "i", Glib::Variant<int>::create(4));
  stateful("line-ending", "i", Glib::Variant<int>::create(2));
  stateful("language", "s", Glib::Variant<Glib::ustring>::create("stdsql"));
  stateful("encoding", "s", Glib::Variant<Glib::ustring>::create("UTF-8"));
}

// "auto-indent" flips the current value, so it is the one setting that works without a parameter.
bool WorkspaceActions::type_needs_parameter(const std::string& name) { return name != "auto-indent"; }

std::optional<Glib::VariantBase> WorkspaceActions::apply_editor_setting(editor::CodeView& view, const std::string& name,
                                                                        const Glib::VariantBase& parameter) {
  auto* source = GTK_SOURCE_VIEW(view.editor);
  // These two helpers cast only when called. The cast throws on a parameter of another type, so
  // each branch may call just the one that matches the type its action was created with.
  auto text = [&] {
    return std::string(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get());
  };
  auto number = [&] { return Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(parameter).get(); };
  if (name == "auto-indent") {
    // The new value comes from the editor, not from the action's state, which may still describe
    // another page.
    const bool on = !gtk_source_view_get_auto_indent(source);
    gtk_source_view_set_auto_indent(source, on);
    return Glib::Variant<bool>::create(on);
  }
  if (name == "indent-style") {
    // Only "space" selects spaces; any other text selects tabs.
    gtk_source_view_set_insert_spaces_instead_of_tabs(source, text() == "space");
    return parameter;
  }
  if (name == "indent-width") {
    // "Same as Tab Width" shows the width it stands for.
    const int width = number() < 1 ? static_cast<int>(gtk_source_view_get_tab_width(source)) : number();
    // The state returned is the real width, not the request: -1 with a tab width of 4 sets 4 and
    // shows 4.
    gtk_source_view_set_indent_width(source, width);
    return Glib::Variant<int>::create(width);
  }
  if (name == "tabkey-width") {
    // Refused before the cast below, which would turn a negative number into a huge unsigned
    // width.
    if (number() < 1) return std::nullopt;
    gtk_source_view_set_tab_width(source, static_cast<guint>(number()));
    return parameter;
  }
  if (name == "line-ending") {
    const int ending = number();
    // The enum has just these values: 0 for LF, 1 for CR and 2 for CR LF. Anything else must not
    // reach the cast.
    if (ending < 0 || ending > 2) return std::nullopt;
    view.set_line_ending(static_cast<GtkSourceNewlineType>(ending));
    return parameter;
  }
  if (name == "language") {
    view.set_language(text());
    return parameter;
  }
  if (name == "encoding") {
    // Null for a charset that GtkSourceView does not know; the editor then gets UTF-8.
    const auto* encoding = gtk_source_encoding_get_from_charset(text().c_str());
    view.set_encoding(encoding ? encoding : gtk_source_encoding_get_utf8());
    return parameter;
  }
  return std::nullopt;
}

workspace::Workspace* WorkspaceActions::current_workspace() const {
  // A source that has been set decides alone: its null is returned as it is, without falling back
  // to the main window.
  if (m_source) return m_source();
  auto* window = m_manager ? m_manager->get_app().get_workbench() : nullptr;
  return window ? window->get_workspace() : nullptr;
}

void WorkspaceActions::open_page(const char* type_name, const std::string& title, const char* icon, bool reuse) {
  auto* workspace = current_workspace();
  if (!workspace) return;
  const auto* type = page_type(type_name);
  if (!type) return;
  const WorkPlace place = work_place(*workspace);
  workspace->build_page(*type, title, icon, place.database, place.schema, "", "", reuse, false);
}

void WorkspaceActions::action_open() {
  // Checked before the dialog, so the user is not asked for a file that no workspace could show.
  if (!current_workspace()) return;
  auto filters = helpers::FilePicker::sql_filters();
  // Inserting at the second place relies on sql_filters returning at least one entry. The first
  // filter keeps its place and the model files come right after it.
  filters.insert(filters.begin() + 1, helpers::FilePicker::Filter(_("Orvandel model files"), {"*.ydm"}));
  const helpers::FilePicker::Request request(helpers::FilePicker::Mode::OPEN, _("Open file"), _("Open"),
                                             std::move(filters),
                                             helpers::FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS));
  // The callback holds this, so the group must still exist when the answer arrives. The workspace
  // is not captured: open_file looks it up again.
  helpers::FilePicker::open(
      m_manager ? m_manager->get_app().get_workbench() : nullptr, request,
      [this](const helpers::FilePicker::Answer& answer) {
        if (answer.outcome == helpers::FilePicker::Outcome::CHOSEN) {
          helpers::FilePicker::add_recent(answer.file);
          // A file without a local path gives an empty string here, on which open_file returns
          // without opening a page.
          open_file(answer.file->get_path());
          return;
        }
        // A dialog that could not open is the user's to know; a dismissed
        // one is their own choice.
        const std::string text = Glib::ustring::compose(_("Failed to open file: %1"), answer.message);
        if (answer.outcome != helpers::FilePicker::Outcome::FAILED) {
          LoggingService::warning(nullptr, "%s", text.c_str());
          return;
        }
        LoggingService::error(nullptr, "%s", text.c_str());
        dialogs::MessageBox::error(m_manager ? m_manager->get_app().get_workbench() : nullptr, text, "");
      });
}

void WorkspaceActions::open_file(const std::string& path) {
  auto* workspace = current_workspace();
  if (!workspace || path.empty()) return;
  std::string name = Glib::path_get_basename(path);
  auto dot = name.rfind('.');
  // Only the part after the last dot counts, so "shop.v2.ydm" gives "ydm". The comparison below is
  // case-sensitive, and a name without a dot is compared whole.
  std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
  const bool model = extension == "ydm";
  const char* type_name = model ? "ModelView" : "QueryView";
  const auto* type = page_type(type_name);
  if (!type) return;
  const WorkPlace place = work_place(*workspace);
  // The page binds itself to the file that its extend names.
  workspace->build_page(*type, model ? _("Model") : _("New query"),
                        model ? "orvandel-file-model" : "orvandel-object-query", place.database, place.schema, "", path,
                        false, false);
}

void WorkspaceActions::action_execute() {
  auto* workspace = current_workspace();
  if (!workspace || !workspace->get_connection()) return;
  const WorkPlace place = work_place(*workspace);
  // The cast gives null when the workspace is not inside a window, so the executor is then opened
  // without a parent.
  executor::Executor::open(workspace->get_connection(), place.database, place.schema,
                           dynamic_cast<Gtk::Window*>(workspace->get_root()));
}

}  // namespace orvandel::interface::actions::core
