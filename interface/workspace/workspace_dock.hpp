#pragma once

#include <libpanel.h>

#include <map>
#include <string>
#include <vector>

#include "interface/contracts/ide/iworkspace.hpp"

namespace Gtk {
class Box;
class Widget;
}  // namespace Gtk
namespace orvandel::interface::objects {
class Worksheet;
}
namespace orvandel::interface::repository {
class RepositoryPane;
}
namespace orvandel::interface::panes {
class FavoritePane;
class FilePane;
}  // namespace orvandel::interface::panes

namespace orvandel::interface::workspace {

class PageBook;
class Workspace;

// The workspace's dock: the grid of document frames in the centre, the object tree and the file
// panes on the left, the favourites and the side panes pages ask for on the right. It makes each
// side pane once and, once it follows the pages, brings forward the one the page in front uses.
class WorkspaceDock {
public:
  // Appends the dock to `root`.
  WorkspaceDock(Workspace& workspace, Gtk::Box& root);

  // Serves the page in front of `pages` with its side pane from now on, and a page that closed no more.
  void follow(PageBook& pages);

  PanelDock* get_dock() const { return m_dock; }
  PanelGrid* get_grid() const { return m_grid; }
  repository::RepositoryPane& get_repository_pane() const { return *m_pane_repository; }
  panes::FavoritePane& get_favorite_pane() const { return *m_pane_favorite; }
  // 2: the left column's frame, 3: the right one's; null for any other area.
  PanelFrame* get_frame(int area) const;
  Gtk::Widget* get_pane(const std::string& name) const;
  std::vector<Gtk::Widget*> get_workpanels() const;
  void show_pane(const std::string& name);
  void reveal_pane(const std::string& name);
  // Makes the side pane of that key once: the snippets, or one a feature registered.
  void add_side_pane(const std::string& key);
  // The file panes list where the pages of the connection in `folder` save their files.
  void show_files(const std::string& folder, const contracts::ide::IWorkspace::Connection& connection);

private:
  // Brings forward the side pane the page uses (the favourites when it uses none, or for no page)
  // and tells the pane which page it serves.
  void serve_page(objects::Worksheet* page);
  void forget_page(objects::Worksheet& page);

  Workspace& m_workspace;
  PanelDock* m_dock = nullptr;
  PanelGrid* m_grid = nullptr;
  PanelFrame* m_frame_left = nullptr;
  PanelFrame* m_frame_right = nullptr;
  PanelWidget* m_widget_favorite = nullptr;
  repository::RepositoryPane* m_pane_repository = nullptr;
  panes::FilePane* m_pane_query = nullptr;
  panes::FilePane* m_pane_model = nullptr;
  panes::FavoritePane* m_pane_favorite = nullptr;
  std::map<std::string, PanelWidget*> m_workpanels;
  // The page each side pane with a follower serves now.
  std::map<std::string, objects::Worksheet*> m_served;
};

}  // namespace orvandel::interface::workspace
