#pragma once

#include <memory>
#include <string>

#include <gtkmm/builder.h>
#include <sigc++/connection.h>

#include "interface/storages/base_page.hpp"

typedef struct _AdwActionRow AdwActionRow;

namespace Gtk {
class Button;
class Label;
class ProgressBar;
}  // namespace Gtk
namespace orvandel::interface::editor {
class CodeView;
}
namespace orvandel::vossa::contracts {
class ThreadProgress;
}

namespace orvandel::interface::storages::transform {

class TransformAssistant;

// The last page of every mode: a while after it is shown it runs the wizard's engine on the thread
// "Transformer" and shows its counters, time and messages, polled every 100 ms under the engine's
// progress lock, every waiting message at each poll. Stop asks the engine to end at its next step.
// The run keeps the engine and the connections until it ends, even past the dialog.
//
// A page shows one run. Once it has ended the page says how to run again: a synchronisation runs
// anew once its comparison was made again (renew()); a transfer runs once per wizard.
class OutputPage : public BasePage {
public:
  explicit OutputPage(TransformAssistant& wizard);
  ~OutputPage() override;

  void initialize() override;

  // Milliseconds from the first showing to the start (3000 unless changed).
  void set_start_delay(unsigned milliseconds) { m_start_delay = milliseconds; }
  bool get_started() const { return m_started; }
  // The run has ended and every message is shown.
  bool get_finished() const { return m_finished; }
  std::string get_messages() const;

  // A new comparison came back: the next showing starts a new run on it, unless one is going on.
  void renew();

  // Emitted once the run has ended and its last message is shown.
  sigc::signal<void()>& signal_finished() { return m_signal_finished; }

  void save_profile_clicked_handler();
  void save_profile_as_clicked_handler();
  void button_stop_clicked_handler();

  AdwActionRow* action_row_total;
  AdwActionRow* action_row_processed;
  AdwActionRow* action_row_error;
  AdwActionRow* action_row_time;
  // Shown once the run has told of something to look at, though nothing failed.
  AdwActionRow* action_row_warning;
  Gtk::ProgressBar& widget_progress;
  editor::CodeView& editor_message;
  Gtk::Button& button_stop;
  // Shown once the run has ended: how to run again.
  Gtk::Label& label_ended;

private:
  OutputPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  void start();
  bool tick();
  void show_counters();

  TransformAssistant& m_transform;
  std::shared_ptr<vossa::contracts::ThreadProgress> m_progress;
  unsigned m_start_delay = 3000;
  bool m_scheduled = false;
  bool m_started = false;
  bool m_finished = false;
  std::int64_t m_started_at = 0;  // monotonic microseconds
  sigc::connection m_timer;
  sigc::connection m_poll;
  sigc::signal<void()> m_signal_finished;
};

}  // namespace orvandel::interface::storages::transform
