#pragma once

#include <giomm/listmodel.h>
#include <glibmm/refptr.h>

#include "interface/actions/core/actions_base.hpp"

namespace Gtk {
class Window;
}
namespace orvandel::interface::dialogs {
class SnippetDialog;
}

namespace orvandel::interface::actions {

// The "snippet" action group of the snippet pane's menu. "append" adds a new snippet to the current
// workspace's snippet set and edits it; "update" and "delete" act on the pane's selection.
class SnippetActions : public actions::core::ActionsBase {
public:
  SnippetActions();

  // Appends a new, empty snippet to `snippets` at once (it stays when the dialog is cancelled) and
  // opens the dialog titled "Append snippet" on it over `parent`; null without a snippet list.
  static dialogs::SnippetDialog* append(const Glib::RefPtr<Gio::ListModel>& snippets, Gtk::Window* parent);

private:
  void action_snippet_append();
};

}  // namespace orvandel::interface::actions
