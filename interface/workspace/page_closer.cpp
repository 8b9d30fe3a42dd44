/*
 * Takes a workspace through the questions that come before it closes, and saves pages on request.
 * Each open page is asked in turn whether it agrees; if all do, the session ends at once,
 * otherwise the user chooses to save, discard or stay. Saving leads to a second question when
 * dirty pages would write to the server. The ways that lead to closing meet in end_session, which
 * writes the layout and then hands `decided` to SessionEnd. The steps are asynchronous and pass
 * `decided` along, where false means the workspace stays open.
 */
#include "interface/workspace/page_closer.hpp"

#include <libpanel.h>

#include <algorithm>

#include <glibmm/i18n.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/workspace/layout_keeper.hpp"
#include "interface/workspace/page_book.hpp"
#include "interface/workspace/session_end.hpp"
#include "interface/workspace/workspace.hpp"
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
  // Also the way out for an empty list, where the callback runs before save_pages_async returns.
  if (index == pages->size()) {
    if (callback) callback(std::make_shared<AsyncResult<void>>());
    return;
  }
  auto* page = (*pages)[index];
  page->save_async([page, pages, index, callback = std::move(callback)](const auto& result) {
    try {
      page->save_finish(result);
    } catch (const Glib::Error& error) {
      // A failed save is logged and the chain goes on, so one page does not keep the others from
      // being saved.
      LoggingService::warning(nullptr, "Failed to save page: %s", error.what());
    }
    save_pages_from(pages, index + 1, callback);
  });
}

}  // namespace

// This is the book's live list, which changes as pages come and go; steps that wait for an answer
// work on a copy.
const std::vector<Worksheet*>& PageCloser::open_pages() const { return m_pages.get_pages(); }

void PageCloser::save_pages_async(bool server_edits, Callback<void> callback) {
  // The pages are picked once, at the call. With `server_edits` false, dirty pages whose save
  // would write to the server are left out and keep their edits unsaved.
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
    // Each name starts on a line of its own, and a page without a title is listed by its object.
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
        // The answer is "cancel", "drop" or "write", the keys of the buttons above.
        answer(dialogs::MessageBox::ask_save_finish(result));
      });
}

void PageCloser::agree_to_close_async(std::function<void(bool)> decided) {
  // Starts from agreed = true, so a workspace without pages goes straight to end_session.
  ask_pages_to_close(0, std::make_shared<std::vector<Worksheet*>>(open_pages()), true,
                     [this, decided = std::move(decided)](bool agreed) {
                       if (agreed) end_session(decided);
                       else ask_to_save(decided);
                     });
}

void PageCloser::ask_pages_to_close(std::size_t index, std::shared_ptr<std::vector<Worksheet*>> pages, bool agreed,
                                    std::function<void(bool)> done) {
  // A page that left meanwhile has nothing to say.
  while (index < pages->size() &&
         std::find(open_pages().begin(), open_pages().end(), (*pages)[index]) == open_pages().end())
    ++index;
  // Reached after the last page, or at once when the remaining ones have all left.
  if (index == pages->size()) {
    done(agreed);
    return;
  }
  auto* sheet = (*pages)[index];
  sheet->agree_to_close_async([this, index, pages, agreed, done = std::move(done), sheet,
                               closing = m_workspace.get_cancellable()](const auto& result) {
    // The workspace has closed by other means: the chain stops here and `done` is not called.
    if (closing->is_cancelled()) return;
    // A page that left while it answered is gone: nothing of it is lost.
    bool yes = true;
    // The page may be destroyed by now, so its address is looked up in the list before anything is
    // called on it.
    if (std::find(open_pages().begin(), open_pages().end(), sheet) != open_pages().end()) {
      try {
        yes = sheet->agree_to_close_finish(result);
      } catch (const Glib::Error& error) {
        LoggingService::warning(nullptr, "Failed to ask a page: %s", error.what());
        // A page that could not be asked counts as a refusal, so the user gets the save question
        // rather than a silent close.
        yes = false;
      }
    }
    // A refusal does not end the round. With answers yes, no, yes, `agreed` goes true, false,
    // false: the third page is still asked, and the save question follows.
    ask_pages_to_close(index + 1, pages, agreed && yes, done);
  });
}

void PageCloser::ask_to_save(std::function<void(bool)> decided) {
  dialogs::MessageBox::ask_save_async(m_workspace, _("Do you want to save changes?"), save_on_close_note(), "", "",
                                      [this, decided](const auto& result) {
                                        std::string answer = dialogs::MessageBox::ask_save_finish(result);
                                        // Discard skips the saving but not end_session: the layout
                                        // is still written.
                                        if (answer == "discard") end_session(decided);
                                        else if (answer == "save") save_then_close(decided);
                                        else decided(false);
                                      });
}

void PageCloser::save_then_close(std::function<void(bool)> decided) {
  auto go = [this, decided](bool server_edits) {
    save_pages_async(server_edits, [this, decided](const auto&) { end_session(decided); });
  };
  // With one dirty query and one dirty page of server edits, the user is asked about the second
  // only: "write" saves both, "drop" saves just the query, and any other answer keeps the
  // workspace open with nothing saved.
  const auto server = get_server_edits();
  if (server.empty()) {
    go(false);
    return;
  }
  // Saving on the way out writes to the server only what the user names.
  ask_server_edits_async(m_workspace, server, [decided, go](const std::string& answer) {
    if (answer == "write") go(true);
    else if (answer == "drop") go(false);
    else decided(false);
  });
}

void PageCloser::end_session(std::function<void(bool)> decided) {
  // The layout is saved while the pages are still open, and its result does not decide the
  // closing; that is left to SessionEnd.
  m_keeper.save_layout_async([this, decided](const auto&) {
    SessionEnd::ask_async(m_workspace, m_workspace.get_connection(), m_workspace.get_title(), decided);
  });
}

void PageCloser::save_page() {
  // Saves the page in front whether it is dirty or not; with no page in front nothing happens.
  if (auto* page = m_pages.visible_page())
    page->save_async([page](const auto& result) {
      try {
        page->save_finish(result);
      } catch (const Glib::Error& error) {
        LoggingService::warning(nullptr, "Failed to save page: %s", error.what());
      }
    });
}

}  // namespace orvandel::interface::workspace
