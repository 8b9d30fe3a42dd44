#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include <libpanel.h>

#include <gdkmm/enums.h>
#include <giomm/menumodel.h>
#include <sigc++/connection.h>

#include "interface/contracts/ide/iworkspace.hpp"

namespace Gtk {
class Widget;
}
namespace orvandel::interface::objects {
class Worksheet;
}

namespace orvandel::interface::workspace {

class Workspace;

// The pages of a workspace and their tabs: it opens a page of a kind (or brings forward the one
// already open for that object), finds, presents and closes pages, gives the page in front the
// keyboard, and follows each page until it leaves the dock. Each frame of the grid starts with its
// own object list.
class PageBook {
public:
  // `menu`: the menu of every page's tab.
  PageBook(Workspace& workspace, Glib::RefPtr<Gio::MenuModel> menu);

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
  // The handler of the grid's "create-frame".
  PanelFrame* create_frame_handler();
  // Hands a key pressed outside every page to the page of that frame, or to the page in front.
  bool offer_key_to_page(guint keyval, Gdk::ModifierType state);
  void stop() { m_focus_page.disconnect(); }

private:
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
  Glib::RefPtr<Gio::MenuModel> m_menu_page;
  std::vector<objects::Worksheet*> m_worksheets;
  PanelFrame* m_last_frame = nullptr;
  sigc::connection m_focus_page;
};

}  // namespace orvandel::interface::workspace
