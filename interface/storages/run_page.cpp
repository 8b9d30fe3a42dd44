/*
 * Drives one long run from a wizard page: a one-shot timer starts the function given to
 * schedule(), log lines arrive through a handler on the main logger, and finish() closes the run.
 * The timer and the handler both call back into the page through a bare this, so the destructor
 * has to cut them off. The flags are not reset here, which makes a page good for one run.
 */
#include "interface/storages/run_page.hpp"

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/root.h>

#include "interface/widgets/color_text_view.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/contracts/log/ilogger.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/supports/log/delegate_handler.hpp"

namespace orvandel::interface::storages {

RunPage::RunPage(Assistant& wizard) : BasePage(wizard) {
  m_title = _("Process progress");
  set_spacing(5);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
  auto* heading = Gtk::make_managed<Gtk::Label>(_("Data process progress"));
  heading->set_halign(Gtk::Align::START);
  top->append(*heading);
  progress.set_fraction(0);
  top->append(progress);
  auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
  bottom->set_vexpand(true);
  auto* label = Gtk::make_managed<Gtk::Label>(_("Data process log"));
  label->set_halign(Gtk::Align::START);
  label->set_vexpand(false);
  bottom->append(*label);
  log.set_vexpand(true);
  log.get_editor().set_editable(false);
  bottom->append(log);
  append(*top);
  append(*bottom);
}

RunPage::~RunPage() {
  m_timer.disconnect();
  if (m_handler) {
    // The handler's callback captures this and m_handler is shared, so it must be shut before the
    // page's members go.
    m_handler->close();
    if (m_logger) m_logger->delete_handler(m_handler);
  }
}

void RunPage::push_log_to_gui(const std::string& line) { widgets::append_log_markup(log.get_buffer(), line); }

void RunPage::schedule(std::function<void()> run) {
  if (m_scheduled) return;
  // Set when the timer is armed, not when it fires, so that a second call within the delay cannot
  // arm another.
  m_scheduled = true;
  m_timer = Glib::signal_timeout().connect(
      [this, run = std::move(run)] {
        m_started = true;
        run();
        return false;
      },
      m_start_delay);
}

void RunPage::attach_log() {
  if (m_handler) return;
  auto manager = vossa::foundation::LoggingService::get_manager();
  m_logger = manager ? manager->get_main() : nullptr;
  m_handler = vossa::supports::log::DelegateHandler::create();
  m_handler->set_threshold(vossa::contracts::log::LogLevel::DEBUG);
  m_handler->initialize([this](const std::string& line) { push_log_to_gui(line); });
  if (m_logger) m_logger->append_handler(m_handler);
  vossa::foundation::LoggingService::info(nullptr, "register GUI log handler.");
}

void RunPage::set_busy(bool busy) {
  if (auto* root = get_root()) gtk_widget_set_cursor_from_name(GTK_WIDGET(root->gobj()), busy ? "wait" : "default");
}

void RunPage::finish() {
  progress.set_fraction(1.0);
  set_busy(false);
  // The state changes before the signal, so that listeners already find the page COMPLETED.
  m_state = PageState::COMPLETED;
  m_signal_finished.emit();
}

}  // namespace orvandel::interface::storages
