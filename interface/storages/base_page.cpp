#include "interface/storages/base_page.hpp"

namespace orvandel::interface::storages {

BasePage::BasePage(Assistant& wizard)
    : Gtk::Box(Gtk::Orientation::VERTICAL), m_wizard(wizard), m_cancellable(Gio::Cancellable::create()) {
  set_hexpand(true);
  set_vexpand(true);
}

BasePage::~BasePage() {
  m_cancellable->cancel();
  for (auto [instance, data] : m_handlers) {
    g_signal_handlers_disconnect_by_data(instance, data);
    g_object_unref(instance);
  }
}

void BasePage::connect_swapped(gpointer instance, const char* signal, GCallback handler, gpointer data) {
  m_handlers.emplace_back(G_OBJECT(g_object_ref(instance)), data);
  g_signal_connect_swapped(instance, signal, handler, data);
}

void BasePage::initialize() { m_state = PageState::INITIALIZED; }

void BasePage::completion() {
  m_state = PageState::COMPLETED;
  m_signal_completed.emit();
}

}  // namespace orvandel::interface::storages
