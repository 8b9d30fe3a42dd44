/*
 * Runs the chat view: the choosers are filled from the assistant settings, a question goes out
 * with an optional schema and introduction, and the answer is streamed into a tagged, read-only
 * buffer. Each answer chunk is parsed in response_handler, queued under m_queue_mutex, rendered
 * into conversation messages and pending text on the main loop, and written to the buffer by a
 * paced drain. Pending text lives in m_run, so code that writes to the buffer directly has to
 * flush it first to keep the transcript in order. initialize_async supplies the connection and
 * settings that filling and asking rely on.
 */
#include "interface/assistant/chat_pane.hpp"

#include <algorithm>

#include <adwaita.h>
#include <glibmm/datetime.h>
#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/popover.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>
#include <gtksourceview/gtksource.h>

#include "interface/contracts/meta_item.hpp"
#include "interface/contracts/object_picker.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/assistant_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/language_model.hpp"
#include "interface/setting/language_provider.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/meta/meta_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::assistant {

namespace {

using vossa::contracts::log::LogLevel;
using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

// Serves the libadwaita rows, which are used here as plain C objects. It throws instead of
// returning null, so the casts in the constructor's initialiser list get a real object. The
// pointer is borrowed from the builder and must not be unreferenced.
GObject* c_object(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  GObject* object = gtk_builder_get_object(builder->gobj(), id);
  if (!object) throw helpers::MissingWidget(std::string("missing object '") + id + "' in the .ui file");
  return object;
}

// The three strings are passed whatever the format needs, and printf ignores the surplus: "Me @
// %s\n" reads only `a`. A format, translated ones included, may therefore hold at most three
// conversions, each of them %s.
std::string printf_text(const char* format, const std::string& a, const std::string& b = {},
                        const std::string& c = {}) {
  gchar* text = g_strdup_printf(format, a.c_str(), b.c_str(), c.c_str());
  std::string result = text;
  g_free(text);
  return result;
}

// Reports the end of work that had no asynchronous step of its own. An empty callback is dropped
// here, which lets callers such as setting_changed_handler pass {}.
void complete_later(const IAssistantable::Callback<void>& callback) {
  if (!callback) return;
  vossa::foundation::invoke_on_main_loop([callback] { callback(std::make_shared<AsyncResult<void>>()); });
}

}  // namespace

// Delegating lets a single builder serve the whole initialiser list of the other constructor.
ChatPane::ChatPane() : ChatPane(helpers::create_builder("/app/ai/gtk/Assistant/chat.ui")) {}

// Widgets are looked up before any signal is connected, so a missing chooser row throws while
// nothing is wired yet. The ids of the chooser handlers are kept because fill_choosers blocks them
// and the destructor disconnects them.
ChatPane::ChatPane(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelChatPane"),
      Gtk::Box(Gtk::Orientation::VERTICAL),
      combo_model(ADW_COMBO_ROW(c_object(builder, "combo_model"))),
      m_builder(builder),
      m_combo_provider(ADW_COMBO_ROW(c_object(builder, "combo_provider"))),
      m_model_providers(helpers::get_object<Gtk::StringList>(builder, "model_providers")),
      m_model_models(helpers::get_object<Gtk::StringList>(builder, "model_models")),
      m_label_summary(helpers::get_widget<Gtk::Label>(builder, "label_summary")),
      m_stack(helpers::get_widget<Gtk::Stack>(builder, "stack")),
      m_paned(helpers::get_widget<Gtk::Paned>(builder, "paned")),
      m_toolbar(helpers::get_derived_widget<widgets::Toolbar>(builder, "toolbar", widgets::ToolbarStyle::ICON,
                                                              Gtk::IconSize::NORMAL)),
      m_attach_schema(helpers::get_widget<Gtk::ToggleButton>(builder, "attach_schema")),
      m_label_attach_schema(helpers::get_widget<Gtk::Label>(builder, "label_attach_schema")),
      m_attach_selection(helpers::get_widget<Gtk::ToggleButton>(builder, "attach_selection")),
      m_button_stop(helpers::get_widget<Gtk::Button>(builder, "button_stop")),
      m_popover_objects(helpers::get_widget<Gtk::Popover>(builder, "popover_objects")),
      m_editor_input(Gtk::make_managed<editor::CodeView>()),
      m_editor_output(Gtk::make_managed<editor::CodeView>()),
      m_editor_message(Gtk::make_managed<widgets::ColorTextView>()),
      m_openai_message(m_conversation) {
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  set_hexpand(true);
  set_vexpand(true);

  m_paned.set_start_child(*m_editor_output);
  m_paned.set_end_child(*m_editor_message);
  m_editor_output->set_vexpand(true);
  // Hidden until a double click on the toolbar; render fills it only while it is visible.
  m_editor_message->set_visible(false);
  auto& input_box = helpers::get_widget<Gtk::Box>(builder, "input_box");
  input_box.append(*m_editor_input);
  m_editor_input->set_hexpand(true);
  m_editor_input->set_size_request(-1, 80);
  m_editor_input->set_tooltip_text(_("Ctrl + Return send the question."));
  // Parented by hand to the pane, so the pointing rectangle must be in the pane's coordinates and
  // the destructor must unparent it.
  m_popover_objects.set_parent(*this);

  auto* buffer = GTK_TEXT_BUFFER(m_editor_output->buffer);
  // The transcript is read-only: keeping every streamed insert for undo would only cost memory.
  gtk_text_buffer_set_enable_undo(buffer, false);
  // The buffer's tag table owns the tags, so the returned pointers need no unref and last as long
  // as the table does. Names must be unique within the buffer.
  auto tag = [buffer](const char* name, GtkJustification justification, const char* foreground) {
    return gtk_text_buffer_create_tag(buffer, name, "wrap-mode", GTK_WRAP_WORD_CHAR, "justification", justification,
                                      "foreground", foreground, nullptr);
  };
  m_tag_sender = tag("sender", GTK_JUSTIFY_RIGHT, "green");
  g_object_set(m_tag_sender, "paragraph-background", "#EEEEEE", nullptr);
  m_tag_input = tag("input", GTK_JUSTIFY_LEFT, "black");
  g_object_set(m_tag_input, "paragraph-background", "#EEEEEE", nullptr);
  m_tag_assistant = tag("assistant", GTK_JUSTIFY_LEFT, "blue");
  m_tag_system = tag("system", GTK_JUSTIFY_LEFT, "red");
  m_tag_output = tag("output", GTK_JUSTIFY_LEFT, "black");
  m_tag_thinking = tag("thinking", GTK_JUSTIFY_LEFT, "black");
  // The size is in Pango units, 1024 to a point: 9216 / 1024 gives 9 points.
  g_object_set(m_tag_thinking, "weight", 300, "style", PANGO_STYLE_ITALIC, "size", 9216, nullptr);
  m_tag_error = tag("error", GTK_JUSTIFY_CENTER, "red");
  g_object_set(m_tag_error, "underline", PANGO_UNDERLINE_ERROR_LINE, "weight", 700, nullptr);
  // The adjustment belongs to the view; the extra reference keeps it alive until the destructor
  // has disconnected both handlers.
  m_vadjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(m_editor_output->editor));
  g_object_ref(m_vadjustment);
  // The view learns the height of inserted text only when it lays it out. This signal then reports
  // the new range, so the end is followed a second time with the right numbers.
  m_adjustment_changed_id = helpers::SignalGuard::connect_swapped(
      m_vadjustment, "changed", [](ChatPane* self) { self->follow_end(); }, this);
  m_adjustment_value_id = helpers::SignalGuard::connect_swapped(
      m_vadjustment, "value-changed", [](ChatPane* self) { self->adjustment_value_changed(); }, this);

  m_provider_handler = helpers::SignalGuard::connect_swapped(
      m_combo_provider, "notify::selected", [](ChatPane* self) { self->provider_changed_handler(); }, this);
  m_model_handler = helpers::SignalGuard::connect_swapped(
      combo_model, "notify::selected", [](ChatPane* self) { self->model_changed_handler(); }, this);
  m_attach_schema.signal_toggled().connect(sigc::mem_fun(*this, &ChatPane::attach_schema_toggled_handler));
  m_attach_selection.signal_toggled().connect(sigc::mem_fun(*this, &ChatPane::attach_selection_toggled_handler));
  m_popover_objects.signal_closed().connect(sigc::mem_fun(*this, &ChatPane::popover_objects_closed_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_ask")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &ChatPane::button_ask_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_new")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &ChatPane::button_new_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_save")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &ChatPane::button_save_clicked_handler));
  m_button_stop.signal_clicked().connect([this] { stop_requests(); });
  m_button_stop.set_sensitive(false);

  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  click->signal_pressed().connect([this](int n_press, double, double) { toolbar_clicked_handler(n_press); });
  m_toolbar.add_controller(click);

  auto keys = Gtk::EventControllerKey::create();
  // Ahead of the editor's own keys, where Return breaks the line.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // Connected ahead of a default handler; the returned bool tells GTK whether the key is used up
  // or goes on to the editor.
  keys->signal_key_pressed().connect(sigc::mem_fun(*this, &ChatPane::key_press_event_handler), false);
  Glib::wrap(GTK_WIDGET(m_editor_input->editor))->add_controller(keys);
}

ChatPane::~ChatPane() {
  // The timer's callback holds a plain pointer to this pane, so it must not outlive it.
  if (m_drain_source) g_source_remove(m_drain_source);
  g_signal_handler_disconnect(m_vadjustment, m_adjustment_changed_id);
  g_signal_handler_disconnect(m_vadjustment, m_adjustment_value_id);
  // Released only after both handlers are disconnected, as this may be the last reference.
  g_object_unref(m_vadjustment);
  cancel_requests();
  // The closures of button_save_clicked_handler hold their own reference to this object and check
  // it before they touch the pane.
  m_cancellable->cancel();
  m_fill->cancel();
  g_signal_handler_disconnect(m_combo_provider, m_provider_handler);
  g_signal_handler_disconnect(combo_model, m_model_handler);
  // GTK does not detach a popover attached with set_parent by itself when its parent goes.
  m_popover_objects.unparent();
}

// Gives "" when nothing is selected or the item is no string object. Callers read that as no
// choice: ask_with refuses an empty model, for example.
std::string ChatPane::selected(AdwComboRow* combo) const {
  auto* item = adw_combo_row_get_selected_item(combo);
  return item && GTK_IS_STRING_OBJECT(item) ? gtk_string_object_get_string(GTK_STRING_OBJECT(item)) : "";
}

// With a null connection or setting it logs a critical and returns without running the callback.
// Otherwise the callback travels through fill_choosers and runs once the models are in. Each call
// connects to the settings' signal again, so one call per pane is enough.
void ChatPane::initialize_async(const Connection& connection, const std::shared_ptr<setting::UserSetting>& setting,
                                Callback<void> callback) {
  g_return_if_fail(connection != nullptr && setting != nullptr);
  m_connection = connection;
  m_setting = setting->get_assistant();
  // The message view gets no room until the user asks for it.
  m_paned.set_position(G_MAXINT);
  for (auto* view : {m_editor_input, m_editor_output}) {
    view->initialize(setting, connection->get_server(), false);
    view->set_overview_visible(false);
    view->set_show_line_numbers(false);
  }
  gtk_text_view_set_editable(GTK_TEXT_VIEW(m_editor_output->editor), false);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m_editor_output->editor), GTK_WRAP_WORD_CHAR);
  m_editor_message->set_visible(false);
  auto general = setting->get_general();
  m_toolbar.set_style(general && general->get_toolbar_minor_text() ? widgets::ToolbarStyle::BOTH
                                                                   : widgets::ToolbarStyle::ICON);

  // Providers set up in the preferences while the pane is open are offered at once.
  m_user_setting = setting;
  setting->signal_changed().connect(sigc::mem_fun(*this, &ChatPane::setting_changed_handler));
  follow_offer();
  fill_choosers("", "", std::move(callback));
}

// The subscription belongs to one assistant object and has to be renewed whenever m_setting is
// replaced. A changed offer refills the choosers around what is selected at that moment.
void ChatPane::follow_offer() {
  m_offer_changed = m_setting ? m_setting->signal_offer_changed().connect(
                                    [this] { fill_choosers(selected(m_combo_provider), selected(combo_model), {}); })
                              : sigc::connection();
}

void ChatPane::setting_changed_handler() {
  // Only a weak reference is held, so the pane does not keep the settings alive and must cope with
  // their being gone.
  auto setting = m_user_setting.lock();
  if (!setting) return;
  // Fetched and followed again before the refill, which reads its providers from m_setting.
  m_setting = setting->get_assistant();
  follow_offer();
  fill_choosers(selected(m_combo_provider), selected(combo_model), {});
}

// An earlier choice is matched by title, the default by name. With an empty title the first pass
// finds nothing and the second takes the default provider; if that is missing too, nothing is
// selected and the model list ends up empty.
void ChatPane::fill_choosers(const std::string& provider_title, const std::string& model, Callback<void> callback) {
  // Filling is no choice of the user; a newer fill ends an older one, which then unblocks nothing.
  if (!m_filling) {
    // GLib counts blocks, so a second block would outlast the single unblock at the end.
    // Overlapping fills therefore share one, guarded by m_filling.
    g_signal_handler_block(m_combo_provider, m_provider_handler);
    g_signal_handler_block(combo_model, m_model_handler);
    m_filling = true;
  }
  std::vector<Glib::ustring> titles;
  guint chosen = GTK_INVALID_LIST_POSITION;
  std::shared_ptr<setting::LanguageProvider> provider;
  const auto& providers = m_setting ? m_setting->get_providers() : setting::AssistantSetting::Providers{};
  // The one chosen before, else the default.
  for (int pass = 0; pass < 2 && !provider; ++pass)
    for (guint i = 0; i < providers.size(); ++i)
      if (pass == 0
              ? !provider_title.empty() && providers[i]->get_title() == provider_title
              : !providers[i]->get_name().empty() && providers[i]->get_name() == m_setting->get_default_provider()) {
        chosen = i;
        provider = providers[i];
        break;
      }
  for (const auto& each : providers) titles.push_back(each->get_title());
  // Titles go in with the same order and count as the providers, so `chosen` is valid as a row
  // position too.
  m_model_providers->splice(0, m_model_providers->get_n_items(), titles);
  adw_combo_row_set_selected(m_combo_provider, chosen);
  // The rest may run at once or after the service has answered. The wanted model is settled now
  // and copied, since the `model` reference may be gone by then.
  fill_models(provider, [this, wanted = model.empty() && m_setting ? m_setting->get_default_model() : model,
                         callback = std::move(callback)] {
    // Both names are tried in turn and the first hit stops the search. With the rows "b", "c", a
    // wanted "a" and the default "b", the first round finds nothing and the second gives position
    // 0.
    guint position = GTK_INVALID_LIST_POSITION;
    // The one chosen before, else (renamed since) the default.
    for (const auto& name : {wanted, m_setting ? m_setting->get_default_model() : std::string()})
      for (guint i = 0; i < m_model_models->get_n_items() && position == GTK_INVALID_LIST_POSITION; ++i)
        if (!name.empty() && m_model_models->get_string(i).raw() == name) position = i;
    adw_combo_row_set_selected(combo_model, position);
    // The handlers come back only after both selections are set; earlier, the selection would
    // count as the user's choice and provider_changed_handler would load the models again.
    m_filling = false;
    g_signal_handler_unblock(m_combo_provider, m_provider_handler);
    g_signal_handler_unblock(combo_model, m_model_handler);
    // Needed here because the blocked handlers did not refresh the summary.
    update_summary();
    complete_later(callback);
  });
}

void ChatPane::initialize_finish(const Result<void>& result) {
  if (result) result->get();
}

// Takes the models from the provider's own list or, failing that, from its service. `done` runs
// before this returns unless the service is asked, so callers must not rely on either order.
void ChatPane::fill_models(const std::shared_ptr<setting::LanguageProvider>& provider, std::function<void()> done) {
  // A newer fill makes an older one's answer stale.
  m_fill->cancel();
  // A cancelled Cancellable stays cancelled, so every fill gets its own.
  m_fill = Gio::Cancellable::create();
  // Emptied at once, so the previous provider's models are not on offer while the service is being
  // asked.
  m_model_models->splice(0, m_model_models->get_n_items(), std::vector<Glib::ustring>{});
  if (!provider) {
    done();
    return;
  }
  // Models set up by the user win, and no request is made.
  if (!provider->get_models().empty()) {
    std::vector<Glib::ustring> names;
    for (const auto& model : provider->get_models()) names.push_back(model->get_name());
    m_model_models->splice(0, 0, names);
    done();
    return;
  }
  // The key goes only where a request may go.
  if (!RequestStream::is_allowed_url(provider->get_api_url() + "/models")) {
    // Still called, with an empty list, because fill_choosers unblocks its handlers there.
    done();
    return;
  }
  RequestStream::models_async(
      *provider,
      [this, done = std::move(done)](const Result<std::vector<std::string>>& result) {
        std::vector<Glib::ustring> names;
        for (const auto& id : result->get()) names.push_back(id);
        m_model_models->splice(0, m_model_models->get_n_items(), names);
        done();
      },
      m_fill);
}

// The provider "Local" with the model "m1" reads "AI Model: [Local] m1" before translation; a
// missing choice leaves its place empty.
void ChatPane::update_summary() {
  gchar* text =
      g_strdup_printf(_("AI Model: [%s] %s"), selected(m_combo_provider).c_str(), selected(combo_model).c_str());
  m_label_summary.set_text(text);
  g_free(text);
}

// Runs for the user's choices only, as fill_choosers blocks it. An unknown title leaves the models
// as they are.
void ChatPane::provider_changed_handler() {
  if (!m_setting) return;
  auto provider = m_setting->get_provider_with_title(selected(m_combo_provider));
  if (!provider) return;
  fill_models(provider, [this] {
    // An earlier model has no meaning for another provider, so the first row is taken. The summary
    // is refreshed explicitly because an empty list, or a selection already at row 0, sends no
    // notification.
    if (m_model_models->get_n_items() > 0) adw_combo_row_set_selected(combo_model, 0);
    update_summary();
  });
}

void ChatPane::model_changed_handler() { update_summary(); }

void ChatPane::button_ask_clicked_handler() { ask_async(m_editor_input->get_text()); }

// Only the Control bit is tested, so Ctrl+Shift+Return sends as well. Returning true keeps the
// line break out of the editor.
bool ChatPane::key_press_event_handler(guint keyval, guint, Gdk::ModifierType state) {
  const bool control = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
  if (!control || (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter)) return false;
  ask_async(m_editor_input->get_text());
  return true;
}

// set_active emits "toggled" at once, and the handler would wipe the text just stored; the counter
// makes it stand back. An empty text removes the attachment and hides its button.
void ChatPane::update_introduction(const std::string& introduction) {
  m_introduction = introduction;
  // Showing the attachment is no switching by the user.
  m_updating_introduction++;
  m_attach_selection.set_active(!introduction.empty());
  m_updating_introduction--;
  m_attach_selection.set_visible(!introduction.empty());
  m_attach_selection.set_tooltip_text(introduction);
}

// The button is visible only while something is attached, so a click by the user means dropping
// it.
void ChatPane::attach_selection_toggled_handler() {
  if (m_updating_introduction > 0) return;
  update_introduction("");
}

void ChatPane::set_attach_label(const std::string& text) { m_label_attach_schema.set_text(text); }

// Switching on merely opens the picker; the objects are gathered when the popover closes.
// Switching off drops them, also when button_new_clicked_handler does it.
void ChatPane::attach_schema_toggled_handler() {
  if (!m_attach_schema.get_active()) {
    set_attach_label(_("Attach schema"));
    m_attach_objects.clear();
    return;
  }
  // The picker reads the server's databases only once the user wants to choose from them.
  if (!m_picker && m_connection) {
    // Built once and kept, so later openings show the same picker.
    m_picker = Gtk::make_managed<contracts::ObjectPicker>();
    m_picker->set_size_request(350, 400);
    m_picker->set_vexpand(true);
    helpers::get_widget<Gtk::Box>(m_builder, "picker_box").append(*m_picker);
    m_picker->initialize(m_connection, "");
  }
  graphene_rect_t bounds;
  if (gtk_widget_compute_bounds(GTK_WIDGET(m_attach_schema.gobj()), GTK_WIDGET(gobj()), &bounds)) {
    // The bounds are relative to the pane, the popover's parent. The popover wants whole pixels,
    // so fractions are cut: 12.7 becomes 12.
    GdkRectangle rect{static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
                      static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height)};
    m_popover_objects.set_pointing_to(Gdk::Rectangle(&rect));
  }
  m_popover_objects.popup();
}

// Rebuilds the list from nothing on every closing, so objects no longer selected drop out. Items
// without a meta object are passed over.
void ChatPane::popover_objects_closed_handler() {
  m_attach_objects.clear();
  std::string names;
  if (m_picker) {
    for (const auto& item : m_picker->selected_objects(false))
      if (auto object = contracts::MetaItem::object_of(item)) {
        m_attach_objects.push_back(object);
        names += object->fullname() + ",";
      }
  }
  // Cuts the last comma: "a.t,b.u," becomes "a.t,b.u". The check matters because pop_back on an
  // empty string is undefined.
  if (!names.empty()) names.pop_back();
  set_attach_label(names);
  m_label_attach_schema.set_visible(true);
}

void ChatPane::button_new_clicked_handler() {
  // Text read but not yet shown belongs to the transcript being cleared.
  flush_run();
  session();
  m_stack.set_visible_child("welcome");
  m_editor_output->set_text("");
  m_editor_message->clear();
  m_attach_schema.set_active(false);
  // The toggle handler resets label and objects only when the button really changes, so both are
  // reset here for a button that was already off.
  set_attach_label(_("Attach schema"));
  m_attach_objects.clear();
}

// The dialog and the save both answer later, when the pane may be gone. Each closure therefore
// carries its own reference to m_cancellable and looks at it before using `this`.
void ChatPane::button_save_clicked_handler() {
  auto report = [this, closing = m_cancellable](const std::string& message) {
    LoggingService::error(nullptr, "Failed to save the file: %s", message.c_str());
    // The log entry is written in either case; the message box needs a living pane as its parent.
    if (closing->is_cancelled()) return;
    gchar* text = g_strdup_printf(_("Failed to save the file: %s"), message.c_str());
    dialogs::MessageBox::error(*this, text, "");
    g_free(text);
  };
  helpers::FilePicker::Request request(helpers::FilePicker::Mode::SAVE, _("Save file"), _("Save"),
                                       {helpers::FilePicker::Filter(_("Normal text file"), {"*.txt"}),
                                        helpers::FilePicker::Filter(_("All files"), {"*.*"})},
                                       helpers::FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS));
  helpers::FilePicker::open(
      this, request, [this, closing = m_cancellable, report](const helpers::FilePicker::Answer& answer) {
        if (closing->is_cancelled()) return;
        if (answer.outcome != helpers::FilePicker::Outcome::CHOSEN) {
          report(answer.message);
          return;
        }
        auto file = answer.file;
        m_editor_output->save_async(file->get_path(),
                                    [this, closing, file, report](const std::shared_ptr<AsyncResult<void>>& result) {
                                      if (closing->is_cancelled()) return;
                                      try {
                                        // Comes before add_recent, so a save that throws does not
                                        // put the file among the recent ones.
                                        m_editor_output->save_finish(result);
                                        helpers::FilePicker::add_recent(file);
                                      } catch (const Glib::Error& error) {
                                        report(error.what());
                                      }
                                    });
      });
}

// The gesture reports 1, then 2, for a double click. Only the 2 counts, so a third press does not
// switch the view back.
void ChatPane::toolbar_clicked_handler(int n_press) {
  if (n_press != 2) return;
  m_editor_message->set_visible(!m_editor_message->get_visible());
  const int max = m_paned.property_max_position().get_value();
  // With a maximum of 600 the divider goes to 480 and leaves 120 pixels to the message view;
  // hiding that view puts it back at 600.
  m_paned.set_position(m_editor_message->get_visible() ? max - 120 : max);
}

// ---- Asking ----

void ChatPane::ask_async(const std::string& prompt, Callback<void> callback) {
  // render writes the sender line above the next piece and then clears this.
  m_need_header = true;
  if (m_stack.get_visible_child_name() == "welcome") m_stack.set_visible_child("output");
  // The schema text has to be built first. The question enters the transcript, and the input is
  // emptied, only once that is done, as ask_with does both. With nothing picked the question goes
  // out at once.
  if (m_attach_schema.get_active() && !m_attach_objects.empty()) {
    build_attach_schema_async(m_attach_objects,
                              [this, prompt, callback = std::move(callback)](const Result<std::string>& result) {
                                ask_with(prompt, result->get(), callback);
                              });
    return;
  }
  ask_with(prompt, "", std::move(callback));
}

void ChatPane::ask_finish(const Result<void>& result) {
  if (result) result->get();
}

void ChatPane::ask_with(const std::string& prompt, const std::string& dbschema, Callback<void> callback) {
  const std::string model = selected(combo_model);
  const std::string title = selected(m_combo_provider);
  const std::string now = Glib::DateTime::create_now_local().format("%H:%M:%S");
  // insert bypasses m_run, so text still waiting from a running answer must be written before the
  // question.
  flush_run();
  insert(printf_text(_("Me @ %s\n"), now), m_tag_sender);
  // The schema comes before the introduction, each closed by exactly the line break it lacks. The
  // cast gives both pointers the same type, without which the braced list would not compile.
  for (const std::string* text : {&dbschema, static_cast<const std::string*>(&m_introduction)})
    if (!text->empty()) insert(text->back() == '\n' ? *text : *text + "\n", m_tag_input);
  insert(prompt + "\n", m_tag_input);
  // Asking brings the view back to the end even when the user had scrolled away.
  m_following = true;
  follow_end();
  m_editor_input->set_text("");

  auto provider = m_setting ? m_setting->get_provider_with_title(title) : nullptr;
  // Checked after the question is written, so the error stands below it in the transcript. No
  // request is started, but the callback still runs.
  if (!provider || model.empty()) {
    insert(std::string(_("Choose an AI provider and a model first.")) + "\n", m_tag_error);
    follow_end();
    complete_later(callback);
    return;
  }
  // The chooser holds titles while the request is made by name, hence the lookup above.
  chat_async(provider->get_name(), model, prompt, dbschema, m_introduction, true,
             [this, callback = std::move(callback)](const Result<void>& result) {
               try {
                 chat_finish(result);
                 // Dropped only after success; a failed question leaves the introduction attached
                 // for the next try.
                 update_introduction("");
               } catch (const Glib::Error& error) {
                 // Text already rendered belongs above the error line.
                 flush_run();
                 insert(std::string(error.what()) + "\n", m_tag_error);
               }
               // The last pieces may have come just before the end.
               drain();
               follow_end();
               update_running();
               if (callback) callback(result);
             });
  update_running();
}

// Asks has_requests() each time instead of tracking a flag, so the end of one request leaves the
// button usable while another still runs.
void ChatPane::update_running() { m_button_stop.set_sensitive(has_requests()); }

// Touches no widget: it parses outside the lock, queues the piece and leaves the rest to the main
// loop.
void ChatPane::response_handler(const std::string& response_chunk) {
  AnswerObject piece = AnswerObject::read(response_chunk);
  bool wake = false;
  {
    std::lock_guard guard(m_queue_mutex);
    m_chunk_queue.push_back(std::move(piece));
    // Three chunks before the main loop gets round to them cost one wake: the first finds the flag
    // clear and posts, the others only queue. take_pieces clears the flag under the same lock that
    // empties the queue, so no chunk is left without a wake.
    wake = !m_wake_pending;
    m_wake_pending = true;
  }
  if (!wake) return;
  // The pane may be gone when this runs, so the closure checks its own reference to the
  // cancellable first.
  vossa::foundation::invoke_on_main_loop(
      [this, closing = get_closing()] {
        if (closing->is_cancelled()) return;
        take_pieces();
        schedule_drain();
      },
      G_PRIORITY_DEFAULT);
}

void ChatPane::schedule_drain() {
  // One timer is enough, since drain writes everything that has gathered by then.
  if (m_drain_source) return;
  // However many events came meanwhile, a stream costs one buffer change and one layout of the
  // growing paragraph per drawing.
  const gint64 wait = m_last_drain + DRAW_INTERVAL_MICROSECONDS - g_get_monotonic_time();
  if (wait <= 0) {
    drain();
    return;
  }
  // Rounded up to whole milliseconds, so the timer does not fire early: 1500 microseconds give
  // 2499 / 1000 = 2.
  m_drain_source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>((wait + 999) / 1000),
                                      helpers::SignalGuard::callback([](gpointer data) -> gboolean {
                                        auto* self = static_cast<ChatPane*>(data);
                                        // Returning G_SOURCE_REMOVE ends the source. A stale id
                                        // would stop schedule_drain from setting another timer and
                                        // make the destructor remove a source that no longer
                                        // exists.
                                        self->m_drain_source = 0;
                                        self->drain();
                                        return G_SOURCE_REMOVE;
                                      }),
                                      this, nullptr);
}

void ChatPane::take_pieces() {
  // Read into the pending text as they come, while the stream still runs: only the buffer change
  // waits for the next drawing, so the end of a fast stream leaves little to do.
  std::deque<AnswerObject> chunks;
  {
    std::lock_guard guard(m_queue_mutex);
    chunks.swap(m_chunk_queue);
    m_wake_pending = false;
  }
  // Rendered in order of arrival and outside the lock, so response_handler can go on queueing
  // meanwhile.
  for (const auto& chunk : chunks) render(chunk);
}

// Takes the queue once more, so pieces that arrived since the last wake are written in the same
// buffer change.
void ChatPane::drain() {
  m_last_drain = g_get_monotonic_time();
  take_pieces();
  if (m_run.empty()) return;
  flush_run();
  follow_end();
}

// The pieces "Hel" and "lo" with the output tag gather as "Hello"; a following piece with the
// thinking tag first writes that out and then starts its own run.
void ChatPane::append_run(const std::string& text, GtkTextTag* tag) {
  // One buffer insertion per stretch of one tag: a batch of thousands of small pieces would
  // otherwise cost thousands of buffer changes and their signals.
  if (!m_run.empty() && tag != m_run_tag) flush_run();
  m_run_tag = tag;
  m_run += text;
}

// Does nothing without pending text, so callers about to write to the buffer can call it
// unconditionally.
void ChatPane::flush_run() {
  if (m_run.empty()) return;
  insert(m_run, m_run_tag);
  m_run.clear();
}

// The length is passed in bytes, and GTK requires valid UTF-8. A null tag ends the tag list at
// once, which inserts plain text.
void ChatPane::insert(const std::string& text, GtkTextTag* tag) {
  auto* buffer = GTK_TEXT_BUFFER(m_editor_output->buffer);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_insert_with_tags(buffer, &end, text.data(), static_cast<int>(text.size()), tag, nullptr);
}

void ChatPane::follow_end() {
  // Set at once rather than scrolled to: the view's own scrolling animates, and a stream that
  // keeps growing would keep that animation, and a full redraw each frame, running.
  if (!m_following) return;
  // The largest value the adjustment can take: content of 1000 in a view of 300 ends at 700.
  const double end = gtk_adjustment_get_upper(m_vadjustment) - gtk_adjustment_get_page_size(m_vadjustment);
  if (gtk_adjustment_get_value(m_vadjustment) >= end) return;
  // Setting the value emits "value-changed" at once; the flag tells adjustment_value_changed that
  // this was not the user.
  m_moving = true;
  gtk_adjustment_set_value(m_vadjustment, end);
  m_moving = false;
}

void ChatPane::adjustment_value_changed() {
  if (m_moving) return;
  // The user scrolled: the view follows the answer again once they are back at its end.
  const double end = gtk_adjustment_get_upper(m_vadjustment) - gtk_adjustment_get_page_size(m_vadjustment);
  // One pixel of slack absorbs fractions: with the end at 700, 699.2 still follows and 650 stops
  // following.
  m_following = gtk_adjustment_get_value(m_vadjustment) >= end - 1;
}

// Feeds one piece to two places: the conversation, as messages, and the transcript, as pending
// text that drain writes later. Unreadable pieces and those without choices are logged and leave
// both alone.
void ChatPane::render(const AnswerObject& piece) {
  ++m_rendered;
  if (m_editor_message->get_visible()) m_editor_message->append_text(LogLevel::PLAIN, piece.raw);
  if (!piece.failure.empty()) {
    LoggingService::warning(nullptr, "Invalid JSON response received: %s =>\n%s\n----------------",
                            piece.failure.c_str(), piece.raw.c_str());
    return;
  }
  if (!piece.has_choices) {
    g_critical("%s: the answer holds no choices", G_STRFUNC);
    return;
  }
  const std::string& id = piece.id;
  for (const auto& choice : piece.choices) {
    const std::string& role = choice.role;
    const std::string& content = choice.content;
    // Pieces of one answer share an id, and m_pending holds the answers still growing. "Hel"
    // creates a message, "lo" extends it, and the piece that does not go on adds its text and
    // takes the message off the list.
    auto pending = std::find_if(m_pending.begin(), m_pending.end(), [&id](const auto& m) { return m->get_id() == id; });
    const std::string& finish = choice.finish;
    if (choice.goes_on) {
      if (pending != m_pending.end()) {
        (*pending)->append(content);
      } else {
        auto message = TalkAction::create(role, content, id);
        // Both lists point to the same message, so appending through m_pending also lengthens it
        // in the conversation.
        m_pending.push_back(message);
        m_conversation.push_back(message);
      }
    } else {
      if (pending != m_pending.end()) {
        (*pending)->append(content);
        m_pending.erase(pending);
      } else {
        // An answer that arrives whole in one piece never needs to be pending.
        m_conversation.push_back(TalkAction::create(role, content, id));
      }
    }
    if (m_need_header) {
      GDateTime* time = g_date_time_new_from_unix_utc(piece.created);
      // GLib gives null for a time it cannot represent; the header then has an empty stamp.
      gchar* stamp = time ? g_date_time_format(time, "%H:%M:%S") : g_strdup("");
      const std::string header =
          piece.has_model ? printf_text("%s @ %s %s", role, piece.model, stamp) : printf_text("%s @ %s", role, stamp);
      g_free(stamp);
      if (time) g_date_time_unref(time);
      append_run(header + "\n", m_tag_assistant);
      // A piece that already carries a finish reason leaves the flag set, so whatever follows gets
      // a header of its own.
      if (finish.empty()) m_need_header = false;
    }
    if (!content.empty()) append_run(content, role == "system" ? m_tag_system : m_tag_output);
    if (!choice.reasoning.empty()) append_run(choice.reasoning, m_tag_thinking);
    if (finish == "stop") {
      m_need_header = true;
      // The null tag differs from that of the answer, so append_run writes the answer out before
      // it holds the line break.
      append_run("\n", nullptr);
    }
  }
}

}  // namespace orvandel::interface::assistant
