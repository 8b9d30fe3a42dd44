#pragma once

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "interface/contracts/ide/iworkspace.hpp"

namespace Gtk {
class Widget;
}

namespace orvandel::interface::workspace {

// The kinds of document page the application can build, by name, and the side panes features
// add to the workspace. Commands that open pages look their kind up here (through
// IWorkspace::get_page_type), and the layout file names each reopened page by it. A kind that is
// not registered cannot be opened; callers log that and do nothing. The application fills the
// registry at start-up (app::Features).
class PageRegistry {
public:
  using PageType = contracts::ide::PageType;

  // A side pane of the workspace's right column that pages ask for by key (PageType::panes).
  struct SidePane {
    std::string key;
    std::string icon;
    // Translated.
    std::string title;
    // Makes the pane's content for a workspace, once per workspace: a managed widget.
    std::function<Gtk::Widget*(contracts::ide::IWorkspace& workspace)> create;
    // Optional: told which page the pane now serves when a page that uses it comes forward, and
    // null when that page closes.
    std::function<void(Gtk::Widget& content, contracts::ide::IWorksheet* page)> follow = {};
  };

  // The process-wide registry.
  static PageRegistry& get_default();

  // Adds a page type; one of the same name is replaced.
  void add(PageType type);
  // Forgets the page type of that name.
  void remove(const std::string& name);
  // Null when no page type has that name.
  const PageType* find(const std::string& name) const;
  // The page type of exactly that C++ type (a subclass is another kind); null when unregistered.
  const PageType* find(const std::type_info& type) const { return find(std::type_index(type)); }
  const PageType* find(std::type_index type) const;
  // The first page type of that role (the frames' object list); null when none is registered.
  const PageType* find(PageType::Role role) const;
  // What a page of that type is; a page of an unregistered kind is a document.
  PageType::Role role_of(const std::type_info& type) const;
  // The registered name of a page's type; empty when unregistered.
  std::string name_of(const std::type_info& type) const;
  const std::vector<PageType>& get_types() const { return m_types; }

  // Adds a side pane; one of the same key is replaced.
  void add_pane(SidePane pane);
  void remove_pane(const std::string& key);
  // Null when no side pane has that key.
  const SidePane* find_pane(const std::string& key) const;

private:
  std::vector<PageType> m_types;
  std::vector<SidePane> m_panes;
};

}  // namespace orvandel::interface::workspace
