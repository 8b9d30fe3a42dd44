#include "vossa/supports/log/delegate_handler.hpp"

#include <glib.h>

#include "vossa/helpers/date_time_helper.hpp"
#include "vossa/supports/log/default_formatter.hpp"

namespace orvandel::vossa::supports::log {

namespace {

constexpr int DELIVERY_PRIORITY = 200;

// The escaped text goes into Pango markup.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

// The source is ready only while lines wait (its ready time is set when one is queued), so an idle
// main loop still sleeps.
gboolean dispatch_lines(GSource* source, GSourceFunc callback, gpointer data) {
  g_source_set_ready_time(source, -1);
  return callback ? callback(data) : G_SOURCE_CONTINUE;
}

GSourceFuncs delivery_funcs = {nullptr, nullptr, dispatch_lines, nullptr, nullptr, nullptr};

}  // namespace

const model::core::ClassInfo& DelegateHandler::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<DelegateHandler, LogHandlerBase>("OrvandelVossaSupportsLogDelegateHandler").build();
  return info;
}

std::shared_ptr<DelegateHandler> DelegateHandler::create() { return std::make_shared<DelegateHandler>(); }

DelegateHandler::DelegateHandler() : LogHandlerBase(DefaultFormatter::create()) {}

DelegateHandler::~DelegateHandler() = default;

void DelegateHandler::initialize(Callback callback) {
  close();
  m_callback = std::move(callback);
  auto self = std::static_pointer_cast<DelegateHandler>(shared_from_this());

  model::core::SourceHandle source(g_source_new(&delivery_funcs, sizeof(GSource)));
  g_source_set_priority(source.get(), DELIVERY_PRIORITY);
  g_source_set_name(source.get(), "log delegate");
  g_source_set_callback(
      source.get(),
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<DelegateHandler>*>(data))->deliver();
        return G_SOURCE_CONTINUE;
      },
      new std::shared_ptr<DelegateHandler>(std::move(self)),
      [](gpointer data) { delete static_cast<std::shared_ptr<DelegateHandler>*>(data); });
  std::lock_guard lock(m_mutex);
  m_source = std::move(source);
  m_open = true;
  g_source_attach(m_source.get(), nullptr);
}

void DelegateHandler::publish(contracts::log::LogLevel level, std::string_view, std::string_view,
                              std::string_view message) {
  if (!admits(level) || !m_open) return;

  std::string line;
  helpers::DateTimeHelper::append_local_time_ms(line, g_get_real_time(), "%H:%M:%S");
  line += "   <span foreground=\"";
  line += contracts::log::to_color(level);
  line += "\">";
  if (g_utf8_validate_len(message.data(), message.size(), nullptr)) {
    append_escaped(line, message);
  } else {
    model::core::CharsHandle valid(g_utf8_make_valid(message.data(), static_cast<gssize>(message.size())));
    append_escaped(line, valid.get());
  }
  line += "</span>\n";

  std::lock_guard lock(m_mutex);
  if (!m_source) return;
  m_queue.push_back(std::move(line));
  g_source_set_ready_time(m_source.get(), 0);
}

void DelegateHandler::deliver() {
  std::deque<std::string> lines;
  {
    std::lock_guard lock(m_mutex);
    lines.swap(m_queue);
  }
  // The callback runs without the handler's lock, so a worker that logs meanwhile never waits on
  // the main loop; a close from the callback stops the rest of the batch.
  for (const auto& line : lines) {
    if (!m_open) break;
    try {
      if (m_callback) m_callback(line);
    } catch (const std::exception& error) {
      g_warning("log delegate failed: %s", error.what());
    } catch (...) {
      g_warning("log delegate failed");
    }
  }
}

std::string DelegateHandler::recent(std::int64_t) { return {}; }

void DelegateHandler::close() {
  // Removing the source drops its reference to this handler: keep it alive until we are done.
  auto self = weak_from_this().lock();
  model::core::SourceHandle source;
  {
    std::lock_guard lock(m_mutex);
    source = std::move(m_source);
    m_open = false;
    m_queue.clear();
  }
  source.reset();  // destroyed while `self` still holds the handler
}

}  // namespace orvandel::vossa::supports::log
