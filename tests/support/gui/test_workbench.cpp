/*
 * Keeps the open pages in one list, in the order they were built, and mirrors them in a libpanel
 * grid. Building appends to the list, closing removes from it, and searches walk it backwards so
 * that the newest page comes first. Saving goes through the dirty pages one at a time, while the
 * repository and layout operations have no work to wait for and run their callback before they
 * return. Finish methods read the outcome from the result they are handed.
 */
#include "tests/support/gui/test_workbench.hpp"

#include <algorithm>

#include <libpanel.h>

#include "interface/objects/worksheet.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/workspace/page_registry.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::tests {

using interface::contracts::ide::IWorksheet;
using interface::objects::Worksheet;

void register_user_settings() {
  vossa::foundation::Services::initialize();
  vossa::foundation::Services::register_type<interface::setting::UserSetting, interface::setting::UserSetting>();
}

// The window takes over the new grid as its child, so m_grid is a borrowed pointer that is valid
// as long as the window keeps that child.
TestWorkspace::TestWorkspace(Connection connection) : m_connection(std::move(connection)) {
  m_grid = PANEL_GRID(panel_grid_new());
  gtk_window_set_child(m_window.gobj(), GTK_WIDGET(m_grid));
  m_window.set_default_size(800, 500);
}

// The destructor body runs before the members go, so whatever the window's teardown triggers still
// finds the page list and the signals in place.
TestWorkspace::~TestWorkspace() { m_window.destroy(); }

// The dirty pages are collected once, up front; a page that becomes dirty during the saving is not
// added. The list is shared because it must outlive this call, and its raw pointers require those
// pages and the workspace to stay alive until the callback has run.
void TestWorkspace::save_async(Callback<void> callback) {
  auto dirty = std::make_shared<std::vector<IWorksheet*>>();
  for (auto* page : m_pages) {
    if (page->get_dirty()) dirty->push_back(page);
  }
  save_from(0, dirty, std::move(callback));
}

// Saves the page at index and continues with index + 1 from that page's callback, so saves do not
// overlap. With two dirty pages it is entered with 0, 1 and 2, and the last entry reports
// completion. With no dirty page the callback runs at once.
void TestWorkspace::save_from(std::size_t index, const std::shared_ptr<std::vector<IWorksheet*>>& dirty,
                              Callback<void> callback) {
  if (index == dirty->size()) {
    callback(std::make_shared<vossa::foundation::AsyncResult<void>>());
    return;
  }
  auto* page = (*dirty)[index];
  page->save_async([this, index, dirty, page, callback](const auto& result) {
    page->save_finish(result);
    save_from(index + 1, dirty, callback);
  });
}

void TestWorkspace::save_finish(const Result<void>& result) { result->get(); }

void TestWorkspace::try_close(AdwTabPage*) { m_signal_closed.emit(); }

void TestWorkspace::show_worksheet(IWorksheet& sheet) {
  if (auto* page = dynamic_cast<Worksheet*>(&sheet)) panel_widget_raise(page->panel_gobj());
}

// Closes the most recently built page for the object of that name and leaves older ones open; an
// unknown name does nothing.
void TestWorkspace::close_worksheet(const std::string& name) {
  for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) {
    if ((*it)->get_object() != name) continue;
    Worksheet* page = *it;
    // A reverse iterator's base lies one element further on, hence the step: for pages A, B, C
    // with `it` at B, next(it).base() points at B. Erasing comes before the close, so code run by
    // the closing no longer finds the page here.
    m_pages.erase(std::next(it).base());
    panel_widget_close(page->panel_gobj());
    return;
  }
}

void TestWorkspace::close_worksheet(IWorksheet& sheet) {
  auto* page = dynamic_cast<Worksheet*>(&sheet);
  if (!page || std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end()) return;
  std::erase(m_pages, page);
  panel_widget_close(page->panel_gobj());
}

const interface::contracts::ide::PageType* TestWorkspace::get_page_type(const std::string& name) const {
  return interface::workspace::PageRegistry::get_default().find(name);
}

std::vector<IWorksheet*> TestWorkspace::find_worksheets(const std::string& title, const std::type_info* page_type) {
  return find(title, page_type ? std::optional<std::type_index>(*page_type) : std::nullopt);
}

// Matches the end of the title, so that "Query" also finds the numbered "2 - Query"; an empty
// title matches any page. The type test compares the exact dynamic type, so a page of a derived
// class does not match its base.
std::vector<IWorksheet*> TestWorkspace::find(const std::string& title, std::optional<std::type_index> page_type) {
  std::vector<IWorksheet*> found;
  for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) {
    const char* text = panel_widget_get_title((*it)->panel_gobj());
    std::string page_title = text ? text : "";
    bool ends = page_title.size() >= title.size() &&
                page_title.compare(page_title.size() - title.size(), title.size(), title) == 0;
    if (ends && (!page_type || std::type_index(typeid(**it)) == *page_type)) found.push_back(*it);
  }
  return found;
}

std::vector<IWorksheet*> TestWorkspace::get_worksheets() { return {m_pages.begin(), m_pages.end()}; }

bool TestWorkspace::get_dirty() {
  return std::any_of(m_pages.begin(), m_pages.end(), [](Worksheet* page) { return page->get_dirty(); });
}

// The connection is replaced before the callback runs, so pages built from there on are
// initialized with the new one.
void TestWorkspace::build_repository_async(const Connection& connection, Callback<void> callback) {
  m_connection = connection;
  callback(std::make_shared<vossa::foundation::AsyncResult<void>>());
}

void TestWorkspace::build_repository_finish(const Result<void>& result) { result->get(); }

void TestWorkspace::load_layout_async(Callback<int> callback) {
  callback(std::make_shared<vossa::foundation::AsyncResult<int>>(0));
}

int TestWorkspace::load_layout_finish(const Result<int>& result) { return result->get(); }

void TestWorkspace::save_layout_async(Callback<void> callback) {
  callback(std::make_shared<vossa::foundation::AsyncResult<void>>());
}

void TestWorkspace::save_layout_finish(const Result<void>& result) { result->get(); }

IWorksheet* TestWorkspace::build_page(const interface::contracts::ide::PageType& page_type, const std::string& title,
                                      const std::string& icon, const std::string& database, const std::string& schema,
                                      const std::string& object, const std::string& extend, bool reuse, bool) {
  // Searched before the new page joins the list, so the count covers earlier pages alone: with
  // "Query" and "2 - Query" open, the next becomes "3 - Query". When reuse is set, the newest
  // match is raised and focused instead.
  auto found = find(title, page_type.type);
  if (reuse && !found.empty()) {
    show_worksheet(*found.front());
    if (auto* page = dynamic_cast<Worksheet*>(found.front())) panel_widget_focus_default(page->panel_gobj());
    return found.front();
  }
  // As the application's workspace: a registered kind's pages come with their command groups.
  const auto* registered = interface::workspace::PageRegistry::get_default().find(page_type.type);
  Worksheet* page = registered && registered->create ? registered->create() : page_type.create();
  page->set_workspace(this);
  panel_widget_set_icon_name(page->panel_gobj(), icon.c_str());
  panel_widget_set_kind(page->panel_gobj(), PANEL_WIDGET_KIND_DOCUMENT);
  page->initialize(m_connection, database, schema, object, extend);
  std::string numbered = found.empty() ? title : std::to_string(found.size() + 1) + " - " + title;
  panel_widget_set_title(page->panel_gobj(), numbered.c_str());
  m_pages.push_back(page);
  panel_grid_add(m_grid, page->panel_gobj());
  panel_widget_raise(page->panel_gobj());
  panel_widget_focus_default(page->panel_gobj());
  return page;
}

void TestWorkspace::set_title(const std::string& title) {
  m_title = title;
  m_signal_titled.emit(title);
}

IWorksheet* TestWorkspace::get_explorer() { return m_pages.empty() ? nullptr : m_pages.front(); }

// The page built last, which need not be the one in front: raising a page does not reorder the
// list.
IWorksheet* TestWorkspace::get_worksheet() { return m_pages.empty() ? nullptr : m_pages.back(); }

}  // namespace orvandel::tests
