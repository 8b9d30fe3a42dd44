#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/enums.h>
#include <giomm/cancellable.h>
#include <giomm/menumodel.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>
#include <sigc++/connection.h>

#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/helpers/foreign_widget.hpp"

typedef struct _AdwTabView AdwTabView;

namespace orvandel::interface::editor {
class CodeView;
}
namespace orvandel::interface::objects {
class Worksheet;
}
namespace orvandel::interface::setting {
class LayoutSetting;
class WorkView;
}  // namespace orvandel::interface::setting
namespace orvandel::interface::widgets {
class Toolbar;
}
namespace orvandel::interface::repository {
class RepositoryPane;
}

namespace orvandel::interface::workspace {

class LayoutKeeper;
class PageBook;
class PageCloser;
class StatusBar;
class WorkspaceDock;

// The working area of one open connection, one tab of the main window: a toolbar, a dock with the
// object tree and the file panes on the left, the document pages in a grid of frames in the
// centre, side panes on the right, and a status bar. It remembers its open pages in the
// connection's "layout.json" and reopens them, with unsaved query content, when the connection
// is opened again.
// It composes its parts and answers for them to the pages: the pages and their tabs (PageBook), the
// dock and side panes (WorkspaceDock), what is written to the connection's folder (LayoutKeeper),
// the saving of pages and the questions before a close (PageCloser) and the status bar (StatusBar).
// Each part keeps its own state; the dock and the layout follow the pages through the book's
// signals. Pages see only the workspace (IWorkspace), never a part.
class Workspace : public helpers::AdwBinBase, public contracts::ide::IWorkspace {
public:
  Workspace();
  ~Workspace() override;

  // The main window's tab view and the tab page showing this workspace.
  void set_tab_view(AdwTabView* view, AdwTabPage* page);
  AdwTabPage* get_tab() const { return m_tab_page; }
  const std::shared_ptr<setting::LayoutSetting>& get_layout() const;
  // The connection's folder (layout.json, AutoSave, Script, Model).
  void set_folder(const std::string& folder) { m_folder = folder; }
  // How long after the last edit the unsaved pages are backed up (and the layout written).
  void set_backup_delay(std::chrono::milliseconds delay);
  const std::string& get_folder() const override { return m_folder; }
  // The uuid of the bound connection's profile; empty before binding.
  const std::string& get_uuid() const { return m_uuid; }

  Gtk::Widget* get_pane(const std::string& name) override;
  void show_pane(const std::string& name);
  void reveal_pane(const std::string& name) override;
  // The page at `index` of the frame used most recently; null when there is none.
  Gtk::Widget* get_page(int index);
  // Hides toolbar, status bar and dock columns when the toolbar shows, shows them otherwise;
  // returns whether the toolbar showed.
  bool toggle_layout();

  // Commands on the page in front (the "workspace" actions).
  void action_tab_save();
  void action_favorite();
  void action_tab_pin();
  void action_tab_unpin();
  void action_tab_close_this();

  // The dirty pages whose save would write to the server (objects::Worksheet::get_server_edits).
  std::vector<objects::Worksheet*> get_server_edits() const;
  // Saves every dirty page, those whose save would write to the server only with `server_edits`:
  // their edits stay pending otherwise.
  void save_pages_async(bool server_edits, Callback<void> callback);
  // Asks whether the pending server edits of `pages` are written: "write", "drop" (they are not)
  // or "cancel" (nothing is done), also when the question is dismissed.
  // What Save does on the way out, said under the question that offers it.
  static const char* save_on_close_note();
  static void ask_server_edits_async(Gtk::Widget& parent, const std::vector<objects::Worksheet*>& pages,
                                     std::function<void(const std::string&)> answer);

  // IWorkspace
  // Saves every dirty page.
  void save_async(Callback<void> callback) override;
  void save_finish(const Result<void>& result) override;
  void try_close(AdwTabPage* page) override;
  void show_worksheet(contracts::ide::IWorksheet& sheet) override;
  void close_worksheet(const std::string& name) override;
  void close_worksheet(contracts::ide::IWorksheet& sheet) override;
  std::vector<contracts::ide::IWorksheet*> find_worksheets(const std::string& title,
                                                           const std::type_info* page_type = nullptr) override;
  std::vector<contracts::ide::IWorksheet*> get_worksheets() override;
  std::vector<Gtk::Widget*> get_workpanels() override;
  bool get_dirty() override;
  void build_repository_async(const Connection& connection, Callback<void> callback) override;
  void build_repository_finish(const Result<void>& result) override;
  void load_layout_async(Callback<int> callback) override;
  int load_layout_finish(const Result<int>& result) override;
  void save_layout_async(Callback<void> callback) override;
  void save_layout_finish(const Result<void>& result) override;
  PanelFrame* get_frame(int area) override;
  // The snippet set of the workspace's scope (none before it binds to a connection).
  Glib::RefPtr<Gio::ListModel> get_snippets() override;
  contracts::ide::IWorksheet* build_page(const contracts::ide::PageType& page_type, const std::string& title,
                                         const std::string& icon, const std::string& database,
                                         const std::string& schema, const std::string& object,
                                         const std::string& extend, bool reuse, bool restoring) override;
  const std::string& get_icon() const override { return m_icon; }
  void set_icon(const std::string& icon) override;
  const std::string& get_title() const override { return m_title; }
  void set_title(const std::string& title) override;
  contracts::ide::IWorksheet* get_explorer() override;
  // Hands a key that reached the window from outside every page (a page's tab, the tab bar's
  // buttons, or no widget at all) to the page of that frame, or to the page in front; true when
  // one of its actions took it.
  bool offer_key_to_page(guint keyval, Gdk::ModifierType state);
  contracts::ide::IWorksheet* get_worksheet() override;
  contracts::ide::IRepository* get_repository() override;
  Connection get_connection() override { return m_connection; }
  Glib::RefPtr<Gio::Cancellable> get_cancellable() const override { return m_cancellable; }
  const contracts::ide::PageType* get_page_type(const std::string& name) const override;
  sigc::signal<void()>& signal_closed() override { return m_signal_closed; }
  sigc::signal<void(const std::string&)>& signal_titled() override { return m_signal_titled; }

  repository::RepositoryPane& get_repository_pane();
  widgets::Toolbar& get_toolbar() { return *m_toolbar; }
  Gtk::Label& get_client_message();
  // The code view of the page in front when that page runs SQL; null otherwise.
  editor::CodeView* current_editor() const;
  // The indentation button's label from the editor's tab and indent widths.
  void update_indent_style_label(editor::CodeView& view);
  // Rewrites the status bar from the page in front (also run every 500 ms).
  bool update_statusbar();
  // The work view record of a page the layout keeps; null for pages it leaves out.
  std::shared_ptr<setting::WorkView> get_work_view(contracts::ide::IWorksheet& sheet) const;
  void set_work_view(contracts::ide::IWorksheet& sheet, std::shared_ptr<setting::WorkView> view);

private:
  // Reveals the side docks by the workspace's width: the right one from 600 pixels, the left one
  // (and the status bar's message) only above 480. Each applies when the width crosses its mark,
  // so a dock the user toggled stays so until then.
  void follow_width(int width);
  void load_toolbar(const std::string& provider);
  // Cancels the workspace's work and stops its timers.
  void stop_work();
  // Ends the workspace once the close is agreed: the pages and the tree stop their work before the
  // connection goes.
  void close_now(AdwTabPage* page);
  // Finishes the tab view's close request of `page`: closed or kept.
  void finish_tab_close(AdwTabPage* page, bool close);

  Gtk::Box* m_root = nullptr;
  Gtk::ScrolledWindow* m_toolview = nullptr;
  widgets::Toolbar* m_toolbar = nullptr;
  // In the order they are made: a part may hold the parts made before it.
  std::unique_ptr<WorkspaceDock> m_dock;
  std::unique_ptr<PageBook> m_pages;
  std::unique_ptr<LayoutKeeper> m_keeper;
  std::unique_ptr<PageCloser> m_closer;
  std::unique_ptr<StatusBar> m_status_bar;
  Glib::RefPtr<Gio::MenuModel> m_tools_menu;
  std::optional<bool> m_wide, m_narrow;
  sigc::connection m_files_timer;
  std::string m_icon;
  std::string m_title;
  std::string m_folder;
  std::string m_uuid;
  // The registry key of the snippet set the workspace registered.
  std::string m_snippet_key;
  Connection m_connection;
  AdwTabPage* m_tab_page = nullptr;
  AdwTabView* m_tab_view = nullptr;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
  sigc::signal<void()> m_signal_closed;
  sigc::signal<void(const std::string&)> m_signal_titled;
};

}  // namespace orvandel::interface::workspace
