#pragma once

#include <string>

#include <gtkmm/builder.h>
#include <sigc++/signal.h>

#include "interface/helpers/foreign_widget.hpp"

namespace Gtk {
class Label;
}

namespace orvandel::interface::dialogs {

// A three-button question ("Cancel", "No", "Yes") with a large centred hint. The window cannot be
// closed from its title bar: a button answers, emits "response" with "cancel", "no" or "yes" and
// hides the dialog.
class ConfirmDialog : public helpers::AdwWindowBase {
public:
  ConfirmDialog();

  sigc::signal<void(const std::string&)>& signal_response() { return m_signal_response; }

  // The hint, in Pango markup (escape dynamic text).
  Gtk::Label& label_hint_text;

private:
  ConfirmDialog(const Glib::RefPtr<Gtk::Builder>& builder);
  void answer(const char* response);

  sigc::signal<void(const std::string&)> m_signal_response;
};

}  // namespace orvandel::interface::dialogs
