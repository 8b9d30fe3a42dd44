/*
 * Registers the two properties that handlers share and supplies the loop that carries a text
 * through partial writes to a file descriptor.
 */
#include "vossa/supports/log/log_handler_base.hpp"

#include <cerrno>

#include <unistd.h>

namespace orvandel::vossa::supports::log {

const model::core::ClassInfo& LogHandlerBase::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<LogHandlerBase>("OrvandelVossaSupportsLogLogHandlerBase")
          .property("formatter", &LogHandlerBase::get_formatter, &LogHandlerBase::set_formatter)
          .property("threshold", &LogHandlerBase::get_threshold, &LogHandlerBase::set_threshold)
          .abstract()
          .build();
  return info;
}

int LogHandlerBase::write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // A write may take fewer bytes than asked: if 4 of 10 go out, the next pass sends the other 6.
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      // A signal stopped the call before any byte was written, so the same text is sent again.
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace orvandel::vossa::supports::log
