/*
 * Builds the log page from its UI resource and ties it to the logger opened under the server's
 * UUID. initialize() drops any earlier tie, writes the logger's past lines into the buffer, adds a
 * handler that appends new ones, and then applies the user's level to that handler and to the
 * status icon and label. The destructor undoes the tie, so that the handler does not call back
 * into a destroyed page. Without a server or a log manager the page still works but shows no log.
 */
#include "interface/objects/tools/history_view.hpp"

#include <algorithm>

#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/togglebutton.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/logging_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/container/icontainer.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/contracts/log/ilogger.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/log/delegate_handler.hpp"

namespace orvandel::interface::objects {

namespace {

using vossa::contracts::log::LogLevel;

struct Level {
  const char* text;
  const char* icon;
};
// Indexed by m_level, so the order has to follow the level numbers: 0 risky, 1 plain, 2 debug. N_
// only marks the text for translation; update_level_filter() translates it when it is shown.
const Level levels[] = {
    {N_("Level risky"), "dialog-error-symbolic"},
    {N_("Level plain"), "dialog-information-symbolic"},
    {N_("Level debug"), "dialog-password-symbolic"},
};

// The user settings, when the process has them (a page made on its own has not).
std::shared_ptr<setting::UserSetting> user_setting() {
  auto* container = vossa::foundation::Services::container();
  return container && container->has<setting::UserSetting>() ? container->resolve<setting::UserSetting>() : nullptr;
}

}  // namespace

// The reference members need the builder in the initialiser list, so this constructor makes it and
// hands it to the private one.
HistoryView::HistoryView() : HistoryView(helpers::create_builder("/app/gtk/Objects/History/history.ui")) {}

HistoryView::HistoryView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelHistoryView"),
      toolbar(helpers::get_derived_widget<widgets::Toolbar>(builder, "toolbar", widgets::ToolbarStyle::ICON,
                                                            Gtk::IconSize::NORMAL)),
      editor_message(helpers::get_widget<Gtk::TextView>(builder, "editor_message")),
      m_logger_icon(helpers::get_widget<Gtk::Image>(builder, "logger_icon")),
      m_logger_text(helpers::get_widget<Gtk::Label>(builder, "logger_text")) {
  set_child(helpers::get_widget<Gtk::Box>(builder, "root"));
  auto settings = user_setting();
  if (settings && settings->get_general() && settings->get_general()->get_toolbar_minor_text())
    toolbar.set_style(widgets::ToolbarStyle::BOTH);
  helpers::get_widget<Gtk::Button>(builder, "button_clear").signal_clicked().connect([this] {
    editor_message.get_buffer()->set_text("");
  });
  auto& wrap = helpers::get_widget<Gtk::ToggleButton>(builder, "button_wrap");
  wrap.signal_toggled().connect(
      [this, &wrap] { editor_message.set_wrap_mode(wrap.get_active() ? Gtk::WrapMode::WORD : Gtk::WrapMode::NONE); });
}

HistoryView::~HistoryView() { disconnect_log(); }

void HistoryView::disconnect_log() {
  // Both pointers are reset at the end, so a second call, or one before initialize(), does
  // nothing.
  if (m_handler) {
    m_handler->close();
    if (m_logger) m_logger->delete_handler(m_handler);
  }
  m_handler.reset();
  m_logger.reset();
}

void HistoryView::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                             const std::string& object, const std::string& extend) {
  Worksheet::initialize(connection, database, schema, object, extend);
  auto settings = user_setting();
  const int level = settings && settings->get_logging() ? settings->get_logging()->get_logger_level() : 1;

  // A page can be initialised again: without this, lines of the previous connection would keep
  // arriving beside the new ones.
  disconnect_log();
  auto server = connection ? connection->get_server() : nullptr;
  auto manager = vossa::foundation::LoggingService::get_manager();
  if (server && manager) {
    m_logger = manager->open(server->get_uuid());
    // The log file is plain text: shown as text, never read as markup.
    append_markup(Glib::Markup::escape_text(m_logger->recent(-1)));
    // The handler is attached after the history is read; the other way round, a line logged in
    // between could appear twice.
    m_handler = vossa::supports::log::DelegateHandler::create();
    m_handler->initialize([this](const std::string& line) { append_markup(line); });
    m_logger->append_handler(m_handler);
  }
  // Runs after the handler exists, because the threshold is set on it, and also without a server,
  // so that the icon and label still show the level.
  update_level_filter(level);
  if (server)
    vossa::foundation::LoggingService::info(server->get_uuid().c_str(), "register GUI log handler(%d).", m_level);
}

// The clamp keeps the index into levels and the cast to LogLevel in range: 7 becomes 2 and -1
// becomes 0. The signal carries the clamped value.
void HistoryView::update_level_filter(int level) {
  // A stored level outside the three the preferences offer reads as the nearest one.
  m_level = std::clamp(level, 0, 2);
  if (m_handler) m_handler->set_threshold(static_cast<LogLevel>(m_level));
  m_logger_icon.set_from_icon_name(levels[m_level].icon);
  m_logger_text.set_text(_(levels[m_level].text));
  m_signal_level_changed.emit(m_level);
}

void HistoryView::append_markup(const std::string& markup) {
  widgets::append_log_markup(editor_message.get_buffer(), markup);
}

}  // namespace orvandel::interface::objects
