#include "interface/workspace/page_closer.hpp"

#include <adwaita.h>
#include <libpanel.h>

#include <algorithm>

#include <glibmm/i18n.h>

#include "interface/business/connection_manager.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/workspace/layout_keeper.hpp"
#include "interface/workspace/page_book.hpp"
#include "interface/workspace/session_end.hpp"
#include "interface/workspace/status_bar.hpp"
#include "interface/workspace/workspace.hpp"
#include "interface/workspace/workspace_dock.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::workspace {

using objects::Worksheet;
using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

namespace {

// Saves pages[index..] one after the other, then calls back. Each step holds what it needs: no
// function holds itself, so nothing is freed while it runs.
void save_pages_from(std::shared_ptr<std::vector<Worksheet*>> pages, std::size_t index,
                     vossa::foundation::AsyncCallback<void> callback) {
  if (index == pages->size()) {
    if (callback) callback(std::make_shared<AsyncResult<void>>());
    return;
  }
  auto* page = (*pages)[index];
  page->save_async([page, pages, index, callback = std::move(callback)](const auto& result) {
    try {
      page->save_finish(result);
    } catch (const Glib::Error& error) {
      LoggingService::warning(nullptr, "Failed to save page: %s", error.what());
    }
    save_pages_from(pages, index + 1, callback);
  });
}

}  // namespace

const std::vector<Worksheet*>& PageCloser::open_pages() const { return m_workspace.m_pages->get_pages(); }

void PageCloser::save_pages_async(bool server_edits, Callback<void> callback) {
  auto dirty = std::make_shared<std::vector<Worksheet*>>();
  for (auto* page : open_pages())
    if (page->get_dirty() && (server_edits || !page->get_server_edits())) dirty->push_back(page);
  save_pages_from(dirty, 0, std::move(callback));
}

std::vector<Worksheet*> PageCloser::get_server_edits() const {
  std::vector<Worksheet*> pages;
  for (auto* page : open_pages())
    if (page->get_dirty() && page->get_server_edits()) pages.push_back(page);
  return pages;
}

const char* PageCloser::save_on_close_note() {
  return _(
      "Save keeps the pages' unsaved work. Edits that would change the server are written only if you "
      "say so next.");
}

void PageCloser::ask_server_edits_async(Gtk::Widget& parent, const std::vector<Worksheet*>& pages,
                                        std::function<void(const std::string&)> answer) {
  std::string names;
  for (auto* page : pages) {
    const char* title = panel_widget_get_title(page->panel_gobj());
    names += std::string("\n") + (title ? title : page->get_object().c_str());
  }
  // Enter writes nothing: the server is changed only by a choice of its own.
  dialogs::MessageBox::ask_async(
      parent, _("Write pending edits to the server?"),
      Glib::ustring::compose(_("Saving would write the unsaved edits of these pages to the server:\n%1\n\n"
                               "Edits not written are dropped."),
                             names),
      {{"cancel", _("_Cancel")}, {"drop", _("_Drop Edits"), true}, {"write", _("_Write to Server")}}, "cancel",
      "cancel", [answer = std::move(answer)](const dialogs::MessageBox::AnswerResult& result) {
        answer(dialogs::MessageBox::ask_save_finish(result));
      });
}

void PageCloser::try_close(AdwTabPage* page) {
  if (!m_workspace.m_connection) {
    m_workspace.m_status_bar->stop();
    if (m_workspace.m_tab_view && page) adw_tab_view_close_page_finish(m_workspace.m_tab_view, page, TRUE);
    m_workspace.m_closed = true;
    m_workspace.m_signal_closed.emit();
    return;
  }
  ask_pages_to_close(0, std::make_shared<std::vector<Worksheet*>>(open_pages()), true, [this, page](bool agreed) {
    if (agreed) m_workspace.save_layout_async([this, page](const auto&) { end_session(page); });
    else ask_to_save(page);
  });
}

void PageCloser::ask_pages_to_close(std::size_t index, std::shared_ptr<std::vector<Worksheet*>> pages, bool agreed,
                                    std::function<void(bool)> done) {
  // A page that left meanwhile has nothing to say.
  while (index < pages->size() &&
         std::find(open_pages().begin(), open_pages().end(), (*pages)[index]) == open_pages().end())
    ++index;
  if (index == pages->size()) {
    done(agreed);
    return;
  }
  auto* sheet = (*pages)[index];
  sheet->agree_to_close_async([this, index, pages, agreed, done = std::move(done), sheet,
                               closing = m_workspace.get_cancellable()](const auto& result) {
    if (closing->is_cancelled()) return;
    // A page that left while it answered is gone: nothing of it is lost.
    bool yes = true;
    if (std::find(open_pages().begin(), open_pages().end(), sheet) != open_pages().end()) {
      try {
        yes = sheet->agree_to_close_finish(result);
      } catch (const Glib::Error& error) {
        LoggingService::warning(nullptr, "Failed to ask a page: %s", error.what());
        yes = false;
      }
    }
    ask_pages_to_close(index + 1, pages, agreed && yes, done);
  });
}

void PageCloser::ask_to_save(AdwTabPage* page) {
  dialogs::MessageBox::ask_save_async(
      m_workspace, _("Do you want to save changes?"), save_on_close_note(), "", "", [this, page](const auto& result) {
        std::string answer = dialogs::MessageBox::ask_save_finish(result);
        if (answer == "discard") {
          m_workspace.save_layout_async([this, page](const auto&) { end_session(page); });
        } else if (answer == "save") {
          save_then_close(page);
        } else if (m_workspace.m_tab_view && page) {
          adw_tab_view_close_page_finish(m_workspace.m_tab_view, page, FALSE);
        }
      });
}

void PageCloser::save_then_close(AdwTabPage* page) {
  auto go = [this, page](bool server_edits) {
    save_pages_async(server_edits, [this, page](const auto&) {
      m_workspace.save_layout_async([this, page](const auto&) { end_session(page); });
    });
  };
  const auto server = get_server_edits();
  if (server.empty()) {
    go(false);
    return;
  }
  // Saving on the way out writes to the server only what the user names.
  ask_server_edits_async(m_workspace, server, [this, page, go](const std::string& answer) {
    if (answer == "write") go(true);
    else if (answer == "drop") go(false);
    else if (m_workspace.m_tab_view && page) adw_tab_view_close_page_finish(m_workspace.m_tab_view, page, FALSE);
  });
}

void PageCloser::end_session(AdwTabPage* page) {
  SessionEnd::ask_async(m_workspace, m_workspace.m_connection, m_workspace.get_title(), [this, page](bool go_on) {
    if (go_on) closing_steps(page);
    else if (m_workspace.m_tab_view && page) adw_tab_view_close_page_finish(m_workspace.m_tab_view, page, FALSE);
  });
}

void PageCloser::closing_steps(AdwTabPage* page) {
  // Finishing the tab's close request may drop the tab view's hold on this widget: it stays until
  // the steps are done.
  m_workspace.reference();
  m_workspace.stop_work();
  // The pages stop their work before the connection goes.
  for (auto* sheet : open_pages()) sheet->close();
  m_workspace.m_dock->get_repository_pane().close();
  if (m_workspace.m_tab_view && page) adw_tab_view_close_page_finish(m_workspace.m_tab_view, page, TRUE);
  auto& registry = intellisense::DataHostManager::get_singleton();
  if (auto host = registry.get_datahost(m_workspace.m_uuid)) host->set_thread_exited(true);
  if (!m_workspace.m_uuid.empty() && m_workspace.m_snippet_key == m_workspace.m_uuid)
    registry.shutdown_snippets(m_workspace.m_uuid);
  // The connection is shared: the workspace gives its hold back and the connection manager
  // closes it when no other holder is left.
  if (m_workspace.m_connection) business::ConnectionManager::get_singleton().release(m_workspace.m_connection);
  m_workspace.m_connection.reset();
  m_workspace.m_closed = true;
  m_workspace.m_signal_closed.emit();
  m_workspace.unreference();
}

void PageCloser::save_page() {
  if (auto* page = m_workspace.m_pages->visible_page())
    page->save_async([page](const auto& result) {
      try {
        page->save_finish(result);
      } catch (const Glib::Error& error) {
        LoggingService::warning(nullptr, "Failed to save page: %s", error.what());
      }
    });
}

}  // namespace orvandel::interface::workspace
