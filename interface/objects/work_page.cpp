/*
 * Gives pages a base that remembers its connection, schema and database and tracks unsaved
 * changes. Loading and saving here only check the object and clear the dirty flag, while
 * make_dirty_and_event sets it and emits the change signal.
 */
#include "interface/objects/work_page.hpp"

#include <glib.h>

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
  // The fields are already set here, so a caller without a callback still gets an initialized
  // page.
  if (!callback) return;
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

void WorkPage::make_dirty_and_event() {
  // Set before the signal, so a handler that reads the flag finds it true.
  m_dirty = true;
  m_signal_changed.emit();
}

}  // namespace orvandel::interface::objects
