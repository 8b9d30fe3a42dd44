/*
 * Reduces a picker's answer to yes or no and reports whatever is not a usable file.
 */
#include "interface/storages/picker_answer.hpp"

#include <glibmm/i18n.h>

#include "interface/dialogs/message_box.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::storages {

bool picker_chose(Gtk::Widget& parent, const helpers::FilePicker::Answer& answer, const char* failure) {
  using Outcome = helpers::FilePicker::Outcome;
  // An answer marked CHOSEN but without a file does not count: it falls to the warning below, so a
  // caller may use answer.file once this returns true.
  if (answer.outcome == Outcome::CHOSEN && answer.file) return true;
  if (answer.outcome == Outcome::FAILED) {
    vossa::foundation::LoggingService::error(nullptr, "%s: %s", failure, answer.message.c_str());
    dialogs::MessageBox::error(parent, _(failure), answer.message);
  } else {
    vossa::foundation::LoggingService::warning(nullptr, "%s: %s", failure, answer.message.c_str());
  }
  return false;
}

}  // namespace orvandel::interface::storages
