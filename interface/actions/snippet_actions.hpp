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
namespace orvandel::interface::intellisense {
class CodeUnit;
}
namespace orvandel::interface::panes {
class SnippetPane;
}

namespace orvandel::interface::actions {

// The "snippet" action group of the snippet pane's menu. "append" adds a new snippet to the current
// workspace's snippet set and edits it; "update" and "delete" act on the pane's selection.
class SnippetActions : public actions::core::ActionsBase {
public:
  SnippetActions();

  // Appends `unit` (by default a new, empty snippet) to `snippets` at once (it stays when the dialog
  // is cancelled) and opens the dialog titled "Append snippet" on it over `parent`; null without a
  // snippet list.
  static dialogs::SnippetDialog* append(const Glib::RefPtr<Gio::ListModel>& snippets, Gtk::Window* parent,
                                        Glib::RefPtr<intellisense::CodeUnit> unit = {});

  // Opens the dialog titled "Edit snippet" on the pane's selected snippet (without one, a dialog
  // whose Save changes nothing).
  static dialogs::SnippetDialog* update(const panes::SnippetPane& pane, Gtk::Window* parent);
  // Removes the pane's selected snippet from `snippets` and saves the set when it is a registered
  // one; false when nothing was removed.
  static bool remove(const panes::SnippetPane& pane, const Glib::RefPtr<Gio::ListModel>& snippets);

private:
  Gtk::Window* window() const;
  void action_snippet_append();
  void action_snippet_update();
  void action_snippet_delete();
};

}  // namespace orvandel::interface::actions
