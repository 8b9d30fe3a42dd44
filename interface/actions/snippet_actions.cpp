/*
 * Connects the snippet menu to the workspace's snippet list and the pane's selection. The private
 * handlers find the current workspace, and the pane where they need a selection, then pass them to
 * the static methods, which take all they work on as arguments and so can be called without an
 * action group. Appending and updating end in the same modal dialog, while removal edits the list
 * directly and saves it.
 */
#include "interface/actions/snippet_actions.hpp"

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/dialogs/snippet_dialog.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/snippet_setting.hpp"
#include "interface/panes/snippet_pane.hpp"

namespace orvandel::interface::actions {

SnippetActions::SnippetActions() {
  m_name = "snippet";
  m_title = _("Snippet pane");
  m_description = _("Snippet pane actions");
  add("append", [this] { action_snippet_append(); });
  add("update", [this] { action_snippet_update(); });
  add("delete", [this] { action_snippet_delete(); });
}

namespace {
// With a null unit the dialog still opens but is never initialized with a snippet. The dialog is
// made with new and handed to present_owned; nothing here deletes it.
dialogs::SnippetDialog* open_dialog(const Glib::RefPtr<intellisense::CodeUnit>& unit, const char* title,
                                    Gtk::Window* parent) {
  auto* dialog = new dialogs::SnippetDialog();
  if (unit) dialog->initialize(unit);
  dialog->set_title(title);
  dialog->set_modal(true);
  return helpers::present_owned(dialog, parent);
}

// The snippet pane docked in the current workspace; null when it has none yet.
panes::SnippetPane* current_pane(contracts::ide::IWorkspace& workspace) {
  return dynamic_cast<panes::SnippetPane*>(workspace.get_pane_content("snippet"));
}
}  // namespace

// The same unit object goes into the list and into the dialog, so edits made there reach the
// listed snippet without a second insertion.
dialogs::SnippetDialog* SnippetActions::append(const Glib::RefPtr<Gio::ListModel>& snippets, Gtk::Window* parent,
                                               Glib::RefPtr<intellisense::CodeUnit> unit) {
  // The cast gives null both for a null list and for a list model of another type; either way no
  // dialog opens.
  auto store = std::dynamic_pointer_cast<intellisense::SnippetSetting::Model>(snippets);
  // A workspace not yet bound to a server has no snippet list to add to.
  if (!store) return nullptr;
  if (!unit) unit = intellisense::CodeUnit::create();
  store->append(unit);
  return open_dialog(unit, _("Append snippet"), parent);
}

dialogs::SnippetDialog* SnippetActions::update(const panes::SnippetPane& pane, Gtk::Window* parent) {
  return open_dialog(pane.get_selected(), _("Edit snippet"), parent);
}

// The selection comes from the pane but the list from the caller, so the selected unit may be
// absent from it; that case returns false and leaves the list alone.
bool SnippetActions::remove(const panes::SnippetPane& pane, const Glib::RefPtr<Gio::ListModel>& snippets) {
  auto store = std::dynamic_pointer_cast<intellisense::SnippetSetting::Model>(snippets);
  auto unit = pane.get_selected();
  if (!store || !unit) return false;
  // Removal works by position, so the index is looked up right before use, while no other change
  // to the list can have shifted it.
  auto [found, position] = store->find(unit);
  if (!found) return false;
  store->remove(position);
  // The setting is looked up by the list itself. When none is found the removal stays in memory,
  // and the result is true all the same.
  if (auto setting = intellisense::DataHostManager::get_singleton().find_snippet_setting(snippets)) setting->save();
  return true;
}

Gtk::Window* SnippetActions::window() const {
  auto* workbench = current_workbench();
  return workbench ? workbench->get_window() : nullptr;
}

// Appending needs only the workspace, so it works before a snippet pane exists; updating and
// deleting also need the pane. A missing one is logged as a critical warning by g_return_if_fail
// and the command ends.
void SnippetActions::action_snippet_append() {
  auto* workspace = current_workspace();
  g_return_if_fail(workspace != nullptr);
  append(workspace->get_snippets(), window());
}

void SnippetActions::action_snippet_update() {
  auto* workspace = current_workspace();
  g_return_if_fail(workspace != nullptr);
  auto* pane = current_pane(*workspace);
  g_return_if_fail(pane != nullptr);
  update(*pane, window());
}

void SnippetActions::action_snippet_delete() {
  auto* workspace = current_workspace();
  g_return_if_fail(workspace != nullptr);
  auto* pane = current_pane(*workspace);
  g_return_if_fail(pane != nullptr);
  remove(*pane, workspace->get_snippets());
}

}  // namespace orvandel::interface::actions
