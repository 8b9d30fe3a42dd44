#include "interface/actions/snippet_actions.hpp"

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "interface/app/o_application.hpp"
#include "interface/dialogs/snippet_dialog.hpp"
#include "interface/intellisense/snippet_setting.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/workspace.hpp"

namespace orvandel::interface::actions {

SnippetActions::SnippetActions() {
  m_name = "snippet";
  m_title = _("Snippet pane");
  m_description = _("Snippet pane actions");
  add("append", [this] { action_snippet_append(); });
  // The snippet pane that "update" and "delete" act on is not part of the workspace yet.
  add("update", [] {});
  add("delete", [] {});
}

dialogs::SnippetDialog* SnippetActions::append(const Glib::RefPtr<Gio::ListModel>& snippets, Gtk::Window* parent) {
  auto store = std::dynamic_pointer_cast<intellisense::SnippetSetting::Model>(snippets);
  g_return_val_if_fail(store != nullptr, nullptr);
  auto unit = intellisense::CodeUnit::create();
  store->append(unit);
  auto* dialog = new dialogs::SnippetDialog();
  dialog->initialize(unit);
  dialog->set_title(_("Append snippet"));
  if (parent) dialog->set_transient_for(*parent);
  dialog->set_modal(true);
  // The dialog owns itself while it is open.
  dialog->signal_close_request().connect(
      [dialog] {
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
        return false;
      },
      false);
  dialog->present();
  return dialog;
}

void SnippetActions::action_snippet_append() {
  auto* window = get_app() ? get_app()->get_workbench() : nullptr;
  auto* workspace = window ? window->get_workspace() : nullptr;
  g_return_if_fail(workspace != nullptr);
  append(workspace->get_snippets(), window);
}

}  // namespace orvandel::interface::actions
