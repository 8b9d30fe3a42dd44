/*
 * Implements the workspace and workbench interfaces on a single window, so that pages can be built
 * and driven without the application's main window. The workspace holds the state: its connection,
 * the list of pages, the titles and the signals. The workbench holds a reference to one workspace
 * and answers from it. Parts that have no counterpart here answer with null or an empty list,
 * which code under test has to accept.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <gtkmm/window.h>

#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/contracts/ide/iworkspace.hpp"

// Declared by hand, like Worksheet below, because pointers are enough here; test files that
// include this header need neither full definition.
typedef struct _PanelGrid PanelGrid;

namespace orvandel::interface::objects {
class Worksheet;
}

namespace orvandel::tests {

// Registers the user settings in the service container, as the application does before any page
// or dialog opens: their editors read them.
void register_user_settings();

// A workspace for GUI tests of pages: a window with a libpanel document grid that builds,
// numbers, finds and closes worksheets as the application's workspace does. Layout files, side
// panels and the object tree are left out.
class TestWorkspace : public interface::contracts::ide::IWorkspace {
public:
  using IWorksheet = interface::contracts::ide::IWorksheet;

  // The connection is handed to the pages built later, until build_repository_async replaces it.
  explicit TestWorkspace(Connection connection);
  ~TestWorkspace() override;

  Gtk::Window& window() { return m_window; }

  // Asynchronous operations come in pairs: the callback receives a result, which the caller passes
  // to the matching finish method to learn the outcome.
  void save_async(Callback<void> callback) override;
  void save_finish(const Result<void>& result) override;
  // Closes no page and ignores its argument; it just emits signal_closed.
  void try_close(AdwTabPage* page) override;
  void show_worksheet(IWorksheet& sheet) override;
  void close_worksheet(const std::string& name) override;
  void close_worksheet(IWorksheet& sheet) override;
  std::vector<IWorksheet*> find_worksheets(const std::string& title, const std::type_info* page_type) override;
  std::vector<IWorksheet*> get_worksheets() override;
  std::vector<Gtk::Widget*> get_workpanels() override { return {}; }
  bool get_dirty() override;
  void build_repository_async(const Connection& connection, Callback<void> callback) override;
  void build_repository_finish(const Result<void>& result) override;
  void load_layout_async(Callback<int> callback) override;
  int load_layout_finish(const Result<int>& result) override;
  void save_layout_async(Callback<void> callback) override;
  void save_layout_finish(const Result<void>& result) override;
  PanelFrame* get_frame(int) override { return nullptr; }
  Glib::RefPtr<Gio::ListModel> get_snippets() override { return m_snippets; }
  // The snippet set get_snippets gives; none by default.
  void set_snippets(Glib::RefPtr<Gio::ListModel> snippets) { m_snippets = std::move(snippets); }
  // Returns the new page, or the newest match when reuse is set. The restoring flag makes no
  // difference here.
  IWorksheet* build_page(const interface::contracts::ide::PageType& page_type, const std::string& title,
                         const std::string& icon, const std::string& database, const std::string& schema,
                         const std::string& object, const std::string& extend, bool reuse, bool restoring) override;
  const std::string& get_icon() const override { return m_icon; }
  void set_icon(const std::string& icon) override { m_icon = icon; }
  const std::string& get_title() const override { return m_title; }
  void set_title(const std::string& title) override;
  IWorksheet* get_explorer() override;
  IWorksheet* get_worksheet() override;
  interface::contracts::ide::IRepository* get_repository() override {
    return nullptr;
  }
  Connection get_connection() override { return m_connection; }
  // The application's page registry.
  const interface::contracts::ide::PageType* get_page_type(const std::string& name) const override;
  Gtk::Widget* get_pane(const std::string&) override { return nullptr; }
  void reveal_pane(const std::string&) override {}
  const std::string& get_folder() const override { return m_folder; }
  Glib::RefPtr<Gio::Cancellable> get_cancellable() const override { return m_cancellable; }
  sigc::signal<void()>& signal_closed() override { return m_signal_closed; }
  sigc::signal<void(const std::string&)>& signal_titled() override { return m_signal_titled; }

private:
  // An empty page_type accepts pages of any type. Both find_worksheets and build_page rely on this
  // search.
  std::vector<IWorksheet*> find(const std::string& title, std::optional<std::type_index> page_type);
  void save_from(std::size_t index, const std::shared_ptr<std::vector<IWorksheet*>>& dirty, Callback<void> callback);

  Gtk::Window m_window;
  // Borrowed from m_window, whose child it is.
  PanelGrid* m_grid;
  Connection m_connection;
  Glib::RefPtr<Gio::ListModel> m_snippets;
  // Open pages, oldest first. The pointers do not own the pages; a page must leave this list when
  // it closes, or later searches would reach it.
  std::vector<interface::objects::Worksheet*> m_pages;
  std::string m_icon;
  std::string m_title;
  std::string m_folder;
  // One object for the workspace's whole life, shared by those who ask for it; nothing in this
  // class cancels it.
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  sigc::signal<void()> m_signal_closed;
  sigc::signal<void(const std::string&)> m_signal_titled;
};

// A main window of one TestWorkspace.
class TestWorkbench : public interface::contracts::ide::IWorkbench {
public:
  // Keeps a reference, so the workspace must outlive the workbench.
  explicit TestWorkbench(TestWorkspace& workspace) : m_workspace(workspace) {}

  std::vector<interface::contracts::ide::IWorkspace*> get_workspaces() override { return {&m_workspace}; }
  // Agrees to close without asking the pages, even when some are dirty.
  bool try_close() override { return true; }
  Gtk::Window* get_window() override { return &m_workspace.window(); }
  Gtk::Widget* get_starter() override { return nullptr; }
  Gtk::Widget* get_tabs() override { return nullptr; }
  interface::contracts::ide::IWorkspace* get_workspace() override {
    return &m_workspace;
  }

private:
  TestWorkspace& m_workspace;
};

}  // namespace orvandel::tests
