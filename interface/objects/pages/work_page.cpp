/*
 * Gives editor pages their common state and their list loading: a dirty flag, a weakly held
 * connection and a chain of queries that fill choice lists. The flag is cleared by binding,
 * loading and saving, and set by make_dirty_and_event, which also emits the change signal. A
 * subclass that overrides load or save has to call the base or clear the flag itself.
 */
#include "interface/objects/pages/work_page.hpp"

#include <glib.h>

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/window.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/owned_window.hpp"

namespace orvandel::interface::objects {

using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

WorkPage::WorkPage() = default;

WorkPage::~WorkPage() { m_cancellable->cancel(); }

void WorkPage::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  m_connection = conn;
  m_schema = schema;
  m_database = database;
  m_dirty = false;
  if (!callback) return;
  // Posting the callback instead of calling it lets initialize_async return first, so a caller can
  // finish its own setup before the answer arrives.
  vossa::foundation::invoke_on_main_loop(
      [callback = std::move(callback)] { callback(std::make_shared<AsyncResult<void>>()); }, G_PRIORITY_DEFAULT);
}

void WorkPage::initialize_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

void WorkPage::load(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  m_dirty = false;
}

void WorkPage::save(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  m_dirty = false;
}

void WorkPage::activate(const MetaObjectPtr& object_editing) { g_return_if_fail(object_editing != nullptr); }

void WorkPage::present_owned(Gtk::Window* dialog) {
  g_return_if_fail(dialog != nullptr);
  dialog->set_modal(true);
  helpers::present_owned(dialog, dynamic_cast<Gtk::Window*>(get_root()));
}

void WorkPage::fill_lists_async(std::vector<ListFill> fills, std::function<void()> done) {
  if (fills.empty()) {
    if (done) done();
    return;
  }
  // Takes the head off, so the lambda below captures only the lists still to fill.
  ListFill fill = fills.front();
  fills.erase(fills.begin());
  fill_text_model_with_sql_async(fill.list, fill.sql, fill.column, fill.with_empty, "",
                                 [this, fills, done](const std::shared_ptr<AsyncResult<void>>& result) {
                                   try {
                                     fill_finish(result);
                                   } catch (const Glib::Error& error) {
                                     dialogs::MessageBox::error(*this, _("Failed to load meta data"), error.what());
                                     if (done) done();
                                     return;
                                   }
                                   // Continues with the rest: three fills recurse with two, one
                                   // and then none, and the empty call runs `done`.
                                   fill_lists_async(fills, done);
                                 });
}

void WorkPage::make_dirty_and_event() {
  // Set before emitting, so a handler that asks get_dirty sees the new state.
  m_dirty = true;
  m_signal_changed.emit();
}

}  // namespace orvandel::interface::objects
