/*
 * Builds Adwaita message dialogs and reports the chosen button to a callback as a response id. The
 * public functions differ only in their buttons, defaults and close id; all of them go through
 * create(), which assembles the dialog, and present(), which connects the callback and shows it.
 * Nothing here waits for the user: the functions return while the box is open, and the finish
 * functions merely unpack the result the callback receives.
 */
#include "interface/dialogs/message_box.hpp"

#include "interface/helpers/signal_guard.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/widget.h>

namespace orvandel::interface::dialogs {

namespace {
using vossa::foundation::AsyncResult;

// One button. The id is a borrowed pointer, to a literal or to a caller's string, and must stay
// valid until create() returns.
struct Response {
  const char* id;
  std::string label;
  AdwResponseAppearance appearance;
};

AdwMessageDialog* create(Gtk::Widget* widget, const std::string& text, const std::string& detail,
                         const std::vector<Response>& responses, const char* default_id, const char* close_id) {
  // Stays null without a widget, or when the widget is not inside a window; the box then stands
  // alone and is not modal.
  GtkWindow* parent = nullptr;
  if (auto* root = widget ? gtk_widget_get_root(widget->gobj()) : nullptr; root && GTK_IS_WINDOW(root))
    parent = GTK_WINDOW(root);
  auto* dialog = ADW_MESSAGE_DIALOG(adw_message_dialog_new(parent, text.c_str(), detail.c_str()));
  gtk_window_set_modal(GTK_WINDOW(dialog), parent != nullptr);
  for (const auto& response : responses) {
    adw_message_dialog_add_response(dialog, response.id, response.label.c_str());
    adw_message_dialog_set_response_appearance(dialog, response.id, response.appearance);
  }
  adw_message_dialog_set_default_response(dialog, default_id);
  // Closing the box without pressing a button reports this id, so it should name the harmless
  // answer.
  adw_message_dialog_set_close_response(dialog, close_id);
  return dialog;
}

// Hands the chosen response to `callback` once, then lets the dialog go.
AdwMessageDialog* present(AdwMessageDialog* dialog, MessageBox::Answer callback) {
  // The C signal can carry only a pointer, so the callback moves to the heap; the connection's
  // destroy notifier deletes it, whether or not an answer came.
  auto* boxed = new MessageBox::Answer(std::move(callback));
  helpers::SignalGuard::connect(
      dialog, "response",
      [](AdwMessageDialog* self, const char* response, gpointer data) {
        auto* answer = static_cast<MessageBox::Answer*>(data);
        if (*answer) {
          // Taken out and cleared before the call, so another response emitted meanwhile finds
          // nothing to run.
          auto callback = std::move(*answer);
          *answer = nullptr;
          vossa::foundation::detail::call_guarded(
              [&] { callback(std::make_shared<AsyncResult<std::string>>(std::string(response ? response : ""))); },
              "answering a message box");
        }
        gtk_window_destroy(GTK_WINDOW(self));
      },
      boxed, [](gpointer data, GClosure*) { delete static_cast<MessageBox::Answer*>(data); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
  return dialog;
}

AdwMessageDialog* notice(Gtk::Widget* widget, const std::string& text, const std::string& detail,
                         AdwResponseAppearance appearance) {
  // The single id serves as button, default and close response, and the empty callback means that
  // any answer just dismisses the box.
  auto* dialog = create(widget, text, detail, {{"close", _("Close"), appearance}}, "close", "close");
  return present(dialog, nullptr);
}

std::string or_default(const std::string& label, const char* fallback) { return label.empty() ? fallback : label; }
}  // namespace

AdwMessageDialog* MessageBox::information(Gtk::Widget& widget, const std::string& text, const std::string& detail) {
  return notice(&widget, text, detail, ADW_RESPONSE_SUGGESTED);
}

AdwMessageDialog* MessageBox::warning(Gtk::Widget& widget, const std::string& text, const std::string& detail) {
  return notice(&widget, text, detail, ADW_RESPONSE_DESTRUCTIVE);
}

AdwMessageDialog* MessageBox::error(Gtk::Widget& widget, const std::string& text, const std::string& detail) {
  return notice(&widget, text, detail, ADW_RESPONSE_DESTRUCTIVE);
}

// Takes a pointer so that an error can be shown even when there is no widget to attach it to.
AdwMessageDialog* MessageBox::error(Gtk::Widget* widget, const std::string& text, const std::string& detail) {
  return notice(widget, text, detail, ADW_RESPONSE_DESTRUCTIVE);
}

AdwMessageDialog* MessageBox::ask_yes_no_async(Gtk::Widget& widget, const std::string& text, const std::string& detail,
                                               bool yes_default, const std::string& yes_label,
                                               const std::string& no_label, Answer callback) {
  std::string yes = or_default(yes_label, _("Yes"));
  std::string no = or_default(no_label, _("No"));
  // The default answer is placed last and highlighted, the other marked destructive. Closing the
  // box counts as "no" in both layouts, even when "yes" is the default.
  AdwMessageDialog* dialog =
      yes_default ? create(&widget, text, detail,
                           {{"no", no, ADW_RESPONSE_DESTRUCTIVE}, {"yes", yes, ADW_RESPONSE_SUGGESTED}}, "yes", "no")
                  : create(&widget, text, detail,
                           {{"yes", yes, ADW_RESPONSE_DESTRUCTIVE}, {"no", no, ADW_RESPONSE_SUGGESTED}}, "no", "no");
  return present(dialog, std::move(callback));
}

// Gives "yes" or "no", the ids and not the labels, so custom labels do not affect the caller's
// test.
std::string MessageBox::ask_yes_no_finish(const AnswerResult& result) { return result->get(); }

AdwMessageDialog* MessageBox::ask_save_async(Gtk::Widget& widget, const std::string& text, const std::string& detail,
                                             const std::string& save_label, const std::string& discard_label,
                                             Answer callback) {
  // Enter saves, while closing the box means "cancel", so neither saving nor discarding happens by
  // dismissal.
  auto* dialog = create(&widget, text, detail,
                        {{"cancel", _("Cancel"), ADW_RESPONSE_DEFAULT},
                         {"discard", or_default(discard_label, _("Discard")), ADW_RESPONSE_DESTRUCTIVE},
                         {"save", or_default(save_label, _("Save")), ADW_RESPONSE_SUGGESTED}},
                        "save", "cancel");
  return present(dialog, std::move(callback));
}

std::string MessageBox::ask_save_finish(const AnswerResult& result) { return result->get(); }

AdwMessageDialog* MessageBox::ask_async(Gtk::Widget& widget, const std::string& text, const std::string& detail,
                                        const std::vector<Choice>& choices, const std::string& default_id,
                                        const std::string& close_id, Answer callback) {
  std::vector<Response> responses;
  // The ids point into `choices`, which the caller keeps alive during this call; the labels are
  // copied.
  for (const auto& choice : choices)
    responses.push_back(
        {choice.id.c_str(), choice.label, choice.destructive ? ADW_RESPONSE_DESTRUCTIVE : ADW_RESPONSE_DEFAULT});
  return present(create(&widget, text, detail, responses, default_id.c_str(), close_id.c_str()), std::move(callback));
}

}  // namespace orvandel::interface::dialogs
