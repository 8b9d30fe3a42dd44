#pragma once

#include "interface/helpers/file_picker.hpp"

namespace Gtk {
class Widget;
}

namespace orvandel::interface::storages {

// What the file pickers of the wizards and dialogs do with an answer: true when a file was chosen.
// A failure is logged at error level as "<failure>: <reason>" and shown over `parent` with the
// translated `failure` and the reason; a dismissal is only logged, at warning level.
bool picker_chose(Gtk::Widget& parent, const helpers::FilePicker::Answer& answer, const char* failure);

}  // namespace orvandel::interface::storages
