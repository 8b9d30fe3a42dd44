#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>

#include "interface/assistant/answer_object.hpp"
#include "interface/assistant/iassistantable.hpp"
#include "interface/assistant/open_ai_message.hpp"
#include "marnel/core/c_handle.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _GtkAdjustment GtkAdjustment;
typedef struct _GtkTextTag GtkTextTag;

namespace Gtk {
class Button;
class Label;
class Paned;
class Popover;
class Stack;
class ToggleButton;
}  // namespace Gtk

namespace orvandel::interface::contracts {
class ObjectPicker;
}
namespace orvandel::interface::setting {
class UserSetting;
}
namespace orvandel::interface::widgets {
class Toolbar;
}

namespace orvandel::interface::assistant {

// The AI chat pane of a workspace: the user picks a provider and a model, types a question, may
// attach the definitions of chosen objects and a selected SQL text, and reads the answer as it
// streams in, with the service's reasoning set apart. Answer objects are queued by the request's
// worker and drawn on the main loop in batches, at most ten a second: a batch draws everything that
// arrived since the last, and nothing runs while no answer arrives.
class ChatPane : public Gtk::Box, public IAssistantable {
public:
  ChatPane();
  ~ChatPane() override;

  // Binds the pane to the workspace's connection and the user settings and fills the choosers;
  // ends once the model list is there.
  void initialize_async(const Connection& connection, const std::shared_ptr<setting::UserSetting>& setting,
                        Callback<void> callback = {});
  void initialize_finish(const Result<void>& result);
  // Attaches a selected text to the next questions; an empty text detaches it.
  void update_introduction(const std::string& introduction);
  const std::string& get_introduction() const { return m_introduction; }
  // Sends `prompt` with the chosen provider and model and shows the answer as it streams in; ends
  // when the answer has ended and is drawn whole. A failure is shown in the output.
  void ask_async(const std::string& prompt, Callback<void> callback = {});
  void ask_finish(const Result<void>& result);

  // Queues one answer object; runs on the request's worker.
  void response_handler(const std::string& response_chunk) override;

  Connection get_connection() const override { return m_connection; }
  editor::CodeView& get_host_editor() override { return *m_editor_output; }
  widgets::ColorTextView& get_host_message() override { return *m_editor_message; }
  std::shared_ptr<setting::AssistantSetting> get_setting() const override { return m_setting; }
  Conversation& get_pending() override { return m_pending; }
  Conversation& get_conversation() override { return m_conversation; }
  OpenAIMessage& get_openai_message() override { return m_openai_message; }

  // The template's handlers.
  void provider_changed_handler();
  // The preferences changed the settings: the choosers list what they hold now.
  void setting_changed_handler();
  // Offers again whatever the assistant record shown offers once it changes.
  void follow_offer();
  void model_changed_handler();
  void button_ask_clicked_handler();
  void attach_schema_toggled_handler();
  void attach_selection_toggled_handler();
  void popover_objects_closed_handler();
  void button_new_clicked_handler();
  void button_save_clicked_handler();
  void toolbar_clicked_handler(int n_press);
  bool key_press_event_handler(guint keyval, guint keycode, Gdk::ModifierType state);

  // Parts that commands and tests reach.
  AdwComboRow* const combo_model;
  AdwComboRow* get_combo_provider() const { return m_combo_provider; }
  editor::CodeView& get_editor_input() { return *m_editor_input; }
  Gtk::Stack& get_stack() { return m_stack; }
  Gtk::Label& get_label_summary() { return m_label_summary; }
  Gtk::ToggleButton& get_attach_selection() { return m_attach_selection; }
  Gtk::ToggleButton& get_attach_schema() { return m_attach_schema; }
  Gtk::Button& get_button_stop() { return m_button_stop; }
  contracts::ObjectPicker* get_picker() const { return m_picker; }
  // The last drawn answer chunks' count, for tests and benchmarks.
  std::size_t get_rendered() const { return m_rendered; }

private:
  explicit ChatPane(const Glib::RefPtr<Gtk::Builder>& builder);

  // Lists the providers and the chosen one's models, choosing the provider titled `provider_title`
  // (else the default) and the model `model` (else the default).
  void fill_choosers(const std::string& provider_title, const std::string& model, Callback<void> callback);
  void fill_models(const std::shared_ptr<setting::LanguageProvider>& provider, std::function<void()> done);
  void update_summary();
  std::string selected(AdwComboRow* combo) const;
  void ask_with(const std::string& prompt, const std::string& dbschema, Callback<void> callback);
  void schedule_drain();
  void drain();
  void take_pieces();
  void render(const AnswerObject& piece);
  void insert(const std::string& text, GtkTextTag* tag);
  void append_run(const std::string& text, GtkTextTag* tag);
  void flush_run();
  // Keeps the end of the output in view while the user has not scrolled away from it.
  void follow_end();
  void adjustment_value_changed();
  void update_running();
  void set_attach_label(const std::string& text);

  Glib::RefPtr<Gtk::Builder> m_builder;
  AdwComboRow* m_combo_provider;
  Glib::RefPtr<Gtk::StringList> m_model_providers;
  Glib::RefPtr<Gtk::StringList> m_model_models;
  Gtk::Label& m_label_summary;
  Gtk::Stack& m_stack;
  Gtk::Paned& m_paned;
  widgets::Toolbar& m_toolbar;
  Gtk::ToggleButton& m_attach_schema;
  Gtk::Label& m_label_attach_schema;
  Gtk::ToggleButton& m_attach_selection;
  Gtk::Button& m_button_stop;
  Gtk::Popover& m_popover_objects;
  editor::CodeView* m_editor_input;
  editor::CodeView* m_editor_output;
  widgets::ColorTextView* m_editor_message;
  contracts::ObjectPicker* m_picker = nullptr;
  GtkTextTag* m_tag_sender;
  GtkTextTag* m_tag_input;
  GtkTextTag* m_tag_assistant;
  GtkTextTag* m_tag_system;
  GtkTextTag* m_tag_output;
  GtkTextTag* m_tag_thinking;
  GtkTextTag* m_tag_error;

  Connection m_connection;
  std::shared_ptr<setting::AssistantSetting> m_setting;
  std::weak_ptr<setting::UserSetting> m_user_setting;
  // The offer of the assistant record shown: a provider set up in the preferences shows at once.
  ::orvandel::model::core::ScopedConnection m_offer_changed;
  // Set while the choosers are filled, with their handlers blocked.
  bool m_filling = false;
  bool m_need_header = true;
  std::string m_introduction;
  Objects m_attach_objects;
  Conversation m_conversation;
  Conversation m_pending;
  OpenAIMessage m_openai_message;
  gulong m_provider_handler = 0;
  gulong m_model_handler = 0;
  // Set while the pane itself switches the selection button.
  int m_updating_introduction = 0;
  // Cancelled when the model chooser is filled anew or the pane goes.
  Glib::RefPtr<Gio::Cancellable> m_fill = Gio::Cancellable::create();
  std::size_t m_rendered = 0;
  // Text of the batch being drawn that waits for its insertion, all under one tag.
  std::string m_run;
  GtkTextTag* m_run_tag = nullptr;
  // A stream is drawn at most this often: each drawing costs a layout of the growing paragraph and
  // a frame, and ten a second read as smoothly as one a word.
  static constexpr gint64 DRAW_INTERVAL_MICROSECONDS = 100000;
  guint m_drain_source = 0;
  gint64 m_last_drain = 0;
  GtkAdjustment* m_vadjustment = nullptr;
  gulong m_adjustment_changed_id = 0;
  gulong m_adjustment_value_id = 0;
  bool m_following = true;
  // Set while the pane itself moves the view.
  bool m_moving = false;

  // Shared with the requests' workers.
  std::recursive_mutex m_queue_mutex;
  std::deque<AnswerObject> m_chunk_queue;
  bool m_wake_pending = false;

  // Cancelled on destruction, so that a model list or a dialog answering later leaves the pane alone.
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
};

}  // namespace orvandel::interface::assistant
