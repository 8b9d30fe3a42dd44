#pragma once

#include <string>

#include <gtkmm/builder.h>
#include <sigc++/signal.h>

#include "interface/helpers/foreign_widget.hpp"

namespace Gtk {
class Entry;
class Label;
}  // namespace Gtk

namespace orvandel::interface::dialogs {

// Asks for one line of text (a new object name, a group name, ...). "Save" emits "response" with
// the entry's text as typed (possibly empty; the caller trims and checks it) and closes; "Cancel"
// closes without a response.
//
// Use: create, initialize, set the title, connect signal_response, set_transient_for, present.
class InputDialog : public helpers::AdwWindowBase {
public:
  InputDialog();

  // The hint above the entry, its placeholder and its current text.
  void initialize(const std::string& label, const std::string& placeholder, const std::string& entry_default);

  sigc::signal<void(const std::string&)>& signal_response() { return m_signal_response; }

  Gtk::Label& label_hint_text;
  Gtk::Entry& entry_user_text;

private:
  InputDialog(const Glib::RefPtr<Gtk::Builder>& builder);
  void button_apply_clicked_handler();
  void button_cancel_clicked_handler();

  sigc::signal<void(const std::string&)> m_signal_response;
};

}  // namespace orvandel::interface::dialogs
