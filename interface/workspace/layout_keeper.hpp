#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/workspace/page_book.hpp"

namespace orvandel::interface::objects {
class Worksheet;
}
namespace orvandel::interface::setting {
class LayoutSetting;
class WorkView;
}  // namespace orvandel::interface::setting

namespace orvandel::interface::workspace {

class Workspace;
class WorkspaceDock;

// What a workspace writes to its connection's folder: "layout.json" (the open pages as records,
// the favourites and recents, the database last worked in) and the backups of unsaved pages in
// "AutoSave". It follows the pages of the book: it keeps each page's record on the object the page
// shows, backs the pages up once the typing pauses, and reopens the pages of the layout with their
// backups. The favourites pane of the dock shows its favourites and recents.
class LayoutKeeper {
public:
  template <class T> using Callback = contracts::ide::IWorkspace::Callback<T>;
  template <class T> using Result = contracts::ide::IWorkspace::Result<T>;

  LayoutKeeper(Workspace& workspace, PageBook& pages, WorkspaceDock& dock);

  const std::shared_ptr<setting::LayoutSetting>& get_layout() const { return m_layout; }
  void set_backup_delay(std::chrono::milliseconds delay) { m_backup_delay = delay; }
  // The database the workspace worked in when it last closed; empty when none is known.
  std::string last_database() const;

  // The record of a page the layout keeps; null for pages it leaves out.
  std::shared_ptr<setting::WorkView> get_work_view(objects::Worksheet& page) const;
  void set_work_view(objects::Worksheet& page, std::shared_ptr<setting::WorkView> view);
  // The open page a layout record (a recent or a favourite) stands for.
  objects::Worksheet* page_of_record(const setting::WorkView& view) const;

  // Backs up the unsaved pages once the typing has paused, so an end without a clean close loses
  // at most that pause.
  void schedule_backup();
  void save_layout_async(Callback<void> callback);
  void load_layout_async(Callback<int> callback);
  // Adds the page in front to the favourites.
  void favor_page();
  // Shows the layout's favourites and recents; an activated one reopens its page here.
  void initialize_favorites();
  void stop() { m_backup_timer.disconnect(); }

private:
  // Backs the page up after its changes and keeps its record on the object it shows.
  void follow_page(objects::Worksheet& page);
  // Opens a record for a page opened anew, under its kind's name.
  void open_record(objects::Worksheet& page, const PageBook::Opening& opening);
  // A closed page's record leaves the open layout (and joins the recents).
  void close_record(objects::Worksheet& page);
  // Keeps the page's record on the object the page shows now (a new object once saved).
  void follow_page_object(objects::Worksheet& page, const std::string& property);
  void backup_pages();
  void save_layout_from(std::size_t index, std::shared_ptr<std::vector<objects::Worksheet*>> pages,
                        Callback<void> callback);
  void restore_from(std::size_t index, Callback<int> callback);
  std::string cache_folder() const;
  void refresh_favorites();

  Workspace& m_workspace;
  PageBook& m_pages;
  WorkspaceDock& m_dock;
  std::shared_ptr<setting::LayoutSetting> m_layout;
  std::map<objects::Worksheet*, std::shared_ptr<setting::WorkView>> m_work_views;
  sigc::connection m_backup_timer;
  std::chrono::milliseconds m_backup_delay{3000};
  // A layout save is on its way; another asked meanwhile follows it.
  bool m_saving_layout = false;
  bool m_backup_again = false;
  // The workspace closed: nothing more is backed up.
  bool m_closed = false;
};

}  // namespace orvandel::interface::workspace
