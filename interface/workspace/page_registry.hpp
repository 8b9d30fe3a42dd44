#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "interface/contracts/ide/iworkspace.hpp"

namespace orvandel::interface::workspace {

// The kinds of document page the application can build, by name: commands that open pages look
// their kind up here, and the layout file names each reopened page by it. A kind that is not
// registered cannot be opened; callers log that and do nothing.
class PageRegistry {
public:
  using PageType = contracts::ide::PageType;

  // The process-wide registry; the application fills it at start-up (app::Features).
  static PageRegistry& get_default();

  // Adds a page type; one of the same name is replaced.
  void add(PageType type);
  // Forgets the page type of that name.
  void remove(const std::string& name);
  // Null when no page type has that name.
  const PageType* find(const std::string& name) const;
  // The page type of exactly that C++ type (a subclass is another kind); null when unregistered.
  const PageType* find(const std::type_info& type) const;
  // The registered name of a page's type; empty when unregistered.
  std::string name_of(const std::type_info& type) const;
  const std::vector<PageType>& get_types() const { return m_types; }

private:
  std::vector<PageType> m_types;
};

}  // namespace orvandel::interface::workspace
