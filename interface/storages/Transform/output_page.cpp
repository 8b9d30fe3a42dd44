/*
 * Runs the prepared transform engine and shows its progress, messages and closing summary. Showing
 * the page schedules a delayed start, which gives the engine a shared progress object, launches it
 * asynchronously and begins a timer that polls that object. Each poll copies what it needs under
 * the engine's progress lock and updates the widgets afterwards. The poll that finds the run
 * finished writes the summary, marks the preview of a synchronisation as outdated and announces
 * the end. Showing the page again after that starts over with a fresh progress object.
 */
#include "interface/storages/Transform/output_page.hpp"

#include <mutex>

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/progress_rows.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Transform/result_page.hpp"
#include "interface/storages/Transform/schema_page.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/date_time_helper.hpp"
#include "vossa/transform/itransform.hpp"
#include "vossa/transform/transform_engine.hpp"

namespace orvandel::interface::storages::transform {

OutputPage::OutputPage(TransformAssistant& wizard)
    : OutputPage(wizard, helpers::create_builder("/app/gtk/Storages/Transform/output.ui")) {}

// Creates the progress object at once, so that the counters can be shown before an engine has been
// given one. The message editor is a managed widget and belongs to the box it is appended to.
OutputPage::OutputPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      action_row_total(helpers::get_c_widget<AdwActionRow>(builder, "action_row_total")),
      action_row_processed(helpers::get_c_widget<AdwActionRow>(builder, "action_row_processed")),
      action_row_error(helpers::get_c_widget<AdwActionRow>(builder, "action_row_error")),
      action_row_time(helpers::get_c_widget<AdwActionRow>(builder, "action_row_time")),
      action_row_warning(helpers::get_c_widget<AdwActionRow>(builder, "action_row_warning")),
      widget_progress(helpers::get_widget<Gtk::ProgressBar>(builder, "widget_progress")),
      editor_message(*Gtk::make_managed<editor::CodeView>()),
      button_stop(helpers::get_widget<Gtk::Button>(builder, "button_stop")),
      label_ended(helpers::get_widget<Gtk::Label>(builder, "label_ended")),
      m_transform(wizard),
      m_progress(vossa::contracts::ThreadProgress::create()) {
  m_title = _("Message output");
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  auto& holder = helpers::get_widget<Gtk::Box>(builder, "box_message");
  editor_message.set_vexpand(true);
  holder.append(editor_message);
  editor_message.set_overview_visible(false);
  helpers::get_widget<Gtk::Button>(builder, "button_save")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &OutputPage::save_profile_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_save_as")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &OutputPage::save_profile_as_clicked_handler));
  button_stop.signal_clicked().connect(sigc::mem_fun(*this, &OutputPage::button_stop_clicked_handler));
}

// Both timers call into this page, and the start callback holds a bare this that sigc++ cannot
// track. Left connected, it could fire after the page is gone. The engine is not cancelled here.
OutputPage::~OutputPage() {
  m_timer.disconnect();
  m_poll.disconnect();
}

// Reads the same object the engine was given, which is why tick() calls it while holding the
// progress lock.
void OutputPage::show_counters() {
  helpers::show_progress(action_row_total, action_row_processed, action_row_error, action_row_time, *m_progress);
}

// Can be called more than once per run: m_scheduled prevents a second start while one is pending
// or running, and m_finished decides whether the page is reset first.
void OutputPage::initialize() {
  if (m_finished) {
    // Shown again on a new comparison: a new run, from nothing.
    m_progress = vossa::contracts::ThreadProgress::create();
    // The three flags go back together: a leftover m_scheduled would block the timer below, and a
    // leftover m_started would make start() return at once.
    m_scheduled = m_started = m_finished = false;
    editor_message.set_text("");
    widget_progress.set_fraction(0);
    gtk_widget_set_visible(GTK_WIDGET(action_row_warning), false);
    label_ended.set_visible(false);
  }
  show_counters();
  adw_action_row_set_subtitle(action_row_time, "00:00:00");
  if (!m_scheduled) {
    m_scheduled = true;
    // Returning false makes this a one-shot timer, so start() is called once per scheduling, after
    // m_start_delay milliseconds.
    m_timer = Glib::signal_timeout().connect(
        [this] {
          start();
          return false;
        },
        m_start_delay);
  }
  // Set as soon as the page is shown, without waiting for the run; the end of the run is tracked
  // separately in m_finished.
  m_state = PageState::COMPLETED;
}

// Does nothing without an engine or when this run has already begun.
void OutputPage::start() {
  const auto& engine = m_transform.get_transformer();
  if (!engine || m_started) return;
  m_started = true;
  // Monotonic time in microseconds, so the elapsed time is not disturbed when the system clock is
  // changed.
  m_started_at = g_get_monotonic_time();
  set_cursor(Glib::ustring("wait"));
  // Must come before the launch, so that the run reports into the object that tick() reads.
  engine->set_progress(m_progress);
  button_stop.set_sensitive(true);
  // Going back while the engine reads the option map would change it under the engine's feet.
  m_transform.button_back.set_sensitive(false);
  // The run keeps the connections held until it ends, whatever happens to the dialog.
  auto holds = m_transform.keep_connections();
  // The callback owns a copy of holds and does not use the page, so it can still run after the
  // page is destroyed. Its get() rethrows an exception from the run, which is only logged; the
  // page learns of the end through m_progress->finished.
  vossa::transform::TransformEngine::handle_async(
      engine, [holds](const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) {
        try {
          result->get();
        } catch (const std::exception& error) {
          vossa::foundation::LoggingService::error(nullptr, "Transform fail: %s", error.what());
        }
      });
  // Polls ten times a second for as long as tick() returns true.
  m_poll = Glib::signal_timeout().connect(sigc::mem_fun(*this, &OutputPage::tick), 100);
}

// Affects only a page whose run has ended; a pending or running one keeps its state. The widgets
// and flags are reset later, in initialize().
void OutputPage::renew() {
  if (m_finished) m_state = PageState::ORIGINAL;
}

// Moves new messages and counters from the engine to the widgets. On the poll that sees the end it
// also does the closing work, once, because it then returns false.
bool OutputPage::tick() {
  const auto& engine = m_transform.get_transformer();
  std::string lines, activity;
  bool finished = false;
  {
    // Messages are taken and cleared under one lock, so a line added meanwhile is neither lost nor
    // shown twice. Reading finished under that same lock means the last batch holds the messages
    // written before the flag was set.
    std::lock_guard lock(engine->get_progress_lock());
    show_counters();
    for (const auto& line : m_progress->messages) lines += line + "\n";
    m_progress->messages.clear();
    finished = m_progress->finished;
    activity = m_progress->activity;
  }
  // The time goes on while one long statement runs, and the step at work says how far it is.
  if (!finished)
    adw_action_row_set_subtitle(
        action_row_time,
        vossa::helpers::DateTimeHelper::format_time_span(g_get_monotonic_time() - m_started_at).c_str());
  widget_progress.set_show_text(!finished && !activity.empty());
  widget_progress.set_text(finished ? Glib::ustring() : Glib::ustring(activity));
  // The bar only shows that work goes on, not how much is done; the counters give that.
  widget_progress.pulse();
  if (!lines.empty()) editor_message.append(lines);
  // Comes after the append, so the last messages appear above the summary.
  if (!finished) return true;
  // Says what was done, whichever way the run ended; steps announced but never reached count too.
  const auto reached = m_progress->processed + m_progress->error;
  Glib::ustring summed =
      Glib::ustring::compose(_("Finished: %1 of %2 steps done, %3 failed"), std::to_string(m_progress->processed),
                             std::to_string(m_progress->total), std::to_string(m_progress->error));
  // The comparison also keeps the difference from going below zero if more steps were counted than
  // announced.
  if (m_progress->total > reached)
    summed += Glib::ustring::compose(_(", %1 not attempted"), std::to_string(m_progress->total - reached));
  editor_message.append(summed + ".\n");
  if (m_progress->warning > 0) {
    // Not a plain success: the lines marked so say what to look at.
    const Glib::ustring warned = Glib::ustring::compose(
        _("%1 to look at: the messages below mark each with \"Warning:\"."), std::to_string(m_progress->warning));
    adw_action_row_set_subtitle(action_row_warning, warned.c_str());
    gtk_widget_set_visible(GTK_WIDGET(action_row_warning), true);
    editor_message.append(Glib::ustring::compose(_("Done with warnings: %1 to look at, listed above."),
                                                 std::to_string(m_progress->warning)) +
                          "\n");
  }
  // Setting a fraction ends the pulsing and leaves the bar full, also after a failed or cancelled
  // run.
  widget_progress.set_fraction(1.0);
  button_stop.set_sensitive(false);
  // Undoes the lock set in start(): the run is over, so the options may change again.
  m_transform.button_back.set_sensitive(true);
  // Both synchronising modes invalidate the preview their run was based on, if that page exists. A
  // transfer has no such page to invalidate here and only explains that the wizard is used up.
  switch (m_transform.get_mode()) {
    case TransformMode::SynchronizeData:
      // The target has changed: going back compares again.
      if (m_transform.result_page) m_transform.result_page->invalidate();
      label_ended.set_text(
          _("This run has ended. To synchronize again, go back to the result preview: it compares "
            "both sides anew, and this page then runs the new comparison."));
      break;
    case TransformMode::SynchronizeStructure:
      // The target has changed: going back compares again.
      if (m_transform.schema_page) m_transform.schema_page->invalidate();
      label_ended.set_text(
          _("This run has ended. To synchronize again, go back to the schema preview and on: the "
            "script is made anew from both sides, and this page then runs it."));
      break;
    case TransformMode::Transfer:
      label_ended.set_text(
          _("This transfer has ended; a wizard runs one transfer. Open the wizard again for another."));
      break;
  }
  label_ended.set_visible(true);
  set_cursor(Glib::ustring("default"));
  // Set before the signal, so that a handler calling renew() or initialize() already finds the run
  // finished.
  m_finished = true;
  m_signal_finished.emit();
  return false;
}

// Returns the editor's text, so it includes the summary lines but not messages that tick() has yet
// to collect. A new run empties it.
std::string OutputPage::get_messages() const { return editor_message.get_text(); }

void OutputPage::save_profile_clicked_handler() { m_transform.save(); }

void OutputPage::save_profile_as_clicked_handler() { m_transform.save_prompt(); }

// Only asks the engine to cancel. The page stays in its running state until tick() sees the
// finished flag, and the button stays disabled until start() enables it for another run.
void OutputPage::button_stop_clicked_handler() {
  if (const auto& engine = m_transform.get_transformer()) engine->cancel();
  button_stop.set_sensitive(false);
}

}  // namespace orvandel::interface::storages::transform
