#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interface/contracts/ide/iworkspace.hpp"

namespace Gtk {
class Widget;
}
namespace orvandel::interface::objects {
class Worksheet;
}

namespace orvandel::interface::workspace {

class LayoutKeeper;
class PageBook;
class Workspace;

// The saving of a workspace's pages and the questions before it closes: each page is asked whether
// it may close, the pages that did not agree get one save question (and a second one before edits
// are written to the server), the layout is written, and a transaction the session holds open is
// ended as the user answers.
class PageCloser {
public:
  template <class T> using Callback = contracts::ide::IWorkspace::Callback<T>;

  PageCloser(Workspace& workspace, PageBook& pages, LayoutKeeper& keeper)
      : m_workspace(workspace), m_pages(pages), m_keeper(keeper) {}

  // The dirty pages whose save would write to the server (objects::Worksheet::get_server_edits).
  std::vector<objects::Worksheet*> get_server_edits() const;
  // Saves every dirty page, those whose save would write to the server only with `server_edits`.
  void save_pages_async(bool server_edits, Callback<void> callback);
  // Saves the page in front.
  void save_page();
  static const char* save_on_close_note();
  static void ask_server_edits_async(Gtk::Widget& parent, const std::vector<objects::Worksheet*>& pages,
                                     std::function<void(const std::string&)> answer);
  // Asks what the workspace's close needs asked; `decided` learns whether it may close now (false:
  // the user keeps it).
  void agree_to_close_async(std::function<void(bool)> decided);

private:
  // Asks each page whether it may close, one after the other; `done` learns whether all agreed.
  void ask_pages_to_close(std::size_t index, std::shared_ptr<std::vector<objects::Worksheet*>> pages, bool agreed,
                          std::function<void(bool)> done);
  // The one save question for the pages that did not agree: save, discard or keep the tab.
  void ask_to_save(std::function<void(bool)> decided);
  // "Save" in the closing question: the pages are saved, those that would write to the server
  // only when a second question says so, and the workspace closes.
  void save_then_close(std::function<void(bool)> decided);
  // The layout is written, then a transaction the session holds open is committed or rolled back as
  // the user answers, or the tab stays (SessionEnd).
  void end_session(std::function<void(bool)> decided);
  const std::vector<objects::Worksheet*>& open_pages() const;

  Workspace& m_workspace;
  PageBook& m_pages;
  LayoutKeeper& m_keeper;
};

}  // namespace orvandel::interface::workspace
