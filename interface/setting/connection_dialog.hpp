#pragma once

#include <memory>
#include <string>

#include <giomm/cancellable.h>
#include <giomm/liststore.h>
#include <gtkmm/builder.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/stringobject.h>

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
  void initialize(const std::shared_ptr<model::setting::Server>& server, bool is_new,
                  std::shared_ptr<ServerSetting> servers = nullptr);

  // Writes the form into `server` (secrets in plain text). Returns an error text for a form that
  // cannot be stored (a port outside 1-65535), else empty.
  std::string save_setting_values(model::setting::Server& server);
  // The title for an empty name: base@provider(port@host).
  std::string make_title() const;

  // The template's handlers, callable by tests.
  void button_test_clicked_handler();
  void button_save_clicked_handler();
  void button_cancel_clicked_handler();

  // The last toast text, for tests.
  const std::string& get_last_response() const { return m_last_response; }
  void write_response(const std::string& text);
  // The widget of a template id (borrowed), for tests.
  GtkWidget* get_template_child(const char* id) const;
  const Glib::RefPtr<Gio::ListStore<Gtk::StringObject>>& get_databases_model() const { return m_databases; }
  void append_database(const std::string& entry);

private:
  void apply_provider();
  void load_form(const model::setting::Server& plain);
  void update_download_rows();
  void setup_databases_view();
  void show_error(const std::string& text, const std::string& detail);

  Glib::RefPtr<Gtk::Builder> m_builder;
  std::shared_ptr<model::setting::Server> m_server;
  std::shared_ptr<ServerSetting> m_servers;
  bool m_is_new = false;
  std::string m_last_response;
  Glib::RefPtr<Gio::ListStore<Gtk::StringObject>> m_databases;
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
};

}  // namespace orvandel::interface::setting
