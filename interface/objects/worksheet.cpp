/*
 * Implements what document pages share: coordinates, title, dirty state, keyboard focus and
 * closing. initialize passes the coordinates through the virtual setters, then joins the stored
 * values into the message. The default load and save do no work of their own beyond the modified
 * flag and signals, and hand their completion to the main loop. One cancellable spans the page's
 * life and ends its work on close or destruction.
 */
#include "interface/objects/worksheet.hpp"

#include "interface/helpers/signal_guard.hpp"

#include <glib.h>
#include <libpanel.h>

namespace orvandel::interface::objects {

namespace {
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

// Completes an operation the way GIO does when it ends at once: the callback runs from the main loop.
void complete_later(AsyncCallback<void> callback) {
  if (!callback) return;
  vossa::foundation::invoke_on_main_loop(
      [callback = std::move(callback)] { callback(std::make_shared<AsyncResult<void>>()); }, G_PRIORITY_DEFAULT);
}
}  // namespace

std::atomic<int> Worksheet::s_live{0};

Worksheet::Worksheet() {
  // Relaxed order is enough, since the counter guards no other data.
  s_live.fetch_add(1, std::memory_order_relaxed);
  // The page's command groups are attached after its widgets are built; GTK 4.8 finds a group from
  // a widget inside only when the page had its own action muxer before that widget was added.
  gtk_widget_insert_action_group(GTK_WIDGET(panel_gobj()), "page", nullptr);
  // The dock asks which widget of a page takes the keyboard (panel_widget_focus_default).
  helpers::SignalGuard::connect(
      panel_gobj(), "get-default-focus",
      [](PanelWidget*, gpointer self) -> GtkWidget* {
        Gtk::Widget* focus = static_cast<Worksheet*>(self)->get_default_focus();
        return focus ? focus->gobj() : nullptr;
      },
      this);
}

bool Worksheet::take_focus() {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(gobj()));
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  // Focus already inside the page stays where it is, so the user's place is not lost. The page
  // itself is compared separately because gtk_widget_is_ancestor does not count a widget as its
  // own ancestor.
  if (focus && (focus == GTK_WIDGET(gobj()) || gtk_widget_is_ancestor(focus, GTK_WIDGET(gobj())))) return true;
  // The dock's default focus is tried first; the Tab order is the fallback when that finds no
  // taker.
  return panel_widget_focus_default(panel_gobj()) || child_focus(Gtk::DirectionType::TAB_FORWARD);
}

Worksheet::~Worksheet() {
  // Cancelling again after close() has no effect, so both paths may do it.
  m_cancellable->cancel();
  s_live.fetch_sub(1, std::memory_order_relaxed);
}

void Worksheet::close() { m_cancellable->cancel(); }

void Worksheet::agree_to_close_async(AsyncCallback<bool> callback) {
  if (!callback) return;
  // The answer is fixed at the time of the call; an edit made before the callback runs does not
  // change it.
  const bool agree = !get_dirty();
  vossa::foundation::invoke_on_main_loop(
      [callback = std::move(callback), agree] { callback(std::make_shared<AsyncResult<bool>>(agree)); },
      G_PRIORITY_DEFAULT);
}

bool Worksheet::agree_to_close_finish(const std::shared_ptr<AsyncResult<bool>>& result) {
  // A missing result counts as a refusal, so the page stays open.
  return result && result->get();
}

void Worksheet::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                           const std::string& object, const std::string& extend) {
  g_return_if_fail(connection != nullptr);
  m_connection = connection;
  // Through the virtual setters, so that a subclass sees every coordinate arrive.
  set_schema(schema);
  set_database(database);
  set_object(object);
  set_extend(extend);

  // Database "shop", schema "public" and object "orders" give "shop.public.orders". When schema
  // and database are both "shop", the name appears once: "shop.orders". The setters in this class
  // do not rebuild the message.
  std::string message;
  if (!m_database.empty()) message += m_database + ".";
  if (!m_schema.empty() && m_schema != m_database) message += m_schema + ".";
  if (!m_object.empty()) message += m_object;
  m_message = std::move(message);
}

void Worksheet::load_async(AsyncCallback<void> callback) {
  set_modified(false);
  complete_later(std::move(callback));
}

void Worksheet::load_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

void Worksheet::save_async(AsyncCallback<void> callback) {
  set_modified(false);
  // Emitted after the flag is cleared, so listeners that read get_dirty see a clean page.
  m_signal_changed.emit();
  complete_later(std::move(callback));
}

void Worksheet::save_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

void Worksheet::set_database(const std::string& database) {
  // Returning early also ends the loop that would arise if a handler set the same value back.
  if (database == m_database) return;
  m_database = database;
  m_signal_property_changed.emit("database");
}

void Worksheet::set_schema(const std::string& schema) {
  if (schema == m_schema) return;
  m_schema = schema;
  m_signal_property_changed.emit("schema");
}

void Worksheet::set_object(const std::string& object) {
  m_object = object;
  panel_widget_set_title(panel_gobj(), m_object.c_str());
  m_signal_property_changed.emit("object");
}

void Worksheet::set_extend(const std::string& extend) {
  if (extend == m_extend) return;
  m_extend = extend;
  m_signal_property_changed.emit("extend");
}

// The cast only satisfies the C getter's non-const parameter; the flag is read, not changed.
bool Worksheet::get_dirty() const { return panel_widget_get_modified(PANEL_WIDGET(const_cast<GtkWidget*>(gobj()))); }

void Worksheet::set_modified(bool modified) { panel_widget_set_modified(panel_gobj(), modified); }

void Worksheet::make_dirty_and_event() {
  set_modified(true);
  m_signal_changed.emit();
}

}  // namespace orvandel::interface::objects
