#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <gtkmm/builder.h>
#include <sigc++/connection.h>

#include "interface/helpers/foreign_widget.hpp"

typedef struct _AdwActionRow AdwActionRow;
typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;
typedef struct _AdwExpanderRow AdwExpanderRow;

namespace Gtk {
class Box;
class Button;
class Label;
class ProgressBar;
class StringList;
class Switch;
class Window;
}  // namespace Gtk

namespace orvandel::vossa::contracts {
class ThreadProgress;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}
namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::executor {

class ThreadRunHost;

// The dialog "Execute SQL file": runs a script file on a connection statement by statement on the
// worker "SQL execute" and shows the counters, the time and the failed statements while it runs.
// Every run starts from a fresh progress record; Execute stays locked until the run has ended.
class Executor : public helpers::AdwWindowBase {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  Executor();
  ~Executor() override;

  // A dialog over `parent` for the connection and context, deleted once it is closed.
  static Executor* open(const Connection& connection, const std::string& database, const std::string& schema,
                        Gtk::Window* parent);

  // The connection (borrowed: the dialog keeps no reference) and the context shown.
  void initialize(const Connection& connection, const std::string& database, const std::string& schema);

  void entry_value_changed_handler();
  void combo_encoding_changed_handler();
  void button_filepath_clicked_handler();
  void button_close_handler();
  void button_start_handler();
  // Ends the running script: no further statement starts and the running one is stopped.
  void button_stop_handler();

  // The path typed or chosen, and the character set chosen.
  std::string get_filepath() const;
  void set_filepath(const std::string& path);
  std::string get_encoding() const;
  void set_encoding(const std::string& charset);

  // How far through its file the run is.
  Gtk::ProgressBar& progress_bar() { return m_progress_bar; }

  Gtk::Button& button_start;
  // Sensitive while a script runs.
  Gtk::Button& button_stop;
  editor::CodeView& editor_message;

private:
  explicit Executor(const Glib::RefPtr<Gtk::Builder>& builder);
  void preview();
  bool poll();
  void show_bytes(std::uint64_t done, std::uint64_t size);
  void set_counters(const vossa::contracts::ThreadProgress& progress);

  AdwExpanderRow* m_expander;
  Gtk::Label& m_context;
  AdwEntryRow* m_filepath;
  AdwComboRow* m_encoding;
  Gtk::StringList& m_encoding_names;
  Gtk::Switch& m_continue_on_error;
  AdwActionRow* m_total;
  AdwActionRow* m_processed;
  AdwActionRow* m_error;
  AdwActionRow* m_time;
  Gtk::ProgressBar& m_progress_bar;

  std::weak_ptr<vossa::contracts::database::IConnection> m_connection;
  std::string m_database;
  std::string m_schema;
  std::vector<std::string> m_charsets;
  std::shared_ptr<vossa::contracts::ThreadProgress> m_progress;
  std::shared_ptr<std::recursive_mutex> m_lock;
  std::shared_ptr<ThreadRunHost> m_host;
  // Cancelled when the dialog goes: a file dialog answering later leaves it alone.
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  // The preview's read on its way; a newer path or encoding cancels it.
  Glib::RefPtr<Gio::Cancellable> m_preview;
  sigc::connection m_poll;
};

}  // namespace orvandel::interface::executor
