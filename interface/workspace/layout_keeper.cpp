/*
 * Keeps one record for each page that a workspace opens, writes the records to layout.json in the
 * workspace folder and rebuilds the pages from them at the next open. Signals from the page book
 * create and drop records, and signals from the pages update them and start a delayed backup. The
 * map from page to record and the layout share the same record objects, so an update through the
 * map also changes what the layout writes. Saving and restoring walk their lists one asynchronous
 * step at a time, each completion starting the next.
 */
#include "interface/workspace/layout_keeper.hpp"

#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "interface/actions/core/worksheet_target.hpp"
#include "interface/contracts/ide/ikeeps_place.hpp"
#include "interface/contracts/irecoverable.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/panes/favorite_pane.hpp"
#include "interface/setting/layout_setting.hpp"
#include "interface/setting/work_view.hpp"
#include "interface/workspace/page_book.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "interface/workspace/workspace_dock.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::workspace {

using objects::Worksheet;
using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;
using PageRole = contracts::ide::PageType::Role;

// The layout starts as a new one and gets its stored records in load_layout_async. Once the
// workspace reports that it closed, m_closed stops new backups from being scheduled or started.
LayoutKeeper::LayoutKeeper(Workspace& workspace, PageBook& pages, WorkspaceDock& dock)
    : m_workspace(workspace), m_pages(pages), m_dock(dock), m_layout(setting::LayoutSetting::create()) {
  m_pages.signal_page_added().connect(sigc::mem_fun(*this, &LayoutKeeper::follow_page));
  m_pages.signal_page_opened().connect(sigc::mem_fun(*this, &LayoutKeeper::open_record));
  m_pages.signal_page_closed().connect(sigc::mem_fun(*this, &LayoutKeeper::close_record));
  m_workspace.signal_closed().connect([this] { m_closed = true; });
}

void LayoutKeeper::follow_page(Worksheet& page) {
  page.signal_changed().connect([this] { schedule_backup(); });
  // A page may outlive its workspace (a run of its own ending): the workspace's end stops this.
  page.signal_property_changed().connect([this, &page, closing = m_workspace.get_cancellable()](const char* property) {
    // The lambda holds its own reference to the cancellable, so the test needs nothing from the
    // keeper. A null name becomes an empty one, which follow_page_object ignores.
    if (!closing->is_cancelled()) follow_page_object(page, property ? property : "");
  });
  // A page that names itself anew (a worksheet saved to a file) comes back by that name.
  page.connect_property_changed("title", [this, &page, closing = m_workspace.get_cancellable()] {
    if (!closing->is_cancelled()) follow_page_object(page, "title");
  });
}

// Reads the file into a separate layout object, so the records in m_layout are not touched. A file
// that cannot be read raises nothing here.
std::string LayoutKeeper::last_database() const {
  auto last = setting::LayoutSetting::create();
  try {
    last->load(Glib::build_filename(m_workspace.get_folder(), "layout.json"));
  } catch (const Glib::Error&) {
    // The layout's own load tells what is wrong with the file.
  }
  return last->get_database();
}

// The same record object goes into the map and into the layout; that sharing is what lets
// follow_page_object and the save update the layout through the map.
void LayoutKeeper::open_record(Worksheet& page, const PageBook::Opening& opening) {
  auto view = setting::WorkView::create_with_names(opening.icon, opening.title, opening.database, opening.schema,
                                                   opening.object, opening.extend);
  view->set_view(opening.kind);
  m_work_views[&page] = view;
  m_layout->open(view);
  refresh_favorites();
}

void LayoutKeeper::close_record(Worksheet& page) {
  auto view = m_work_views.find(&page);
  if (view != m_work_views.end()) {
    // The layout must be told first: erasing the map entry ends the iterator that leads to the
    // record. A page without a record is ignored.
    m_layout->close(view->second);
    m_work_views.erase(view);
    refresh_favorites();
  }
}

namespace {

// A page that keeps its own place answers for itself; an editor gives just its cursor. For other
// pages the flags keep their defaults.
contracts::ide::IKeepsPlace::Place place_of(Worksheet& page) {
  if (auto* keeps = dynamic_cast<contracts::ide::IKeepsPlace*>(&page)) return keeps->get_place();
  contracts::ide::IKeepsPlace::Place place;
  if (auto* editor = dynamic_cast<contracts::IViewExecutable*>(&page)) {
    editor->get_cursor_position(&place.row, &place.column);
    place.has_cursor = true;
  }
  return place;
}

// Tests the interfaces in the same order as place_of, so a page gets its place back by the route
// that gave it. An editor takes the row and column and no extend.
void put_place(Worksheet& page, const contracts::ide::IKeepsPlace::Place& place) {
  if (auto* keeps = dynamic_cast<contracts::ide::IKeepsPlace*>(&page)) keeps->set_place(place);
  else if (auto* editor = dynamic_cast<contracts::IViewExecutable*>(&page))
    editor->set_cursor_position(place.row, place.column);
}

}  // namespace

std::shared_ptr<setting::WorkView> LayoutKeeper::get_work_view(Worksheet& page) const {
  auto found = m_work_views.find(&page);
  return found == m_work_views.end() ? nullptr : found->second;
}

void LayoutKeeper::set_work_view(Worksheet& page, std::shared_ptr<setting::WorkView> view) {
  m_work_views[&page] = std::move(view);
}

// Looks for the very same record object first, so that a page's own record wins over another page
// with equal coordinates. Icon and cursor position do not count in the second pass. The result is
// null when no open page matches.
Worksheet* LayoutKeeper::page_of_record(const setting::WorkView& view) const {
  for (const auto& [page, record] : m_work_views)
    if (record.get() == &view) return page;
  // A record read from the file stands apart from the open page's own: the same coordinates are the same page.
  for (const auto& [page, record] : m_work_views)
    if (record->get_view() == view.get_view() && record->get_title() == view.get_title() &&
        record->get_database() == view.get_database() && record->get_schema() == view.get_schema() &&
        record->get_object() == view.get_object() && record->get_extend() == view.get_extend())
      return page;
  return nullptr;
}

// Copies one changed property from the page into its record. A page without a record, or a
// property not named here, returns before the favourites are refreshed.
void LayoutKeeper::follow_page_object(Worksheet& page, const std::string& property) {
  auto found = m_work_views.find(&page);
  if (found == m_work_views.end()) return;
  auto& record = found->second;
  if (property == "database") {
    record->set_database(page.get_database());
  } else if (property == "schema") {
    record->set_schema(page.get_schema());
  } else if (property == "object" || property == "title") {
    // A new object also rereads the title, while a new title leaves the object alone. The title
    // may come back null, which a std::string cannot be built from.
    if (property == "object") record->set_object(page.get_object());
    const char* title = panel_widget_get_title(page.panel_gobj());
    record->set_title(title ? title : "");
  } else if (property == "extend") {
    // Only where the extend names the object: elsewhere it is a file the page took in, which the
    // record keeps.
    const auto* kind = PageRegistry::get_default().find(typeid(page));
    // An unregistered page type is treated like one whose extend is not its identity: the record
    // keeps its value.
    if (!kind || kind->identity != contracts::ide::PageType::Identity::EXTEND) return;
    record->set_extend(page.get_extend());
  } else {
    return;
  }
  refresh_favorites();
}

void LayoutKeeper::refresh_favorites() { m_dock.get_favorite_pane().refresh(); }

// Gives the pane the layout and the action for a chosen entry: an unregistered type is logged, an
// open page is presented, and otherwise a page is built.
void LayoutKeeper::initialize_favorites() {
  m_dock.get_favorite_pane().initialize(m_layout, [this](const std::shared_ptr<setting::WorkView>& view) {
    const auto* type = m_workspace.get_page_type(view->get_view());
    if (!type) {
      LoggingService::warning(nullptr, "Page type is not registered: %s", view->get_view().c_str());
      return;
    }
    // A recent or favourite whose page is open brings that page forward.
    if (auto* open = page_of_record(*view)) {
      m_pages.present_page(*open);
      return;
    }
    // The page gets a record of its own in the open layout: the favourite or recent it came from
    // stays what it is, and closing the page forgets the page.
    m_pages.build_page(*type, view->get_title(), view->get_icon(), view->get_database(), view->get_schema(),
                       view->get_object(), view->get_extend(), false, false);
  });
}

// save_layout_from compares a backup's parent folder with this path, so backups must lie directly
// in it.
std::string LayoutKeeper::cache_folder() const { return Glib::build_filename(m_workspace.get_folder(), "AutoSave"); }

// Each change restarts the timer, so a run of edits leads to one backup after the last of them:
// with changes at 0 and at half the delay, it runs at one and a half delays. Without a folder or a
// connection nothing is scheduled.
void LayoutKeeper::schedule_backup() {
  if (m_closed || m_workspace.get_folder().empty() || !m_workspace.get_connection()) return;
  m_backup_timer.disconnect();
  m_backup_timer = Glib::signal_timeout().connect(
      [this] {
        backup_pages();
        // Returning false makes the timeout fire once.
        return false;
      },
      static_cast<unsigned>(m_backup_delay.count()));
}

// A request during a running save is remembered as a flag, so several such requests lead to one
// further save.
void LayoutKeeper::backup_pages() {
  if (m_closed) return;
  if (m_saving_layout) {
    m_backup_again = true;
    return;
  }
  save_layout_async({});
}

void LayoutKeeper::save_layout_async(Callback<void> callback) {
  // The list is copied because the walk can span several turns of the main loop; the indices stay
  // steady, and a page opened meanwhile waits for the next save.
  auto pages = std::make_shared<std::vector<Worksheet*>>(m_pages.get_pages());
  // Must be set before the walk starts: with nothing to back up, the walk ends inside the call and
  // clears the flag again.
  m_saving_layout = true;
  save_layout_from(0, pages, [this, callback = std::move(callback)](const Result<void>& result) {
    // Cleared before the callback, so a save that the callback starts sets it anew, and the
    // postponed backup below then sees that save and waits.
    m_saving_layout = false;
    if (callback) callback(result);
    if (m_backup_again && !m_closed) {
      m_backup_again = false;
      backup_pages();
    }
  });
}

// Handles pages in a loop until one has unsaved content to back up, then returns and lets the
// completion go on at the next index. With pages 0 clean, 1 unsaved and 2 clean, the first call
// does 0 and starts 1; the completion continues at 2 and then writes the file. Writing last means
// the layout names backups that have already finished. If the workspace is cancelled meanwhile,
// the walk stops without calling back.
void LayoutKeeper::save_layout_from(std::size_t index, std::shared_ptr<std::vector<Worksheet*>> pages,
                                    Callback<void> callback) {
  // Only our own backups are ever removed, never a file a record names elsewhere.
  auto drop_backup = [this](const std::string& path) {
    // With the folder /w, /w/AutoSave/a.sql is removed while /w/a.sql is kept.
    if (!path.empty() && Glib::path_get_dirname(path) == cache_folder()) g_remove(path.c_str());
  };
  for (; index < pages->size(); ++index) {
    auto* page = (*pages)[index];
    // Object lists and logs show the server's state: the layout never keeps them.
    if (PageRegistry::get_default().role_of(typeid(*page)) != PageRole::DOCUMENT) continue;
    auto view = m_work_views.find(page);
    if (view == m_work_views.end()) continue;
    const auto& record = view->second;
    record->set_dirty(page->get_dirty());
    const auto place = place_of(*page);
    // Without the flags, a page that reports no cursor or extend would overwrite the stored values
    // with defaults.
    if (place.has_cursor) {
      record->set_row(place.row);
      record->set_column(place.column);
    }
    if (place.has_extend) record->set_extend(place.extend);
    auto* recoverable = dynamic_cast<contracts::IRecoverable*>(page);
    if (!recoverable) continue;
    if (!page->get_dirty()) {
      // A backup of text since saved would come back over the saved file.
      drop_backup(record->get_cached());
      record->set_cached("");
      continue;
    }
    // Unsaved content goes to the cache folder; the next open restores it.
    helpers::WeakObject<Gtk::Widget> weak(Glib::RefPtr<Gtk::Widget>(page, [](Gtk::Widget*) {}));
    recoverable->backup_async(cache_folder(), [this, index, pages, callback, recoverable, record, weak, drop_backup,
                                               closing = m_workspace.get_cancellable()](
                                                  const std::shared_ptr<AsyncResult<std::string>>& result) {
      // The page wrote its backup on its own time: the workspace may have gone meanwhile.
      if (closing->is_cancelled()) return;
      try {
        // The raw page pointers may be used only while the weak handle still finds the widget; a
        // page destroyed meanwhile is passed over.
        if (weak.get()) {
          const std::string previous = record->get_cached();
          const std::string written = recoverable->backup_finish(result);
          // Reached only if the backup succeeded; a failure throws above and leaves the record
          // naming the earlier backup.
          record->set_cached(written);
          // When the backup reuses its path, previous equals written, and removing it would delete
          // the file just written.
          if (!written.empty() && previous != written) drop_backup(previous);
        }
      } catch (const Glib::Error& error) {
        LoggingService::warning(nullptr, "Failed to cache content: %s", error.what());
      }
      // Runs after a failure too, so one page that cannot be backed up does not keep the others
      // from being saved.
      save_layout_from(index + 1, pages, callback);
    });
    return;
  }
  if (!m_workspace.get_folder().empty()) {
    // Without a connection the layout keeps the database it already has.
    if (m_workspace.get_connection()) m_layout->set_database(actions::core::work_place(m_workspace).database);
    try {
      m_layout->save_as(Glib::build_filename(m_workspace.get_folder(), "layout.json"));
    } catch (const Glib::Error& error) {
      LoggingService::error(nullptr, "Failed to save workspace layout: %s", error.what());
    }
  }
  // Also runs when there is no folder or the write failed; the failure goes to the log and not
  // into the result.
  if (callback) callback(std::make_shared<AsyncResult<void>>());
}

// The favourites are set up after the load attempt, so the pane gets the loaded records, and also
// on failure, so it still works with a layout that could not be read. The callback gets the number
// of records, or 0 after a failed load.
void LayoutKeeper::load_layout_async(Callback<int> callback) {
  try {
    m_layout->load(Glib::build_filename(m_workspace.get_folder(), "layout.json"));
  } catch (const Glib::Error& error) {
    LoggingService::error(nullptr, "Failed to load workspace layout: %s", error.what());
    initialize_favorites();
    if (callback)
      vossa::foundation::invoke_on_main_loop([callback] { callback(std::make_shared<AsyncResult<int>>(0)); },
                                             G_PRIORITY_DEFAULT);
    return;
  }
  initialize_favorites();
  restore_from(0, std::move(callback));
}

// Rebuilds pages one record at a time, stepping like save_layout_from: a record with a backup ends
// the loop, and its completion continues at the next index. A record with an unregistered type, or
// whose page is not a worksheet, is skipped and nothing here removes it from the layout.
void LayoutKeeper::restore_from(std::size_t index, Callback<int> callback) {
  // The records are the layout's own: later saves update them in place.
  auto views = m_layout->get_views();
  for (; index < views.size(); ++index) {
    const auto& record = views[index];
    const auto* type = PageRegistry::get_default().find(record->get_view());
    if (!type) {
      LoggingService::warning(nullptr, "Page type is not registered: %s", record->get_view().c_str());
      continue;
    }
    auto* sheet = dynamic_cast<Worksheet*>(m_pages.build_page(*type, record->get_title(), record->get_icon(),
                                                              record->get_database(), record->get_schema(),
                                                              record->get_object(), record->get_extend(), false, true));
    if (!sheet) continue;
    // Ties the page to the loaded record, replacing any record the map already held for it.
    set_work_view(*sheet, record);
    contracts::ide::IKeepsPlace::Place place;
    place.has_cursor = true;
    place.row = record->get_row();
    place.column = record->get_column();
    place.has_extend = true;
    place.extend = record->get_extend();
    auto* recoverable = dynamic_cast<contracts::IRecoverable*>(sheet);
    const std::string cached = record->get_cached();
    // Without a usable backup there is no content to wait for, so the place is set at once and the
    // loop goes on.
    if (!recoverable || cached.empty() || !Glib::file_test(cached, Glib::FileTest::IS_REGULAR)) {
      put_place(*sheet, place);
      continue;
    }
    // The page is not owned here, so the empty deleter keeps this temporary pointer from releasing
    // it.
    helpers::WeakObject<Gtk::Widget> weak(Glib::RefPtr<Gtk::Widget>(sheet, [](Gtk::Widget*) {}));
    recoverable->restore_async(cached, record->get_dirty(),
                               [this, index, callback, recoverable, cached, sheet, place, weak](const auto& result) {
                                 try {
                                   recoverable->restore_finish(result);
                                 } catch (const Glib::Error& error) {
                                   LoggingService::warning(nullptr, "Failed to restore content: %s", error.what());
                                 }
                                 g_remove(cached.c_str());
                                 // The place follows the content, because a cursor row means
                                 // nothing until the text is there.
                                 if (weak.get()) put_place(*sheet, place);
                                 restore_from(index + 1, callback);
                               });
    return;
  }
  // Counts the layout's records, including those skipped above, so it can exceed the number of
  // pages opened.
  int count = static_cast<int>(m_layout->get_views().size());
  if (callback)
    vossa::foundation::invoke_on_main_loop([callback, count] { callback(std::make_shared<AsyncResult<int>>(count)); },
                                           G_PRIORITY_DEFAULT);
}

void LayoutKeeper::favor_page() {
  // The test comes before the page is looked up, so a full pool asks its question even with no
  // page visible. The answer adds nothing: "yes" opens the preferences, and the page has to be
  // favoured again.
  if (m_layout->is_full()) {
    dialogs::MessageBox::ask_yes_no_async(m_workspace, _("Orvandel"),
                                          _("The favorite pool is full, do you want to enlarge the count of the pool?"),
                                          true, "", "", [](const auto& result) {
                                            if (dialogs::MessageBox::ask_yes_no_finish(result) == "yes")
                                              helpers::ActionHelper::activate_action("workbench", "preferences");
                                          });
    return;
  }
  auto* page = m_pages.visible_page();
  if (!page) return;
  const char* icon = panel_widget_get_icon_name(page->panel_gobj());
  const char* title = panel_widget_get_title(page->panel_gobj());
  // A new record, not the page's own, so later changes to the page's title or object do not alter
  // the favourite.
  auto view = setting::WorkView::create_with_names(icon ? icon : "", title ? title : "", page->get_database(),
                                                   page->get_schema(), page->get_object(), page->get_extend());
  // The kind is set apart from the names; initialize_favorites needs it to find the page type, and
  // page_of_record compares it.
  view->set_view(PageRegistry::get_default().name_of(typeid(*page)));
  m_layout->favor(view);
  refresh_favorites();
}

}  // namespace orvandel::interface::workspace
