#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/progressbar.h>
#include <sigc++/connection.h>

#include "interface/storages/base_page.hpp"
#include "interface/widgets/plain_text_view.hpp"

namespace orvandel::vossa::contracts::log {
class ILogger;
}
namespace orvandel::vossa::supports::log {
class DelegateHandler;
}

namespace orvandel::interface::storages {

// The page that runs a wizard's work: a progress bar and the main log, which it shows from the
// start of the run until the page goes. The run starts once, a while after the page is first shown,
// and goes on whichever page the user moves to; Next is refused until it has ended.
class RunPage : public BasePage {
public:
  ~RunPage() override;

  // Appends one markup line (from the log handler) at the end of the log.
  void push_log_to_gui(const std::string& line);

  // Milliseconds from the first showing to the start of the run (3000 unless changed).
  void set_start_delay(unsigned milliseconds) { m_start_delay = milliseconds; }
  // Whether the run has started; it starts only once.
  bool get_started() const { return m_started; }

  // Emitted when the run has ended.
  sigc::signal<void()>& signal_finished() { return m_signal_finished; }

  Gtk::ProgressBar progress;
  widgets::PlainTextView log;

protected:
  explicit RunPage(Assistant& wizard);

  // Starts `run` after the delay, unless it was scheduled before.
  void schedule(std::function<void()> run);
  // Shows the main log in the page from now on.
  void attach_log();
  // The wait cursor on the wizard while the run goes on.
  void set_busy(bool busy);
  // The run has ended: the page is complete.
  void finish();

private:
  unsigned m_start_delay = 3000;
  bool m_scheduled = false;
  bool m_started = false;
  sigc::connection m_timer;
  std::shared_ptr<vossa::supports::log::DelegateHandler> m_handler;
  std::shared_ptr<vossa::contracts::log::ILogger> m_logger;
  sigc::signal<void()> m_signal_finished;
};

}  // namespace orvandel::interface::storages
