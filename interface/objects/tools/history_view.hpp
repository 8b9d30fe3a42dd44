#pragma once

#include <memory>
#include <string>

#include <gtkmm/builder.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include "interface/objects/worksheet.hpp"

namespace orvandel::vossa::contracts::log {
class ILogger;
}
namespace orvandel::vossa::supports::log {
class DelegateHandler;
}
namespace orvandel::interface::widgets {
class Toolbar;
}

namespace orvandel::interface::objects {

// The log of a connection since it was opened (the SQL it sent, with secrets masked, affected
// rows, failures), followed live and filtered by a level; read-only. Every text is shown as
// text: what the log holds is escaped before it is put into markup.
class HistoryView : public Worksheet {
public:
  HistoryView();
  ~HistoryView() override;

  // Shows the connection's log so far and follows it at the user's logging level.
  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;
  // 0 failures and warnings, 1 also information (the SQL), 2 also debug lines; lines that arrive
  // afterwards follow it.
  void update_level_filter(int level);
  int get_level() const { return m_level; }
  // Emitted with the level each time one is applied.
  sigc::signal<void(int)>& signal_level_changed() { return m_signal_level_changed; }

  widgets::Toolbar& toolbar;
  Gtk::TextView& editor_message;

private:
  explicit HistoryView(const Glib::RefPtr<Gtk::Builder>& builder);
  void append_markup(const std::string& markup);
  void disconnect_log();

  Gtk::Image& m_logger_icon;
  Gtk::Label& m_logger_text;
  int m_level = 1;
  std::shared_ptr<vossa::contracts::log::ILogger> m_logger;
  std::shared_ptr<vossa::supports::log::DelegateHandler> m_handler;
  sigc::signal<void(int)> m_signal_level_changed;
};

}  // namespace orvandel::interface::objects
