#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <glibmm/variant.h>
#include <sigc++/connection.h>

namespace Gtk {
class Widget;
}

namespace orvandel::interface::contracts::ide {
class IApplication;
class IWorkbench;
class IWorksheet;
class IWorkspace;
}  // namespace orvandel::interface::contracts::ide

namespace orvandel::interface::actions::core {

class ActionManager;

// A named group of actions, inserted into the main window under its name and addressed
// "group.action" by menus, buttons and accelerators. Subclasses set the name, title and
// description and add their actions in their constructors.
//
// Two kinds of group. A window-wide group (the object tree's, snippets, the shell's own) is inserted
// into the main window and finds its target when it runs, through the contracts:
// current_workspace() and current_worksheet() walk from the application to the page in front.
// A page group (the editors', the worksheet's, the data grid's) is made with its page, holds it
// typed, and is attached to it: GTK finds it from the page's buttons and menus, and its keys act
// while the focus is inside the page. Its actions' enabled state follows the page (a clean page's
// Save, a running page's Execute are insensitive), and they end with the page: once it closes, an
// action held elsewhere does nothing. The manager keeps one page group made without a page, only
// to list and save its keys. No group casts to a class of the shell.
class ActionsBase {
public:
  using WorkspaceSource = std::function<contracts::ide::IWorkspace*()>;

  ActionsBase();
  virtual ~ActionsBase();
  ActionsBase(const ActionsBase&) = delete;
  ActionsBase& operator=(const ActionsBase&) = delete;

  // Remembers the manager and inserts a window-wide group into the manager's main window.
  void initialize(ActionManager& manager) { on_initialize(manager); }
  // Inserts a page group on its page under the group's name, answers the group's keys (as the
  // application binds them now) while the focus is inside the page, and keeps the group as long
  // as the page. When the page closes (its cancellable, for a worksheet) or is destroyed, the group
  // is released.
  static void attach(Gtk::Widget& page, std::shared_ptr<ActionsBase> group);
  // The group `name` attached to `page`; null when none is, or it was released.
  static std::shared_ptr<ActionsBase> attached(Gtk::Widget& page, const std::string& name);
  // Ends the group's commands: each goes insensitive and leaves the group, its handler never runs
  // again, and the group stops following its page.
  void release();
  bool get_released() const { return m_closing->is_cancelled(); }
  // Whether the group acts on one page (see attach) rather than on the window.
  bool get_per_page() const { return m_per_page; }

  // The manager's application, as the contract; null before initialisation.
  contracts::ide::IApplication* get_app() const;
  // The main window; null before the application has one.
  contracts::ide::IWorkbench* current_workbench() const;
  // The workspace of the main window's selected tab, or the source set below; null when none.
  contracts::ide::IWorkspace* current_workspace() const;
  // The page in front of that workspace; null when none.
  contracts::ide::IWorksheet* current_worksheet() const;
  // Where the commands find their workspace instead of the main window (tests, embedding).
  void set_workspace_source(WorkspaceSource source) { m_workspace_source = std::move(source); }
  ActionManager* get_manager() const { return m_manager; }
  const std::string& get_name() const { return m_name; }
  const Glib::ustring& get_title() const { return m_title; }
  const Glib::ustring& get_description() const { return m_description; }
  const Glib::RefPtr<Gio::SimpleActionGroup>& get_group() const { return m_group; }
  // Accelerators by action name for the actions the accelerator file does not name. A page's
  // "save" answers Control+S unless its group says otherwise.
  std::map<std::string, std::vector<Glib::ustring>> get_default_accels() const;

protected:
  virtual void on_initialize(ActionManager& manager);

  // Adds an action without parameter and state.
  void add(const std::string& name, std::function<void()> handler);
  // Adds an action with a parameter of the given variant type ("s", "i").
  void add_with_parameter(const std::string& name, const char* type,
                          std::function<void(const Glib::VariantBase&)> handler);
  // Adds an action with a boolean state.
  void add_toggle(const std::string& name, bool state, std::function<void()> handler);
  // Adds an action with nothing behind it yet: its key is listed and saved like any other, and
  // its buttons and menu items stay insensitive.
  void add_unavailable(const std::string& name);
  // Adds a prepared action (a parameter and a state of its own); `handler` runs on activation
  // while the group is not released.
  void add_action(const Glib::RefPtr<Gio::SimpleAction>& action, std::function<void(const Glib::VariantBase&)> handler);
  // Makes the action `name` sensitive or not; nothing for a name the group lacks.
  void set_enabled(const std::string& name, bool enabled);
  // Keeps a connection to the page's signals (the page's state the actions follow) until the group
  // is released: the page may outlive its group.
  void follow(sigc::connection connection) { m_followed.push_back(std::move(connection)); }
  // Keeps the action `name` sensitive while the page is marked modified (it has something to
  // save), and only then; nothing for the group made without a page.
  template <class Page> void follow_modified(Page* page, const std::string& name = "save") {
    if (!page) return;
    follow(page->connect_property_changed("modified", [this, page, name] { set_enabled(name, page->get_dirty()); }));
    set_enabled(name, page->get_dirty());
  }

  std::string m_name = "win";
  Glib::ustring m_title;
  Glib::ustring m_description;
  ActionManager* m_manager = nullptr;
  Glib::RefPtr<Gio::SimpleActionGroup> m_group;
  std::map<std::string, std::vector<Glib::ustring>> m_default_accels;
  // Set by page groups.
  bool m_per_page = false;

private:
  WorkspaceSource m_workspace_source;
  // Cancelled by release(): the actions' handlers run only before.
  Glib::RefPtr<Gio::Cancellable> m_closing = Gio::Cancellable::create();
  std::vector<sigc::connection> m_followed;
};

}  // namespace orvandel::interface::actions::core
