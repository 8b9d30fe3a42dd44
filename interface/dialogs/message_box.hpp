#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vossa/foundation/async.hpp"

typedef struct _AdwMessageDialog AdwMessageDialog;

namespace Gtk {
class Widget;
}

namespace orvandel::interface::dialogs {

// Every notice and every yes/no or save/discard/cancel question of the application: libadwaita
// message dialogs presented over the window of `widget`. Heading and body are plain text.
//
// Each function returns the dialog on show (borrowed; it destroys itself after its response).
// A question completes with the id of the chosen response, or with its close response when the
// dialog is dismissed (Escape): "no" for ask_yes_no, "cancel" for ask_save. Callers act only on the
// answers they know and treat anything else as refusal.
class MessageBox {
public:
  using Answer = vossa::foundation::AsyncCallback<std::string>;
  using AnswerResult = std::shared_ptr<vossa::foundation::AsyncResult<std::string>>;

  MessageBox() = delete;

  // One "Close" response (suggested), default and close response.
  static AdwMessageDialog* information(Gtk::Widget& widget, const std::string& text, const std::string& detail);
  // One "Close" response (destructive).
  static AdwMessageDialog* warning(Gtk::Widget& widget, const std::string& text, const std::string& detail);
  static AdwMessageDialog* error(Gtk::Widget& widget, const std::string& text, const std::string& detail);
  // For failures of work whose widget may be gone or never shown: with no window to stand over,
  // the box stands alone.
  static AdwMessageDialog* error(Gtk::Widget* widget, const std::string& text, const std::string& detail);

  // "yes" or "no"; empty labels read "Yes" and "No". With `yes_default` the default is "yes"
  // (suggested) and "no" is destructive; without it the safe "no" is the suggested default and
  // "yes" destructive, as destructive confirmations want.
  static AdwMessageDialog* ask_yes_no_async(Gtk::Widget& widget, const std::string& text, const std::string& detail,
                                            bool yes_default, const std::string& yes_label, const std::string& no_label,
                                            Answer callback);
  static std::string ask_yes_no_finish(const AnswerResult& result);

  // "cancel", "discard" (destructive) or "save" (suggested, the default); empty labels read
  // "Save" and "Discard".
  static AdwMessageDialog* ask_save_async(Gtk::Widget& widget, const std::string& text, const std::string& detail,
                                          const std::string& save_label, const std::string& discard_label,
                                          Answer callback);
  static std::string ask_save_finish(const AnswerResult& result);

  // A question of other answers: `choices` in their order, `default_id` taken by Enter and
  // `close_id` by Escape; completes as ask_save does (read the answer with ask_save_finish).
  struct Choice {
    std::string id;
    std::string label;
    bool destructive = false;
  };
  static AdwMessageDialog* ask_async(Gtk::Widget& widget, const std::string& text, const std::string& detail,
                                     const std::vector<Choice>& choices, const std::string& default_id,
                                     const std::string& close_id, Answer callback);
};

}  // namespace orvandel::interface::dialogs
