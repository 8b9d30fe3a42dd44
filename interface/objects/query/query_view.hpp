#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <giomm/file.h>
#include <giomm/filemonitor.h>
#include <giomm/menumodel.h>
#include <gtkmm/builder.h>

#include "interface/assistant/iassistantable.hpp"
#include "interface/assistant/open_ai_message.hpp"
#include "interface/contracts/ide/idata_sheet.hpp"
#include "interface/contracts/ide/ikeeps_place.hpp"
#include "interface/contracts/irecoverable.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/objects/worksheet.hpp"

namespace Gtk {
class Button;
class Notebook;
class Paned;
class ToggleButton;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::editor {
class CodeView;
}
namespace orvandel::interface::widgets {
class ColorTextView;
class Toolbar;
}  // namespace orvandel::interface::widgets

namespace orvandel::interface::objects {

// The SQL worksheet: a toolbar, the code editor and, below or beside it, the results book whose
// page 0 holds the message log. Running SQL comes from IViewExecutable and asking the AI service
// from IAssistantable; the page may be bound to a script file that it watches for changes by other
// programs, and backs up its unsaved text.
class QueryView : public Worksheet,
                  public contracts::IViewExecutable,
                  public contracts::IRecoverable,
                  public contracts::ide::IDataSheet,
                  public assistant::IAssistantable,
                  public contracts::ide::IKeepsPlace {
public:
  using Connection = contracts::ide::IWorksheet::Connection;

  QueryView();
  ~QueryView() override;

  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;
  // Stops the running statements and the file watch.
  void close() override;
  // A page is for typing: the editor.
  Gtk::Widget* get_default_focus() override;

  // Replaces the editor's text. A command's fill is not the user's change: a clean page stays clean.
  void set_sql(const std::string& content);
  void set_text(const std::string& text) override;
  // Runs go to the page's database; a run's own USE moves the page there.
  std::string get_run_database() const override { return get_database(); }
  void set_run_database(const std::string& database) override { set_database(database); }
  // Centres the divider and makes the orientation toggle show the split.
  void update_pane_position();
  void toggle_pange_orientation();
  // The book's current page, whatever it is.
  Gtk::Widget* get_active();
  // Shows the results (centring the divider first) when hidden; hides them when shown.
  void toggle_output();

  // The layout keeps the editor's cursor and the bound file.
  Place get_place() override;
  void set_place(const Place& place) override;

  const std::string& get_filename() const { return m_filename; }
  // Binds the page to `path` (always, even to the same path): loads it when it exists and watches it.
  void set_filename(const std::string& path);
  // The Load command: asks about unsaved changes, then opens a file.
  void load_async(vossa::foundation::AsyncCallback<void> callback) override;
  // The Save command: Save As when unbound, nothing when clean, else writes the bound file.
  void save_async(vossa::foundation::AsyncCallback<void> callback) override;
  // Save As with a file dialog titled `title` and the page's title, offering the page's file name
  // or, unbound, its title.
  void save_file_async(const std::string& title, vossa::foundation::AsyncCallback<void> callback);
  void save_file_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result);

  // A bound and clean page gives its filename and writes nothing; otherwise the text goes to a new
  // "orvandel-query-MMDDHHMMSS.sql" in `auto_save_path`.
  void backup_async(const std::string& auto_save_path, vossa::foundation::AsyncCallback<std::string> callback) override;
  std::string backup_finish(const std::shared_ptr<vossa::foundation::AsyncResult<std::string>>& result) override;
  void restore_async(const std::string& filename, bool dirty, vossa::foundation::AsyncCallback<void> callback) override;
  void restore_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;

  const std::string& get_introduction() const { return m_introduction; }
  void set_introduction(const std::string& introduction);

  Connection get_connection() const override { return Worksheet::get_connection(); }
  Gtk::Paned& get_view_paned() override { return m_paned; }
  editor::CodeView& get_view_editor() override { return *m_editor; }
  Gtk::Notebook& get_book_results() override { return m_book; }
  widgets::ColorTextView& get_view_message() override { return *m_view_message; }
  datagrid::DataGridView* get_datagrid() override;
  Exporters& get_exporters() override { return m_exporters; }

  editor::CodeView& get_host_editor() override { return *m_editor; }
  widgets::ColorTextView& get_host_message() override { return *m_view_message; }
  std::shared_ptr<setting::AssistantSetting> get_setting() const override;
  assistant::Conversation& get_pending() override { return m_pending; }
  assistant::Conversation& get_conversation() override { return m_conversation; }
  assistant::OpenAIMessage& get_openai_message() override { return m_openai_message; }

  // The explain split button's menu for the connection's product; null for none.
  Glib::RefPtr<Gio::MenuModel> get_explain_menu() const;
  Gtk::ToggleButton& get_orientation_toggle() { return m_direction; }
  Gtk::Button& get_execute_button() { return m_execute; }
  Gtk::Button& get_stop_button() { return m_stop; }

  // What the file monitor reports about the bound file.
  void file_changed_handler(const Glib::RefPtr<Gio::File>& file, const Glib::RefPtr<Gio::File>& other,
                            Gio::FileMonitor::Event event);

private:
  explicit QueryView(const Glib::RefPtr<Gtk::Builder>& builder);

  void watch_file();
  // Binds the page to `path`, reading the file into the editor (`load`) when it exists.
  void bind_file(const std::string& path, bool load);
  void load_bound_file(const std::string& path);
  // Runs `next` now, or once the bound file's load on its way is in.
  void after_file_load(std::function<void()> next);
  // The bound file's tag, read off the main loop; empty when it cannot be read.
  void read_etag(std::function<void(const std::string&)> done);
  void load_file(vossa::foundation::AsyncCallback<void> callback);
  void transfer_file(bool saving, const std::string& path, vossa::foundation::AsyncCallback<void> callback);
  void write_file(vossa::foundation::AsyncCallback<void> callback);
  std::string initial_folder() const;
  void ask_reload(const std::string& text, const std::string& detail, std::function<void(bool)> answer);

  Glib::RefPtr<Gtk::Builder> m_builder;
  widgets::Toolbar& m_toolbar;
  Gtk::Widget& m_explain;
  Gtk::ToggleButton& m_direction;
  Gtk::Button& m_execute;
  Gtk::Button& m_stop;
  Gtk::Paned& m_paned;
  Gtk::Notebook& m_book;
  editor::CodeView* m_editor;
  widgets::ColorTextView* m_view_message;
  Glib::RefPtr<Gio::MenuModel> m_menu_mysql;
  Glib::RefPtr<Gio::MenuModel> m_menu_mariadb;
  Glib::RefPtr<Gio::MenuModel> m_menu_postgresql;
  Glib::RefPtr<Gio::MenuModel> m_menu_sqlserver;
  std::string m_introduction;
  std::string m_filename;
  Glib::RefPtr<Gio::FileMonitor> m_monitor;
  sigc::connection m_file_load;
  bool m_file_loading = false;
  std::vector<std::function<void()>> m_after_file_load;
  // The bound file's tag as this page last read or wrote it: an event that leaves it so is our own.
  std::string m_known_etag;
  Exporters m_exporters;
  assistant::Conversation m_conversation;
  assistant::Conversation m_pending;
  assistant::OpenAIMessage m_openai_message{m_conversation};
};

}  // namespace orvandel::interface::objects
