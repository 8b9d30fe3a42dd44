/*
 * Previews the start of a chosen SQL script and runs the whole of it on a worker thread, with
 * progress shown in the window. A change of path or encoding leads to preview(), which reads
 * asynchronously; Start makes a progress record and a ThreadRunHost, and poll() carries counters
 * and messages from that record to the widgets until the worker marks it finished. The record is
 * shared with the worker and is read and written under m_lock. Callbacks that can outlive the
 * window hold m_cancellable themselves and test it before they touch the object.
 */
#include "interface/executor/executor.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <giomm/charsetconverter.h>
#include <giomm/converterinputstream.h>
#include <giomm/file.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/switch.h>
#include <gtksourceview/gtksource.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/executor/sql_file_chooser.hpp"
#include "interface/executor/thread_run_host.hpp"
#include "interface/helpers/file_preview.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::interface::executor {

namespace {

// Counted in bytes of UTF-8, after any conversion, so the limit can fall inside a character.
constexpr gsize preview_size = 512;

// The longest prefix of `text` that ends on a whole UTF-8 character; throws when the bytes
// before that are no UTF-8 text.
std::string whole_characters(const std::string& text) {
  const char* end = nullptr;
  // With an explicit length a NUL byte counts as invalid too; `end` is left at the first byte that
  // fails.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) return text;
  // When the last of 512 bytes is the first half of a two-byte character, valid is 511, one byte
  // remains, and the 511 bytes before it are returned.
  const std::size_t valid = static_cast<std::size_t>(end - text.data());
  // A character cut by the size limit is left out; anything else is not text of this charset.
  if (text.size() - valid < 4 &&
      g_utf8_get_char_validated(end, static_cast<gssize>(text.size() - valid)) == static_cast<gunichar>(-2))
    return text.substr(0, valid);
  // Reaches the user through the catch in preview(), like a failed read.
  throw Glib::ConvertError(Glib::ConvertError::ILLEGAL_SEQUENCE, _("Invalid byte sequence in conversion input"));
}

}  // namespace

// The reference members can only be bound in an initializer list, so the builder is made first and
// handed to the private constructor, where all of them are taken from it.
Executor::Executor() : Executor(helpers::create_builder("/app/gtk/executor.ui")) {}

Executor::Executor(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelExecutor"),
      button_start(helpers::get_widget<Gtk::Button>(builder, "button_start")),
      button_stop(helpers::get_widget<Gtk::Button>(builder, "button_stop")),
      editor_message(*Gtk::make_managed<editor::CodeView>()),
      m_expander(helpers::get_c_widget<AdwExpanderRow>(builder, "expander_parameters")),
      m_context(helpers::get_widget<Gtk::Label>(builder, "label_context")),
      m_filepath(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_filepath")),
      m_encoding(helpers::get_c_widget<AdwComboRow>(builder, "combo_encoding")),
      m_encoding_names(*helpers::get_object<Gtk::StringList>(builder, "model_encoding").get()),
      m_continue_on_error(helpers::get_widget<Gtk::Switch>(builder, "switch_continue_on_error")),
      m_total(helpers::get_c_widget<AdwActionRow>(builder, "action_row_total")),
      m_processed(helpers::get_c_widget<AdwActionRow>(builder, "action_row_processed")),
      m_error(helpers::get_c_widget<AdwActionRow>(builder, "action_row_error")),
      m_time(helpers::get_c_widget<AdwActionRow>(builder, "action_row_time")),
      m_progress_bar(helpers::get_widget<Gtk::ProgressBar>(builder, "widget_progress")),
      m_lock(std::make_shared<std::recursive_mutex>()) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_title(_("Execute SQL file"));
  set_default_size(560, 500);
  set_modal(true);

  auto& holder = helpers::get_widget<Gtk::Box>(builder, "box_message");
  editor_message.set_vexpand(true);
  holder.append(editor_message);
  editor_message.set_overview_visible(false);

  // m_charsets runs parallel to the rows of the list: get_encoding() and set_encoding() use a
  // row's index as the index here.
  m_charsets = helpers::FilePreview::fill_encodings(m_encoding_names);
  // Set before the signal is connected, so this first choice does not call the handler.
  adw_combo_row_set_selected(m_encoding, 0);

  // Gives the counters a record to show before any run; button_start_handler() replaces it.
  m_progress = vossa::contracts::ThreadProgress::create();
  set_counters(*m_progress);

  // Held while connected: destroyed from outside, the window disposes its rows before this object
  // goes, and the handlers are taken off live objects.
  g_object_ref(m_filepath);
  g_object_ref(m_encoding);
  // Fires for typed text and for set_filepath() alike, so a path from the file dialog gets its
  // preview this way.
  helpers::SignalGuard::connect_swapped(
      m_filepath, "changed", [](Executor* self) { self->entry_value_changed_handler(); }, this);
  helpers::SignalGuard::connect_swapped(
      m_encoding, "notify::selected", [](Executor* self) { self->combo_encoding_changed_handler(); }, this);
  helpers::get_widget<Gtk::Button>(builder, "button_filepath")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &Executor::button_filepath_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_close")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &Executor::button_close_handler));
  // Destroyed from outside, the widgets go before this object: neither a late answer nor the poll
  // may reach them.
  signal_destroy().connect([closing = m_cancellable] { closing->cancel(); });
  button_start.signal_clicked().connect(sigc::mem_fun(*this, &Executor::button_start_handler));
  button_stop.signal_clicked().connect(sigc::mem_fun(*this, &Executor::button_stop_handler));
}

Executor::~Executor() {
  m_cancellable->cancel();
  // The timeout calls a method of this object and must not fire once it is gone.
  m_poll.disconnect();
  // The handlers above hold this object without a reference.
  g_signal_handlers_disconnect_by_data(m_filepath, this);
  g_signal_handlers_disconnect_by_data(m_encoding, this);
  // The constructor's references are dropped only after the disconnects, which need live objects.
  g_object_unref(m_filepath);
  g_object_unref(m_encoding);
}

// A null connection is logged and changes nothing. The connection is kept as a weak pointer, so
// each later use has to lock it and cope with its being gone.
void Executor::initialize(const Connection& connection, const std::string& database, const std::string& schema) {
  g_return_if_fail(connection != nullptr);
  m_connection = connection;
  m_database = database;
  m_schema = schema;
  // The names are escaped before they go into the template, so a name such as a<b is shown as text
  // and only the template's own bold tags act as markup.
  m_context.set_markup(Glib::ustring::compose(_("Database: <b>%1</b>, Schema: <b>%2</b>"),
                                              Glib::Markup::escape_text(database), Glib::Markup::escape_text(schema)));
  entry_value_changed_handler();
}

std::string Executor::get_filepath() const { return gtk_editable_get_text(GTK_EDITABLE(m_filepath)); }

void Executor::set_filepath(const std::string& path) { gtk_editable_set_text(GTK_EDITABLE(m_filepath), path.c_str()); }

std::string Executor::get_encoding() const {
  const guint selected = adw_combo_row_get_selected(m_encoding);
  // With no row selected the index is GTK's invalid position, larger than any list, and UTF-8 is
  // used.
  return selected < m_charsets.size() ? m_charsets[selected] : "UTF-8";
}

// An unknown charset leaves the selection alone; if a charset is listed twice, the last match
// stays selected.
void Executor::set_encoding(const std::string& charset) {
  for (std::size_t i = 0; i < m_charsets.size(); ++i)
    if (m_charsets[i] == charset) adw_combo_row_set_selected(m_encoding, static_cast<guint>(i));
}

void Executor::entry_value_changed_handler() {
  // Rows show their titles as markup.
  adw_expander_row_set_subtitle(
      m_expander,
      Glib::Markup::escape_text(Glib::ustring::compose(_("Context: Database: %1, Schema: %2"), m_database, m_schema))
          .c_str());
  adw_preferences_row_set_title(
      ADW_PREFERENCES_ROW(m_expander),
      Glib::Markup::escape_text(Glib::ustring::compose(_("SQL file: %1"), get_filepath())).c_str());
  preview();
}

void Executor::combo_encoding_changed_handler() { preview(); }

void Executor::preview() {
  // Only the newest preview may write to the pane. This comes before the test for an empty path,
  // so clearing the entry also drops a read under way, though the text already shown stays.
  if (m_preview) m_preview->cancel();
  const std::string path = get_filepath();
  if (path.empty()) return;
  // The callbacks keep this read's own cancellable, since m_preview may belong to a newer read by
  // the time they run.
  auto preview = m_preview = Gio::Cancellable::create();
  const std::string charset = get_encoding();
  auto file = Gio::File::create_for_path(path);
  // Uses the window, so callers must have tested `closing` first.
  auto failed = [this](const Glib::Error& error) {
    // A path still being typed names nothing yet.
    if (error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND) || error.matches(G_IO_ERROR, G_IO_ERROR_IS_DIRECTORY)) return;
    editor_message.set_text("");
    dialogs::MessageBox::error(this, Glib::ustring::compose(_("Load file failed: %1"), error.what()), "");
  };
  // A file on a slow disk or a network mount must not hold the window: GIO reads it on its workers.
  file->read_async(
      [this, file, charset, preview, failed, closing = m_cancellable](const Glib::RefPtr<Gio::AsyncResult>& result) {
        // Tested before anything reaches `this`, which may no longer exist. The second test drops
        // an answer that a newer path, a newer encoding or a started run has overtaken.
        if (closing->is_cancelled() || preview->is_cancelled()) return;
        Glib::RefPtr<Gio::InputStream> stream;
        try {
          stream = file->read_finish(result);
          // UTF-8 files are read as they are and judged by whole_characters(). An unsupported
          // charset makes the converter's creation throw, so it stands inside the try.
          if (charset != "UTF-8")
            stream = Gio::ConverterInputStream::create(stream, Gio::CharsetConverter::create("UTF-8", charset));
        } catch (const Glib::Error& error) {
          failed(error);
          return;
        }
        // The read fills this buffer after the present callback has returned, so it lives on the
        // heap and the next callback shares its ownership.
        auto head = std::make_shared<std::string>(preview_size, '\0');
        stream->read_all_async(
            head->data(), head->size(),
            [this, stream, head, preview, failed, closing](const Glib::RefPtr<Gio::AsyncResult>& read) {
              if (closing->is_cancelled() || preview->is_cancelled()) return;
              try {
                gsize got = 0;
                stream->read_all_finish(read, got);
                // A script of 100 bytes leaves 100 here; without the cut the filler zeros would
                // count as text and fail the validation.
                head->resize(got);
                // The blank line parts the preview from the run's messages, which poll() appends
                // below it.
                editor_message.set_text(whole_characters(*head) + "\n\n");
              } catch (const Glib::Error& error) {
                failed(error);
              }
            },
            preview);
      },
      preview);
}

void Executor::button_filepath_clicked_handler() {
  std::string documents = Glib::get_user_special_dir(Glib::UserDirectory::DOCUMENTS);
  if (documents.empty()) documents = Glib::get_home_dir();
  auto connection = m_connection.lock();
  auto server = connection ? connection->get_server() : nullptr;
  // An initial of "shop" suggests "shop.sql"; with the connection or its server gone the name is
  // just ".sql".
  const std::string name = (server ? server->get_initial() : std::string()) + ".sql";
  SqlFileChooser::choose(*this, false, _("Open file"), SqlFileChooser::initial_folder(documents), name,
                         [this, closing = m_cancellable](const std::string& path) {
                           // The dialog may answer after this window has gone.
                           if (closing->is_cancelled()) return;
                           if (path.empty()) {
                             vossa::foundation::LoggingService::warning(nullptr, "Open file dismissed");
                             return;
                           }
                           set_filepath(path);
                           SqlFileChooser::add_recent(path);
                         });
}

void Executor::button_close_handler() { close(); }

Executor* Executor::open(const Connection& connection, const std::string& database, const std::string& schema,
                         Gtk::Window* parent) {
  auto* dialog = new Executor();
  dialog->initialize(connection, database, schema);
  // The pointer returned is good only while the dialog is open.
  return helpers::present_owned(dialog, parent);
}

void Executor::button_start_handler() {
  const std::string path = get_filepath();
  // Both early returns come before any widget is locked, so a refused start leaves the dialog
  // usable.
  if (path.empty() || !Glib::file_test(path, Glib::FileTest::EXISTS)) return;
  // The host receives this strong reference, which keeps the connection alive for the run.
  auto connection = m_connection.lock();
  if (!connection) return;
  // The run's lines take the message pane from here.
  if (m_preview) m_preview->cancel();
  // The inputs follow the button's sensitivity, so this locks them too.
  button_start.set_sensitive(false);
  button_stop.set_sensitive(true);
  set_cursor(Glib::ustring("wait"));
  {
    std::lock_guard guard(*m_lock);
    // The host is given this same record below, so it must be replaced first; the worker of an
    // earlier run keeps its own.
    m_progress = vossa::contracts::ThreadProgress::create();
  }
  m_progress_bar.set_fraction(0);
  m_progress_bar.set_show_text(false);
  // Path, encoding and switch are taken as they stand now; the run does not look at the widgets
  // again.
  m_host = ThreadRunHost::create(m_progress, m_lock, connection, Gio::File::create_for_path(path), get_encoding(),
                                 m_continue_on_error.get_active());
  m_host->run();
  // A timeout left from before is dropped, so that one poll at a time serves the dialog.
  m_poll.disconnect();
  m_poll = Glib::signal_timeout().connect(sigc::mem_fun(*this, &Executor::poll), 100);
}

void Executor::button_stop_handler() {
  // This only asks: the worker ends later and sets `finished`, and poll() then unlocks Start.
  // There is no host before the first run or after one has ended.
  if (m_host) m_host->stop();
  button_stop.set_sensitive(false);
}

// Reads the record without locking; poll() calls it with m_lock held.
void Executor::set_counters(const vossa::contracts::ThreadProgress& progress) {
  adw_action_row_set_subtitle(m_total, std::to_string(progress.total).c_str());
  adw_action_row_set_subtitle(m_processed, std::to_string(progress.processed).c_str());
  adw_action_row_set_subtitle(m_error, std::to_string(progress.error).c_str());
  adw_action_row_set_subtitle(m_time, vossa::helpers::DateTimeHelper::format_time_span(progress.elapsed).c_str());
}

// How far through the file the run is; a file of unknown size only shows that work goes on.
void Executor::show_bytes(std::uint64_t done, std::uint64_t size) {
  // The size is also 0 until the worker has opened the file and stored it, so a run can begin with
  // a pulse and then turn to a share.
  if (size == 0) {
    m_progress_bar.pulse();
    return;
  }
  // A share of a file fills the way the text reads, unlike the pulse.
  m_progress_bar.set_inverted(false);
  // With 512 of 2048 bytes done the bar stands at 0.25; the cap keeps it from passing 1.
  m_progress_bar.set_fraction(static_cast<double>(std::min(done, size)) / static_cast<double>(size));
  auto format = [](std::uint64_t bytes) {
    // g_format_size() returns a new string that the caller must release with g_free().
    std::unique_ptr<char, decltype(&g_free)> text(g_format_size(bytes), &g_free);
    return Glib::ustring(text.get());
  };
  m_progress_bar.set_text(Glib::ustring::compose(_("%1 of %2"), format(done), format(size)));
  m_progress_bar.set_show_text(true);
}

// Runs on the main loop, where widgets may be touched. Returning true keeps the timeout, false
// removes it.
bool Executor::poll() {
  if (m_cancellable->is_cancelled()) return false;
  bool finished = false;
  std::string lines;
  std::uint64_t done = 0, size = 0;
  {
    std::lock_guard guard(*m_lock);
    set_counters(*m_progress);
    // Every waiting line goes out now, so nothing is left behind when the run ends.
    for (const auto& line : m_progress->messages) lines += line + "\n";
    // Cleared under the same lock as the copying, or a line pushed in between would be lost.
    m_progress->messages.clear();
    // The worker pushes its last line and sets this flag under one lock, so once the flag is seen
    // that line is already in `lines`.
    finished = m_progress->finished;
    done = m_progress->bytes_done;
    size = m_progress->bytes_total;
  }
  show_bytes(done, size);
  // Done after the lock is released, so the worker need not wait for the text view.
  if (!lines.empty()) editor_message.append(lines);
  if (!finished) return true;
  button_start.set_sensitive(true);
  button_stop.set_sensitive(false);
  set_cursor(Glib::ustring("default"));
  // Lets go of the dialog's share in the host and, through it, of the connection, which is then
  // held weakly again.
  m_host.reset();
  return false;
}

}  // namespace orvandel::interface::executor
