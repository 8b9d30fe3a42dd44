/*
 * Supplies what wizard pages share: their state, guarded calls, a nesting busy strip and handlers
 * tied to the page's lifetime. The wizard runs initialize() and completion() through guarded(), so
 * an exception becomes a logged warning and an error box instead of escaping into GTK. Destruction
 * cancels the page's work before it disconnects the handlers.
 */
#include "interface/storages/base_page.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/storages/assistant.hpp"

namespace orvandel::interface::storages {

BasePage::BasePage(Assistant& wizard)
    : Gtk::Box(Gtk::Orientation::VERTICAL), m_wizard(wizard), m_cancellable(Gio::Cancellable::create()) {
  set_hexpand(true);
  set_vexpand(true);
}

BasePage::~BasePage() {
  m_cancellable->cancel();
  // Each entry holds its own reference. The disconnect removes every handler of the instance with
  // that data, so a repeated entry finds none left and only releases its reference.
  for (auto [instance, data] : m_handlers) {
    g_signal_handlers_disconnect_by_data(instance, data);
    g_object_unref(instance);
  }
}

void BasePage::remember_handler(gpointer instance, gpointer data) {
  m_handlers.emplace_back(G_OBJECT(g_object_ref(instance)), data);
}

void BasePage::begin_busy(const std::string& text) {
  if (!m_busy_strip) {
    m_busy_strip = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    m_busy_strip->set_margin(6);
    m_busy_spinner = Gtk::make_managed<Gtk::Spinner>();
    m_busy_text = Gtk::make_managed<Gtk::Label>();
    m_busy_text->set_xalign(0);
    m_busy_text->set_hexpand(true);
    m_busy_strip->append(*m_busy_spinner);
    m_busy_strip->append(*m_busy_text);
    prepend(*m_busy_strip);
  }
  ++m_busy_depth;
  m_busy_text->set_text(text);
  m_busy_spinner->start();
  m_busy_strip->set_visible(true);
  m_wizard.button_back.set_sensitive(false);
}

void BasePage::end_busy() {
  // An unmatched call is ignored; at depth 2 the first call lowers it to 1 and the strip stays.
  if (m_busy_depth == 0 || --m_busy_depth > 0) return;
  m_busy_spinner->stop();
  m_busy_strip->set_visible(false);
  m_wizard.button_back.set_sensitive(true);
}

bool BasePage::guarded(const std::function<void()>& handler) {
  std::string failure;
  try {
    handler();
    return true;
  } catch (...) {
    failure = helpers::error_message(std::current_exception());
  }
  g_warning("%s: %s", m_title.c_str(), failure.c_str());
  dialogs::MessageBox::error(*this, failure, "");
  return false;
}

void BasePage::initialize() { m_state = PageState::INITIALIZED; }

void BasePage::completion() {
  // Set before the signal, so listeners already see the page as completed.
  m_state = PageState::COMPLETED;
  m_signal_completed.emit();
}

}  // namespace orvandel::interface::storages
