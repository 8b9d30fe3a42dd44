#pragma once

#include <memory>
#include <string>

#include <giomm/cancellable.h>
#include <giomm/liststore.h>
#include <gtkmm/builder.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/stringobject.h>

#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/foreign_widget.hpp"

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::interface::setting {

class ServerSetting;

// The form in which the user defines, edits, tests and saves one server profile.
//
// Test works on a copy of the form with a private connection, so Cancel after Test leaves the
// profile and servers.json as they were, and a workspace that has the profile open keeps its
// connection. Save writes the form into the profile with every secret in its stored form.
class ConnectionDialog : public helpers::AdwWindowBase {
public:
  ConnectionDialog();
  ~ConnectionDialog() override;

  // `server` is the profile to edit; `is_new`: Save adds it to the saved profiles. `servers` is
  // the saved profiles (null: the registered service).
  void initialize(const std::shared_ptr<orvandel::model::setting::Server>& server, bool is_new,
                  std::shared_ptr<ServerSetting> servers = nullptr);

  // Writes the form into `server` (secrets in plain text). Returns an error text for a form that
  // cannot be stored (a port outside 1-65535), else empty.
  std::string save_setting_values(orvandel::model::setting::Server& server);
  // The title for an empty name: base@provider(port@host).
  std::string make_title() const;

  // The template's handlers, callable by tests.
  void button_test_clicked_handler();
  void button_save_clicked_handler();
  void button_cancel_clicked_handler();

  // File pickers that fill a row with the chosen file's path. The CA, certificate and key pickers
  // serve the HTTP and the SSL block alike: `row` is the entry they fill.
  void button_ca_file_handler(const char* row);
  void button_cert_file_handler(const char* row);
  void button_key_file_handler(const char* row);
  void button_ssh_key_file_handler();
  void button_dsn_choose_handler();
  // Adds the chosen extension library to the comma-separated list of the row.
  void button_extension_choose_handler();
  // Picks an existing database file, or names and creates a new empty one.
  enum class LocalFileMode { OPEN, CREATE };
  void local_file_handler(LocalFileMode mode);
  // The path of a database to create: ".sqlite" is appended unless the file name is a word, a dot
  // and a word ("shop.db").
  static std::string new_database_path(const std::string& path);

  // The last toast text, for tests.
  const std::string& get_last_response() const { return m_last_response; }
  void write_response(const std::string& text);
  // The widget of a template id (borrowed), for tests.
  GtkWidget* get_template_child(const char* id) const;
  const Glib::RefPtr<Gio::ListStore<Gtk::StringObject>>& get_databases_model() const { return m_databases; }
  void append_database(const std::string& entry);

private:
  void apply_provider();
  void load_form(const orvandel::model::setting::Server& plain);
  void update_download_rows();
  void setup_databases_view();
  void show_error(const std::string& text, const std::string& detail);
  struct PickInto {
    const char* row;
    bool recent;  // the file goes to the recently used list
    bool alert;   // a failure shows one line instead of heading and detail
    bool append;  // the path is added to the row's comma-separated list
  };
  void pick_into(helpers::FilePicker::Request request, PickInto target);
  void set_row_text(const char* row, const std::string& text);
  void create_database_file(const std::string& path);

  Glib::RefPtr<Gtk::Builder> m_builder;
  std::shared_ptr<orvandel::model::setting::Server> m_server;
  std::shared_ptr<ServerSetting> m_servers;
  bool m_is_new = false;
  std::string m_last_response;
  Glib::RefPtr<Gio::ListStore<Gtk::StringObject>> m_databases;
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
};

}  // namespace orvandel::interface::setting
