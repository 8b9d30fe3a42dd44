/*
 * Shows queued toasts one after another in an overlay. Adding one puts it in the queue and tries
 * to show the head; a dismissal drops the head, takes its revealer off the overlay and shows the
 * next. While a toast is on show, it is both the queue's head and m_current.
 */
#include "interface/widgets/toast_manager.hpp"

#include <glibmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>

#include "interface/widgets/toast.hpp"
#include "interface/widgets/toast_widget.hpp"

namespace orvandel::interface::widgets {

ToastManager::ToastManager(Gtk::Overlay& overlay) : m_overlay(overlay) {}

ToastManager::~ToastManager() {
  // The overlay is held by reference and must still exist here.
  if (m_revealer) m_overlay.remove_overlay(*m_revealer);
}

void ToastManager::add_toast(const std::shared_ptr<Toast>& toast) {
  g_return_if_fail(toast != nullptr);
  if (toast->get_priority() == Toast::URGENT) {
    // Never in front of the toast on show: its dismissal takes the head off the queue.
    m_queue.insert(m_current ? m_queue.begin() + 1 : m_queue.begin(), toast);
  } else {
    m_queue.push_back(toast);
  }
  show_toast();
}

void ToastManager::show_toast() {
  if (m_queue.empty() || m_queue.front() == m_current) return;
  m_current = m_queue.front();
  m_widget = Gtk::make_managed<ToastWidget>(m_current);
  m_widget->signal_dismissed().connect(sigc::mem_fun(*this, &ToastManager::dismissed));
  m_revealer = Gtk::make_managed<Gtk::Revealer>();
  m_revealer->set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
  m_revealer->set_halign(Gtk::Align::CENTER);
  m_revealer->set_valign(Gtk::Align::END);
  m_revealer->set_margin_bottom(20);
  m_revealer->set_child(*m_widget);
  m_revealer->set_reveal_child(true);
  m_overlay.add_overlay(*m_revealer);
}

void ToastManager::dismissed() {
  auto* revealer = m_revealer;
  m_revealer = nullptr;
  m_widget = nullptr;
  // Cleared before show_toast runs: were the same toast queued twice, its second turn would
  // otherwise be taken for the one on show and not put up.
  m_current.reset();
  if (!m_queue.empty()) m_queue.pop_front();
  if (revealer) {
    // The widget emitting this lives in the revealer: keep it until its handler has returned.
    revealer->reference();
    m_overlay.remove_overlay(*revealer);
    Glib::signal_idle().connect_once([revealer] { revealer->unreference(); });
  }
  show_toast();
}

}  // namespace orvandel::interface::widgets
