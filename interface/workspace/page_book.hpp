#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include <libpanel.h>

#include <gdkmm/enums.h>
#include <giomm/menumodel.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "interface/contracts/ide/iworkspace.hpp"

namespace Gtk {
class Widget;
}
namespace orvandel::interface::objects {
class Worksheet;
}

namespace orvandel::interface::workspace {

class Workspace;
class WorkspaceDock;

// The pages of a workspace and their tabs: it opens a page of a kind (or brings forward the one
// already open for that object), finds, presents and closes pages, gives the page in front the
// keyboard, and follows each page until it leaves the dock. Each frame of the grid starts with its
// own object list. The parts that follow the pages hear of them through its signals.
class PageBook {
public:
  // What a document page was opened on, as its layout record names it.
  struct Opening {
    std::string kind, icon, title, database, schema, object, extend;
  };

  // Makes the frames of `dock`'s grid and takes the keys pressed on their tabs. `menu`: the menu
  // of every page's tab.
  PageBook(Workspace& workspace, WorkspaceDock& dock, Glib::RefPtr<Gio::MenuModel> menu);
  ~PageBook();
  PageBook(const PageBook&) = delete;
  PageBook& operator=(const PageBook&) = delete;

  const std::vector<objects::Worksheet*>& get_pages() const { return m_worksheets; }
  contracts::ide::IWorksheet* build_page(const contracts::ide::PageType& page_type, const std::string& title,
                                         const std::string& icon, const std::string& database,
                                         const std::string& schema, const std::string& object,
                                         const std::string& extend, bool reuse, bool restoring);
  std::vector<contracts::ide::IWorksheet*> find_worksheets(const std::string& title,
                                                           const std::type_info* page_type = nullptr);
  void show_worksheet(contracts::ide::IWorksheet& sheet);
  void present_page(objects::Worksheet& page);
  void close_worksheet(const std::string& name);
  void close_worksheet(contracts::ide::IWorksheet& sheet);
  // Closes the page in front.
  void close_page();
  bool get_dirty() const;
  // The page at `index` of the frame used most recently; null when there is none.
  Gtk::Widget* get_page(int index) const;
  // The object list of the frame used most recently.
  contracts::ide::IWorksheet* get_explorer() const;
  objects::Worksheet* visible_page() const;
  // Gives the object lists made before the workspace had a connection their place on it.
  void initialize_explorers();
  // Hands a key pressed outside every page to the page of that frame, or to the page in front.
  bool offer_key_to_page(guint keyval, Gdk::ModifierType state);
  // Stops the work of every page: the workspace closes and its pages with it.
  void close_pages();
  void stop() { m_focus_page.disconnect(); }

  // A page the book follows from now on: a frame's object list or a page opened by build_page.
  sigc::signal<void(objects::Worksheet&)>& signal_page_added() { return m_signal_page_added; }
  // A document page opened anew, not one the layout brings back.
  sigc::signal<void(objects::Worksheet&, const Opening&)>& signal_page_opened() { return m_signal_page_opened; }
  // The page now in front of a frame; null when the frame shows none.
  sigc::signal<void(objects::Worksheet*)>& signal_page_in_front() { return m_signal_page_in_front; }
  // A page that left the dock, while the workspace stays.
  sigc::signal<void(objects::Worksheet&)>& signal_page_closed() { return m_signal_page_closed; }

private:
  PanelFrame* create_frame_handler();
  void frame_child_changed_handler(PanelFrame* frame);
  void page_closed_handler(objects::Worksheet* page);
  void initialize_explorer(contracts::ide::IWorksheet& explorer);
  // Follows a page the dock holds until it leaves: its work ends then.
  void watch_page(objects::Worksheet* page);
  // Makes the page know its workspace, and this one hear of the objects it saves.
  void dock_page(objects::Worksheet& page);
  // The open page of the object a page of `kind` would show, when the kind has one page per object.
  objects::Worksheet* page_of_object(const contracts::ide::PageType& kind, const std::string& database,
                                     const std::string& schema, const std::string& object,
                                     const std::string& extend) const;
  // Gives the page in front the keyboard once the event that brought it there is handled (a press
  // may still move the focus after its handler opened the page), or once it shows; only the last
  // page asked for gets it.
  void focus_page(objects::Worksheet& page);
  PanelFrame* focused_frame() const;

  Workspace& m_workspace;
  WorkspaceDock& m_dock;
  Glib::RefPtr<Gio::MenuModel> m_menu_page;
  std::vector<objects::Worksheet*> m_worksheets;
  PanelFrame* m_last_frame = nullptr;
  sigc::connection m_focus_page;
  sigc::connection m_workspace_destroyed;
  // The workspace is being destroyed: its pages leave with it, which is no closing of theirs.
  bool m_disposing = false;
  sigc::signal<void(objects::Worksheet&)> m_signal_page_added;
  sigc::signal<void(objects::Worksheet&, const Opening&)> m_signal_page_opened;
  sigc::signal<void(objects::Worksheet*)> m_signal_page_in_front;
  sigc::signal<void(objects::Worksheet&)> m_signal_page_closed;
};

}  // namespace orvandel::interface::workspace
