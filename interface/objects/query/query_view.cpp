/*
 * Drives a SQL worksheet page: an editor above or beside a notebook of results, and the tie
 * between the page and a file on disk. `initialize` must come first, as it hands the connection to
 * the base class and the editor and binds a file given as `extend`. Binding sets `m_filename`,
 * schedules the load for a later main loop turn and starts a monitor; `m_known_etag` then
 * separates the page's own writes from foreign ones. Loading, saving and restoring are
 * asynchronous, and their callbacks test the page's cancellable before they touch the page.
 */
#include "interface/objects/query/query_view.hpp"

#include <adwaita.h>

#include <cmath>
#include <memory>
#include <utility>

#include <giomm/menu.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/togglebutton.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/executor/sql_file_chooser.hpp"
#include "interface/helpers/app_icons.hpp"
#include "interface/helpers/path_helper.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/tab_ui_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/helpers/user_folders.hpp"
#include "interface/setting/assistant_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::interface::objects {

namespace {

using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

// An empty callback is allowed. File errors are logged or shown where they occur and this call
// follows them too, so the callback marks the end of a step, not its success.
void complete(const AsyncCallback<void>& callback) {
  if (callback) callback(std::make_shared<AsyncResult<void>>());
}

// Gives null when the settings service throws, so that a page can still be built without settings.
// Code that reads through the result has to test it first, as `toolbar_style` and `get_setting`
// do.
std::shared_ptr<setting::UserSetting> user_setting() {
  try {
    return helpers::ServiceHelper::setting();
  } catch (const std::exception&) {
    return nullptr;
  }
}

constexpr const char* QUERY_UI = "/app/gtk/Objects/Query/view_query.ui";

// Without user settings, or without their general part, the toolbar shows icons only.
widgets::ToolbarStyle toolbar_style() {
  auto settings = user_setting();
  const bool minor = settings && settings->get_general() && settings->get_general()->get_toolbar_minor_text();
  return minor ? widgets::ToolbarStyle::BOTH : widgets::ToolbarStyle::ICON;
}

}  // namespace

// Delegates so that a single builder exists: the member initialisers of the other constructor all
// look up their widgets and menus in it.
QueryView::QueryView() : QueryView(helpers::create_builder(QUERY_UI)) {}

QueryView::QueryView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelQueryView"),
      m_builder(builder),
      m_toolbar(helpers::get_derived_widget<widgets::Toolbar>(builder, "toolbar", toolbar_style())),
      m_explain(helpers::get_widget<Gtk::Widget>(builder, "explain")),
      m_direction(helpers::get_widget<Gtk::ToggleButton>(builder, "diretion")),
      m_execute(helpers::get_widget<Gtk::Button>(builder, "id_execute")),
      m_stop(helpers::get_widget<Gtk::Button>(builder, "id_stop")),
      m_paned(helpers::get_widget<Gtk::Paned>(builder, "paned")),
      m_book(helpers::get_widget<Gtk::Notebook>(builder, "notebook")),
      m_editor(Gtk::make_managed<editor::CodeView>()),
      m_view_message(Gtk::make_managed<widgets::ColorTextView>()),
      m_menu_mysql(helpers::shared_menu(builder, QUERY_UI, "menu_mysql")),
      m_menu_mariadb(helpers::shared_menu(builder, QUERY_UI, "menu_mariadb")),
      m_menu_postgresql(helpers::shared_menu(builder, QUERY_UI, "menu_postgresql")),
      m_menu_sqlserver(helpers::shared_menu(builder, QUERY_UI, "menu_sqlserver")) {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  // The split button is a libadwaita widget without a gtkmm class, so it is fetched and set
  // through the C interface.
  adw_split_button_set_menu_model(helpers::get_c_widget<AdwSplitButton>(builder, "id_save"),
                                  helpers::shared_menu(builder, QUERY_UI, "menu_save")->gobj());
  set_hexpand(true);
  set_vexpand(true);

  m_paned.set_start_child(*m_editor);
  m_editor->set_vexpand(true);
  // This handler cannot tell typing from text put in by the program. That is why `set_text`, the
  // reload, the file transfer and the restore set the modified state again after changing the
  // text.
  m_editor->signal_changed().connect([this] { make_dirty_and_event(); });

  auto* tab = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  tab->append(*helpers::icon_image("orvandel-feature-history"));
  tab->append(*Gtk::make_managed<Gtk::Label>(_("Message")));
  helpers::TabUIHelper::insert_page(m_book, *m_view_message, *tab);
  m_book.get_page(*m_view_message)->property_tab_expand() = true;
  m_book.set_show_tabs(false);
  m_view_message->toolbar.set_style(toolbar_style());

  // The statements go through `mask_secrets` before they are kept, so `m_message` holds the masked
  // form and not the text that was run.
  signal_command_executed().connect([this](const std::string& statements) {
    m_message = vossa::supports::database::SqlText::mask_secrets(statements);
  });
}

// `editor` is a GTK C object; `Glib::wrap` gives the C++ object tied to it. The widget stays owned
// by the editor view, so the caller must not delete it.
Gtk::Widget* QueryView::get_default_focus() { return Glib::wrap(GTK_WIDGET(m_editor->editor)); }

// The page may have been closed before, so every step of `close` has to bear a second run. Calls
// made from a destructor resolve to this class's own version, not to one of a derived class.
QueryView::~QueryView() { close(); }

// A scheduled file load holds a bare `this`, so it has to be disconnected before the page goes
// away, or it would run on a destroyed object. The monitor is cancelled for the same reason: its
// reports lead to dialogs and loads on this page. The base class is closed last, after this class
// has stopped its own work.
void QueryView::close() {
  cancel_requests();
  m_file_load.disconnect();
  if (m_monitor) m_monitor->cancel();
  cancel_runs();
  Worksheet::close();
}

void QueryView::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                           const std::string& object, const std::string& extend) {
  // A null connection is logged by GLib and leaves the page uninitialised. The base class is
  // initialised before the rest because `get_explain_menu` below asks it for the connection.
  g_return_if_fail(connection != nullptr);
  Worksheet::initialize(connection, database, schema, object, extend);
  m_editor->initialize(user_setting(), connection->get_server(), true);
  // A page opened on a file gets the file's path as its extend.
  if (!extend.empty() && Glib::file_test(extend, Glib::FileTest::IS_REGULAR)) set_filename(extend);
  // One menu for every worksheet: GTK keeps the sections a context menu showed.
  auto* text_view = GTK_TEXT_VIEW(m_editor->editor);
  gtk_text_view_set_extra_menu(text_view,
                               helpers::shared_sections("editor:run,assistant", gtk_text_view_get_extra_menu(text_view),
                                                        {executable_section(), assistant_section()})
                                   ->gobj());
  auto menu = get_explain_menu();
  // `m_explain` is held as a plain widget, so its menu is set by property name. A provider without
  // a menu of its own sets null, which clears the button's menu; the last `nullptr` ends the
  // argument list.
  g_object_set(m_explain.gobj(), "menu-model", menu ? menu->gobj() : nullptr, nullptr);
  prepare_result_grid();
}

// The provider name must match exactly, case included. A page without connection or server falls
// through to the empty menu like an unknown provider.
Glib::RefPtr<Gio::MenuModel> QueryView::get_explain_menu() const {
  auto connection = Worksheet::get_connection();
  auto server = connection ? connection->get_server() : nullptr;
  const std::string provider = server ? server->get_provider() : std::string();
  if (provider == "MariaDB") return m_menu_mariadb;
  if (provider == "MySQL") return m_menu_mysql;
  if (provider == "PostgreSQL") return m_menu_postgresql;
  if (provider == "SQLServer") return m_menu_sqlserver;
  return {};
}

// Null when either the user settings or their assistant part is missing; callers have to test it.
std::shared_ptr<setting::AssistantSetting> QueryView::get_setting() const {
  auto settings = user_setting();
  return settings ? settings->get_assistant() : nullptr;
}

void QueryView::set_sql(const std::string& content) { set_text(content); }

// Replacing the text marks the page dirty through the editor's change signal. The state is
// therefore read before and a clean page is made clean again, while a page with unsaved work stays
// dirty.
void QueryView::set_text(const std::string& text) {
  const bool dirty = get_dirty();
  IViewExecutable::set_text(text);
  if (!dirty) set_modified(false);
}

// Splits the pane in half along its current direction: a height of 601 gives 300.5, rounded to
// 301. The size is 0 until the widget has been laid out, so an earlier call puts the divider at 0.
// The toggle button is brought in line as well, pressed for side by side.
void QueryView::update_pane_position() {
  const bool vertical = m_paned.get_orientation() == Gtk::Orientation::VERTICAL;
  const int size = vertical ? m_paned.get_height() : m_paned.get_width();
  m_paned.set_position(static_cast<int>(std::lround(size * 0.5f)));
  m_direction.set_active(!vertical);
}

// The orientation has to change first, because `update_pane_position` reads it to choose between
// height and width.
void QueryView::toggle_pange_orientation() {
  m_paned.set_orientation(m_paned.get_orientation() == Gtk::Orientation::VERTICAL ? Gtk::Orientation::HORIZONTAL
                                                                                  : Gtk::Orientation::VERTICAL);
  update_pane_position();
}

// Showing the output puts the divider back to the middle, so a position the user had dragged it to
// is not kept across hiding.
void QueryView::toggle_output() {
  if (!m_book.get_visible()) {
    update_pane_position();
    m_book.set_visible(true);
  } else {
    m_book.set_visible(false);
  }
}

// GTK reports page -1 for a notebook without pages, which becomes null here.
Gtk::Widget* QueryView::get_active() {
  const int page = m_book.get_current_page();
  return page < 0 ? nullptr : m_book.get_nth_page(page);
}

// Null when the current page is not a grid, such as the message page, and also when there is no
// page, since the cast passes null through.
datagrid::DataGridView* QueryView::get_datagrid() { return dynamic_cast<datagrid::DataGridView*>(get_active()); }

void QueryView::set_introduction(const std::string& introduction) {
  m_introduction = introduction;
  signal_property_changed().emit("introduction");
}

// ---- The bound file ----

void QueryView::set_filename(const std::string& path) { bind_file(path, true); }

// With `load` false the page takes over the name, title and watching but leaves the text alone,
// for an editor that already holds the file's content. A path that does not exist yet is bound
// too, only without loading or watching; `write_file` starts the watch once a save has created the
// file.
void QueryView::bind_file(const std::string& path, bool load) {
  m_filename = path;
  panel_widget_set_title(panel_gobj(), Glib::path_get_basename(path).c_str());
  if (Glib::file_test(path, Glib::FileTest::EXISTS)) {
    // The file comes in from the main loop's next turn: a backup restored at once (the layout
    // reopening a page with unsaved text) takes its place instead of pouring into the same buffer.
    m_file_load.disconnect();
    if (load)
      m_file_load = Glib::signal_idle().connect([this, path] {
        load_bound_file(path);
        return false;
      });
    watch_file();
  } else {
    if (m_monitor) m_monitor->cancel();
    m_monitor.reset();
  }
  signal_property_changed().emit("filename");
}

void QueryView::load_bound_file(const std::string& path) {
  // Set while the idle source is still connected, so `after_file_load` finds one of its two
  // conditions true from the scheduling to the end of the load, with no gap between them.
  m_file_loading = true;
  m_editor->load_async(path, [this, closing = get_cancellable()](const std::shared_ptr<AsyncResult<void>>& result) {
    if (closing->is_cancelled()) return;
    try {
      m_editor->load_finish(result);
    } catch (const Glib::Error& error) {
      LoggingService::error(nullptr, "Failed to load file: %s", error.what());
    }
    // The flag falls before the waiting steps run, so a step that calls `after_file_load` itself
    // runs at once instead of queueing. The list is moved out first, so that steps added meanwhile
    // cannot disturb the loop. A failed load gets here too: the steps wait for the end of the
    // load, not for its success.
    m_file_loading = false;
    auto waiting = std::move(m_after_file_load);
    m_after_file_load.clear();
    for (auto& next : waiting) next();
  });
}

// Runs `next` immediately when no load is scheduled or under way; otherwise steps are kept and run
// in the order they came.
void QueryView::after_file_load(std::function<void()> next) {
  if (m_file_loading || m_file_load.connected()) m_after_file_load.push_back(std::move(next));
  else next();
}

// `extend` carries the bound file's path, the same kind of value from which `initialize` binds a
// page; it is empty for an unbound page.
QueryView::Place QueryView::get_place() {
  Place place;
  place.has_cursor = true;
  get_cursor_position(&place.row, &place.column);
  place.has_extend = true;
  place.extend = m_filename;
  return place;
}

void QueryView::set_place(const Place& place) {
  // The cursor belongs to the text: it waits for the bound file.
  after_file_load([this, place] {
    if (place.has_cursor) set_cursor_position(place.row, place.column);
  });
}

// Delivers an empty text when the file cannot be queried, so callers need to treat empty as
// unknown. `done` is not called at all once the page is closing. The callback holds `file` because
// the finish call needs the same object.
void QueryView::read_etag(std::function<void(const std::string&)> done) {
  // Asked of GIO's workers: a file on a slow mount must not hold the main loop.
  auto file = Gio::File::create_for_path(m_filename);
  file->query_info_async(
      [file, done = std::move(done), closing = get_cancellable()](const Glib::RefPtr<Gio::AsyncResult>& result) {
        if (closing->is_cancelled()) return;
        std::string etag;
        try {
          etag = file->query_info_finish(result)->get_etag();
        } catch (const Glib::Error&) {
        }
        done(etag);
      },
      get_cancellable(), G_FILE_ATTRIBUTE_ETAG_VALUE);
}

// Works on `m_filename`, which must be set before. The tag arrives later than the monitor starts;
// until a first one is known, `m_known_etag` is empty and a reported change counts as foreign. The
// old monitor is cancelled first so that a page does not go on hearing about its former file.
void QueryView::watch_file() {
  read_etag([this](const std::string& etag) { m_known_etag = etag; });
  if (m_monitor) m_monitor->cancel();
  m_monitor.reset();
  try {
    // Without the move flag GIO would not send the RENAMED and MOVED_OUT events that
    // `file_changed_handler` distinguishes; the mount flag likewise asks for events about
    // unmounting.
    m_monitor = Gio::File::create_for_path(m_filename)
                    ->monitor_file(Gio::FileMonitorFlags::WATCH_MOUNTS | Gio::FileMonitorFlags::WATCH_MOVES);
    // In milliseconds: repeated changes to the file are reported at most about once a second.
    m_monitor->set_rate_limit(1000);
    m_monitor->signal_changed().connect(sigc::mem_fun(*this, &QueryView::file_changed_handler));
  } catch (const Glib::Error& error) {
    const std::string text = Glib::ustring::compose(_("Failed to monitor file: %1"), error.what());
    LoggingService::error(nullptr, "Failed to monitor file: %s", error.what());
    dialogs::MessageBox::error(this, text, "");
  }
}

void QueryView::ask_reload(const std::string& text, const std::string& detail, std::function<void(bool)> answer) {
  dialogs::MessageBox::ask_yes_no_async(
      *this, text, detail, true, "", "",
      [closing = get_cancellable(), answer = std::move(answer)](const dialogs::MessageBox::AnswerResult& result) {
        // The answer function uses the page, so it is dropped when the page was closed while the
        // dialog stood open.
        if (closing->is_cancelled()) return;
        std::string id;
        try {
          id = dialogs::MessageBox::ask_yes_no_finish(result);
        } catch (const std::exception&) {
        }
        answer(id != "no");
      });
}

void QueryView::file_changed_handler(const Glib::RefPtr<Gio::File>&, const Glib::RefPtr<Gio::File>& other,
                                     Gio::FileMonitor::Event event) {
  // Marking the page dirty is what lets the kept text reach the disk again: `save_async` skips a
  // bound page that is clean.
  auto keep_modified = [this] { make_dirty_and_event(); };
  // Forced, so the panel closes without its usual check for unsaved content; the user has just
  // chosen not to keep the file.
  auto close_page = [this] { panel_widget_force_close(panel_gobj()); };
  // Looked up when the event arrives, since the event alone does not tell whether another file has
  // already taken the name.
  const bool exists = Glib::file_test(m_filename, Glib::FileTest::EXISTS);
  // A file written by replacing it (as savers do) reports a deletion or a rename onto its own name:
  // that is a change of content.
  if ((event == Gio::FileMonitor::Event::DELETED && exists) ||
      ((event == Gio::FileMonitor::Event::RENAMED || event == Gio::FileMonitor::Event::MOVED_OUT) && other &&
       other->get_path() == m_filename))
    event = Gio::FileMonitor::Event::CHANGES_DONE_HINT;
  switch (event) {
    case Gio::FileMonitor::Event::CHANGES_DONE_HINT: {
      // A change reported for a file that is gone by now leaves nothing to reload; a deletion has
      // its own event.
      if (!exists) break;
      read_etag([this, keep_modified](const std::string& etag) {
        // The page's own save (or load) reports here too, and one change may report twice.
        if (etag.empty() || (!m_known_etag.empty() && etag == m_known_etag)) return;
        // Stored before the question is asked, not after the answer. If the known tag is "a" and a
        // change makes it "b", the first report stores "b" and asks; a second report of the same
        // change finds "b" equal to "b" and stays quiet, even with the dialog still open.
        m_known_etag = etag;
        const std::string text = get_dirty()
                                     ? _("This file has been changed by another program, do you want to reload "
                                         "it and lose the change made in here?")
                                     : _("This file has been changed by another program, do you want to reload it?");
        ask_reload(text, m_filename, [this, keep_modified](bool yes) {
          if (!yes) {
            keep_modified();
            return;
          }
          set_modified(false);
          m_editor->load_async(m_filename, [this, closing = get_cancellable()](
                                               const std::shared_ptr<AsyncResult<void>>& result) {
            if (closing->is_cancelled()) return;
            try {
              m_editor->load_finish(result);
              // The file may have changed again while the question was open, so the tag is read
              // anew to match what was loaded.
              read_etag([this](const std::string& etag) { m_known_etag = etag; });
              // Needed again after the load, because the incoming text has gone through the
              // editor's change signal.
              set_modified(false);
              signal_changed().emit();
            } catch (const Glib::Error& error) {
              dialogs::MessageBox::error(this, Glib::ustring::compose(_("Failed to load file: %1"), error.what()), "");
            }
          });
        });
      });
      break;
    }
    case Gio::FileMonitor::Event::DELETED:
    case Gio::FileMonitor::Event::PRE_UNMOUNT: {
      const std::string text = event == Gio::FileMonitor::Event::DELETED
                                   ? _("This file doesn't exist anymore, keep this file in editor?")
                                   : _("This file will be unmounted by another program, keep this file in editor?");
      ask_reload(text, m_filename, [keep_modified, close_page](bool yes) {
        if (yes) keep_modified();
        else close_page();
      });
      break;
    }
    case Gio::FileMonitor::Event::RENAMED:
    case Gio::FileMonitor::Event::MOVED_OUT: {
      // The monitor may give no target. The path is then empty, and a yes has no name to change
      // to, so the page keeps its old one and is marked as modified.
      const std::string path = other ? other->get_path() : std::string();
      ask_reload(_("This file has been changed by another program, do you want to change with new filename?"),
                 m_filename + "\n" + path, [this, keep_modified, path](bool yes) {
                   if (yes && !path.empty()) set_filename(path);
                   else keep_modified();
                 });
      break;
    }
    default: break;
  }
}

std::string QueryView::initial_folder() const {
  // Scripts are the user's own files: under Documents, or the home folder without one.
  auto connection = Worksheet::get_connection();
  // A page without a server has no connection folder and starts from the documents folder; an
  // empty result in either case gives way to the home folder.
  auto server = connection ? connection->get_server() : nullptr;
  std::string folder =
      server ? helpers::UserFolders::connection_files(server->get_provider(), server->get_title(), "Script")
             : helpers::UserFolders::documents();
  return executor::SqlFileChooser::initial_folder(folder.empty() ? Glib::get_home_dir() : folder);
}

void QueryView::load_file(AsyncCallback<void> callback) {
  executor::SqlFileChooser::choose(
      *this, false, _("Open file"), initial_folder(), "",
      [this, closing = get_cancellable(), callback = std::move(callback)](const std::string& path) {
        // An empty path is passed on as well: `transfer_file` treats it as a dismissed dialog and
        // still completes the callback, so a caller waiting for the end is not left hanging.
        if (!closing->is_cancelled()) transfer_file(false, path, callback);
      });
}

// The editor reads or writes the file the user picked; the page is bound to it once that worked.
void QueryView::transfer_file(bool saving, const std::string& path, AsyncCallback<void> callback) {
  auto warn = [saving](const char* why) {
    if (saving) LoggingService::warning(nullptr, "Failed to save the file: %s", why);
    else LoggingService::warning(nullptr, "Failed to open the file: %s", why);
  };
  if (path.empty()) {
    warn("dismissed");
    complete(callback);
    return;
  }
  auto done = [this, saving, warn, closing = get_cancellable(), path,
               callback](const std::shared_ptr<AsyncResult<void>>& result) {
    if (closing->is_cancelled()) return;
    try {
      // Both finish calls throw when the transfer failed. Binding, the modified state and the
      // recent list are then left as they were, so the page stays with its former file, and the
      // callback still completes.
      if (saving) m_editor->save_finish(result);
      else m_editor->load_finish(result);
      // The editor holds the file's text already: read again, it would come over what is typed
      // meanwhile.
      bind_file(path, false);
      set_modified(false);
      signal_changed().emit();
      executor::SqlFileChooser::add_recent(path);
    } catch (const Glib::Error& error) {
      warn(error.what());
    }
    complete(callback);
  };
  if (saving) m_editor->save_async(path, std::move(done));
  else m_editor->load_async(path, std::move(done));
}

// A clean page goes straight to the file chooser. A dirty page bound to a file is first offered a
// save, and a dirty page without one is asked whether its text may be lost. The paths that go on
// end in `load_file`, which then owns the callback; the others complete it themselves.
void QueryView::load_async(AsyncCallback<void> callback) {
  if (!get_dirty()) {
    load_file(std::move(callback));
    return;
  }
  if (!m_filename.empty()) {
    dialogs::MessageBox::ask_yes_no_async(
        *this, _("This file has been changed, do you want to save it?"), m_filename, true, "", "",
        [this, closing = get_cancellable(),
         callback = std::move(callback)](const dialogs::MessageBox::AnswerResult& result) mutable {
          if (closing->is_cancelled()) return;
          std::string answer;
          try {
            answer = dialogs::MessageBox::ask_yes_no_finish(result);
          } catch (const std::exception&) {
          }
          if (answer != "yes") {
            load_file(std::move(callback));
            return;
          }
          m_editor->save_async(m_filename, [this, closing, callback](const std::shared_ptr<AsyncResult<void>>& saved) {
            if (closing->is_cancelled()) return;
            try {
              // The chooser opens only after the save has succeeded. A failed save throws here, so
              // the unsaved text stays in the editor, the error is shown and the callback
              // completes without a load.
              m_editor->save_finish(saved);
              load_file(callback);
            } catch (const Glib::Error& error) {
              LoggingService::error(nullptr, "%s", error.what());
              dialogs::MessageBox::error(this, error.what(), "");
              complete(callback);
            }
          });
        });
    return;
  }
  dialogs::MessageBox::ask_yes_no_async(
      *this, _("Load content from local file"),
      _("This content has been changed, do you want to open file and lose the change made in here?"), true, "", "",
      [this, closing = get_cancellable(),
       callback = std::move(callback)](const dialogs::MessageBox::AnswerResult& result) mutable {
        if (closing->is_cancelled()) return;
        std::string answer;
        try {
          answer = dialogs::MessageBox::ask_yes_no_finish(result);
        } catch (const std::exception& error) {
          LoggingService::error(nullptr, "Failed to load file: %s", error.what());
        }
        // Only an explicit yes gives up the unsaved text. An error from the dialog leaves `answer`
        // empty and counts as a refusal.
        if (answer == "yes") load_file(std::move(callback));
        else complete(callback);
      });
}

void QueryView::write_file(AsyncCallback<void> callback) {
  // The monitor is stopped before writing so that the page's own save is not reported as a foreign
  // change. After a successful save `watch_file` starts a new one and reads the new tag. Needs a
  // bound file, which `save_async` checks.
  if (m_monitor) m_monitor->cancel();
  m_monitor.reset();
  m_editor->save_async(m_filename, [this, closing = get_cancellable(),
                                    callback = std::move(callback)](const std::shared_ptr<AsyncResult<void>>& result) {
    if (closing->is_cancelled()) return;
    try {
      m_editor->save_finish(result);
      set_modified(false);
      signal_changed().emit();
      watch_file();
    } catch (const Glib::Error& error) {
      LoggingService::error(nullptr, "Failed to save file: %s", error.what());
      dialogs::MessageBox::error(this, Glib::ustring::compose(_("Failed to save file: %1"), error.what()), "");
    }
    complete(callback);
  });
}

// A page without a file asks for a name even when it is clean. A clean bound page completes at
// once without touching the disk, and only a dirty one is written.
void QueryView::save_async(AsyncCallback<void> callback) {
  if (m_filename.empty()) {
    save_file_async(_("Save"), std::move(callback));
    return;
  }
  if (!get_dirty()) {
    complete(callback);
    return;
  }
  write_file(std::move(callback));
}

void QueryView::save_file_async(const std::string& title, AsyncCallback<void> callback) {
  // Several pages may ask one after the other (saving all before quitting): each dialog says
  // which page it is for and offers that page's own name.
  const char* page_title = panel_widget_get_title(panel_gobj());
  const std::string page = page_title ? page_title : "";
  // A page bound to "/tmp/a.sql" offers "a.sql". An unbound page offers its title, made fit for a
  // file name, with ".sql" added, and one without a title offers "query.sql".
  const std::string name = !m_filename.empty() ? Glib::path_get_basename(m_filename)
                           : page.empty()      ? std::string("query.sql")
                                               : helpers::PathHelper::safe_component(page) + ".sql";
  // With the title "Save" and a page named "Orders" the heading reads "Save: Orders". The pattern
  // is translatable, so a language may order the two parts differently.
  const std::string heading = page.empty() ? title : Glib::ustring::compose(_("%1: %2"), title, page).raw();
  executor::SqlFileChooser::choose(
      *this, true, heading, initial_folder(), name,
      [this, closing = get_cancellable(), callback = std::move(callback)](const std::string& path) {
        if (!closing->is_cancelled()) transfer_file(true, path, callback);
      });
}

// Lets through whatever `get` throws for a failed operation; a null result is taken as nothing to
// report.
void QueryView::save_file_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

// ---- Backup and restore ----

void QueryView::backup_async(const std::string& auto_save_path, AsyncCallback<std::string> callback) {
  // A bound and clean page is its file.
  const bool saved = !m_filename.empty() && !get_dirty();
  // A dirty or unbound page passes an empty path in place of the file's. The editor's text is
  // handed over in both cases.
  complete_backup(saved ? m_filename : std::string(), auto_save_path, "orvandel-query-", m_editor->get_text(),
                  std::move(callback));
}

std::string QueryView::backup_finish(const std::shared_ptr<AsyncResult<std::string>>& result) {
  return result ? result->get() : std::string();
}

// A load that is only scheduled is dropped, but one already under way cannot be, so the restore
// queues behind it. Otherwise both would write into the same buffer.
void QueryView::restore_async(const std::string& filename, bool dirty, AsyncCallback<void> callback) {
  // The backup holds what the user had: the bound file is not read in under it.
  m_file_load.disconnect();
  // A backup holds the editor's text as UTF-8, whatever the encoding of the file it came from.
  const GtkSourceEncoding* encoding = filename == m_filename ? nullptr : gtk_source_encoding_get_utf8();
  after_file_load([this, filename, dirty, encoding, callback = std::move(callback)] {
    m_editor->load_async(
        filename,
        [this, closing = get_cancellable(), dirty, callback](const std::shared_ptr<AsyncResult<void>>& result) {
          if (closing->is_cancelled()) return;
          try {
            m_editor->load_finish(result);
            // Set after the load, whose text changes would otherwise decide the state: a backup of
            // unsaved work must come back as dirty and a clean page as clean.
            set_modified(dirty);
            signal_changed().emit();
          } catch (const Glib::Error& error) {
            // A backup that cannot be read is only logged. The callback completes all the same, so
            // a caller restoring several pages can go on.
            LoggingService::error(nullptr, "Failed to open cached file: %s", error.what());
          }
          complete(callback);
        },
        encoding);
  });
}

void QueryView::restore_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

}  // namespace orvandel::interface::objects
