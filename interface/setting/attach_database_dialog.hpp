#pragma once

#include <memory>
#include <string>

#include <giomm/cancellable.h>
#include <gtkmm/builder.h>
#include <sigc++/signal.h>

#include "interface/helpers/foreign_widget.hpp"

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::interface::setting {

// Adds one attached-database entry ("schema,path,key") to a profile's database list in memory.
// The caller listens to "updated" and refreshes its list or attaches the file.
class AttachDatabaseDialog : public helpers::AdwWindowBase {
public:
  AttachDatabaseDialog();
  ~AttachDatabaseDialog() override;

  void initialize(const std::shared_ptr<orvandel::model::setting::Server>& server);
  sigc::signal<void(const std::string&)>& signal_updated() { return m_signal_updated; }

  void button_attach_clicked_handler();
  void button_schema_changed_handler();
  // Fills the rows from a chosen file: its path, and its base name up to the first "." as the name.
  void set_file(const std::string& path);
  void set_texts(const std::string& path, const std::string& schema, const std::string& password);
  // The duplicate-name message last shown, for tests.
  const std::string& get_last_error() const { return m_last_error; }

  // The statement that attaches an entry: the path and key as string literals, the name as an
  // identifier, whatever they hold.
  static std::string attach_statement(const std::string& entry);

  // Picks the database file.
  void button_filename_clicked_handler();

private:
  Glib::RefPtr<Gtk::Builder> m_builder;
  std::shared_ptr<orvandel::model::setting::Server> m_server;
  sigc::signal<void(const std::string&)> m_signal_updated;
  std::string m_last_error;
  // Cancelled when the dialog goes: a picker's answer that comes later leaves it alone.
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
};

}  // namespace orvandel::interface::setting
