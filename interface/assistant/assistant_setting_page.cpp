/*
 * Lets the user edit AI providers and their models, choose the default ones and add presets from a
 * downloaded catalogue. bind() must come first, as it sets the record and widgets the rest works
 * on. The first showing then starts a chain: refresh the cached catalogue if it is due, read it,
 * build one group per provider in turn, and select the stored defaults. Row edits write straight
 * into the shared setting record and then call changed(), which tells the dialog and, if asked,
 * refills the choosers. Asynchronous steps hold the page's cancellable, which the destructor
 * cancels.
 */
#include "interface/assistant/assistant_setting_page.hpp"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <adwaita.h>
#include <giomm/menu.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>
#include <json-glib/json-glib.h>

#include "interface/assistant/request_stream.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/exceptions/user_error.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/http_helper.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/assistant_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/language_model.hpp"
#include "interface/setting/language_provider.hpp"
#include "interface/setting/user_setting.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/json_guard.hpp"

namespace orvandel::interface::assistant {

namespace {

using setting::AssistantSetting;
using setting::LanguageModel;
using setting::LanguageProvider;
using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

constexpr const char* OLLAMA_SEARCH = "https://ollama.com/search";

// Runs `handler` at each emission of `signal`, whatever its arguments, for the life of `object`.
void on(gpointer object, const char* signal, std::function<void()> handler) {
  // The function is moved to the heap and belongs to the connection, whose destroy notify deletes
  // it. The swapped flag passes that pointer as the first argument, so one handler of a single
  // parameter serves signals of differing signatures, such as "clicked" and "notify::selected".
  helpers::SignalGuard::connect(
      object, signal, [](gpointer data) { (*static_cast<std::function<void()>*>(data))(); },
      new std::function<void()>(std::move(handler)),
      [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, G_CONNECT_SWAPPED);
}

GtkWidget* icon(const char* name) { return gtk_image_new_from_icon_name(name); }

GtkWidget* flat_button(const char* icon_name, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon_name);
  gtk_widget_add_css_class(button, "flat");
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  gtk_widget_set_tooltip_text(button, tooltip);
  return button;
}

// An entry row showing `value` that hands every edit to `edited`.
GtkWidget* entry_row(const char* title, const char* icon_name, const std::string& value, bool password,
                     std::function<void(const std::string&)> edited) {
  GtkWidget* row = password ? adw_password_entry_row_new() : adw_entry_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  adw_entry_row_add_prefix(ADW_ENTRY_ROW(row), icon(icon_name));
  // The text is set before "changed" is connected, so showing the stored value does not count as
  // an edit. After that `edited` runs at each change of the text, so typing a five-letter name
  // calls it five times with partial names.
  gtk_editable_set_text(GTK_EDITABLE(row), value.c_str());
  on(row, "changed", [row, edited = std::move(edited)] { edited(gtk_editable_get_text(GTK_EDITABLE(row))); });
  return row;
}

// An action row with a spin button over [lower, upper] showing `value` (clamped to the range).
GtkWidget* spin_row(const char* title, const char* icon_name, double lower, double upper, double step, double value,
                    std::function<void(double)> edited) {
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  adw_action_row_add_prefix(ADW_ACTION_ROW(row), icon(icon_name));
  GtkWidget* spin = gtk_spin_button_new_with_range(lower, upper, step);
  // Set before "value-changed" is connected, so clamping is not written back. With a range from
  // 1024 up, a stored 500 is shown as 1024, but the record keeps 500 until the user moves the spin
  // button.
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
  gtk_widget_set_valign(spin, GTK_ALIGN_CENTER);
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), spin);
  on(spin, "value-changed",
     [spin, edited = std::move(edited)] { edited(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin))); });
  return row;
}

// Gives an empty string when nothing is selected or the item is not a string object, so callers
// need no check for null.
std::string selected_text(AdwComboRow* combo) {
  auto* item = adw_combo_row_get_selected_item(combo);
  return item && GTK_IS_STRING_OBJECT(item) ? gtk_string_object_get_string(GTK_STRING_OBJECT(item)) : "";
}

// Loads and converts a catalogue, or throws Glib::Error. A file that is valid JSON but has no
// object at its root, such as [], ends in the same exception type as a parse or read failure, so
// callers need only one kind of catch.
std::shared_ptr<AssistantSetting> read_catalogue_file(const std::string& path) {
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  std::shared_ptr<AssistantSetting> catalogue;
  if (!vossa::helpers::JsonGuard::load_file(parser, path, &error)) {
    g_object_unref(parser);
    throw Glib::Error(error);
  }
  JsonNode* root = json_parser_get_root(parser);
  // The root node belongs to the parser, so the conversion has to happen before the parser is
  // released.
  if (root && JSON_NODE_HOLDS_OBJECT(root)) catalogue = AssistantSetting::read_json(json_node_get_object(root));
  g_object_unref(parser);
  if (!catalogue)
    throw Glib::Error(exceptions::user_error_quark(), static_cast<int>(exceptions::UserError::JSON),
                      _("Load model file failure"));
  return catalogue;
}

// Parses the whole file and drops the result. It is the test a download must pass before it may
// replace the catalogue in use, so an error page saved under that name never takes its place.
bool is_catalogue(const std::string& path) {
  try {
    read_catalogue_file(path);
    return true;
  } catch (const Glib::Error&) {
    return false;
  }
}

}  // namespace

AssistantSettingPage::AssistantSettingPage() : PreferencesSection("/app/ai/gtk/Assistant/setting.ui") {}

// Ties the page to the record in `settings`, creating and storing an empty one if there is none,
// so m_setting is not null for the methods that follow. The widgets come from the UI description
// by their ids, so a renamed id there must be changed here too.
void AssistantSettingPage::bind(setting::UserSetting& settings) {
  m_setting = settings.get_assistant();
  if (!m_setting) {
    m_setting = AssistantSetting::create();
    settings.set_assistant(m_setting);
  }
  m_combo_provider = ADW_COMBO_ROW(object("combo_provider"));
  m_combo_model = ADW_COMBO_ROW(object("combo_model"));
  // The `true` makes the wrapper take a reference of its own, as the lookup only lends the object.
  m_model_provider = Glib::wrap(GTK_STRING_LIST(object("model_provider")), true);
  m_model_model = Glib::wrap(GTK_STRING_LIST(object("model_model")), true);
  m_button_provider = ADW_SPLIT_BUTTON(object("button_provider"));
  keep("combo_provider", GTK_WIDGET(m_combo_provider));
  keep("combo_model", GTK_WIDGET(m_combo_model));
  // The ids of the two chooser handlers are kept because filling the choosers from code has to
  // block them, and the destructor has to disconnect them.
  m_provider_handler = helpers::SignalGuard::connect_swapped(
      m_combo_provider, "notify::selected", [](AssistantSettingPage* self) { self->combo_provider_changed_handler(); },
      this);
  m_model_handler = helpers::SignalGuard::connect_swapped(
      m_combo_model, "notify::selected", [](AssistantSettingPage* self) { self->combo_model_changed_handler(); }, this);
  helpers::SignalGuard::connect_swapped(
      m_button_provider, "clicked", [](AssistantSettingPage* self) { self->button_customize_clicked_handler(); }, this);
  // Both actions are declared with the type "s", so their parameter is a string variant and the
  // cast holds. Changing one of those declarations means changing this helper as well.
  auto text = [](const Glib::VariantBase& parameter) {
    return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get().raw();
  };
  m_actions->add_action_with_parameter("provider", Glib::VariantType("s"),
                                       [this, text](const Glib::VariantBase& p) { ai_provider_handler(text(p)); });
  m_actions->add_action_with_parameter("model", Glib::VariantType("s"),
                                       [this, text](const Glib::VariantBase& p) { ai_model_handler(text(p)); });
  // Menu items find their actions through this prefix: fill() uses "AISetting.provider" and
  // set_model_menu() uses "AISetting.model". The name must stay the same in all three places.
  gtk_widget_insert_action_group(page_widget(), "AISetting", G_ACTION_GROUP(m_actions->gobj()));
}

// Cancelling comes first, so that callbacks testing the cancellable stop before they use the page.
// The two chooser handlers and the waiting model lookups hold a plain pointer to the page and are
// cut off here. An id of zero means bind() never connected that handler.
AssistantSettingPage::~AssistantSettingPage() {
  get_cancellable()->cancel();
  if (m_provider_handler) g_signal_handler_disconnect(m_combo_provider, m_provider_handler);
  if (m_model_handler) g_signal_handler_disconnect(m_combo_model, m_model_handler);
  for (auto& [button, request] : m_model_requests) request.disconnect();
}

GtkWidget* AssistantSettingPage::page_widget() const { return GTK_WIDGET(get_page()); }

void AssistantSettingPage::on_first_shown() {
  // The catalogue may be fetched and services asked for their models: only once the page is seen.
  initialize_async([this, closing = get_cancellable()](const Result<void>& result) {
    // The lambda owns a reference to the cancellable, so this test works even when the page is
    // already gone. It must stay ahead of anything that uses `this`.
    if (closing->is_cancelled()) return;
    try {
      initialize_finish(result);
    } catch (const std::exception& error) {
      LoggingService::warning(nullptr, "Failed to load AI models: %s", error.what());
      // The catalogue only offers presets: its failure is news once a session, and none to a user
      // whose services all run on this computer.
      if (only_local_providers() || !s_failure_told.insert(m_catalogue_path).second) return;
      GtkWidget* window = GTK_WIDGET(host().get_window().gobj());
      if (ADW_IS_PREFERENCES_WINDOW(window))
        adw_preferences_window_add_toast(ADW_PREFERENCES_WINDOW(window), adw_toast_new(_("Failed to load AI models")));
    }
  });
}

// Catalogue paths whose failure has already been shown. It is static, so a page opened later in
// the same process stays quiet too; inserting a known path reports false, which ends the handler
// before the toast.
std::set<std::string> AssistantSettingPage::s_failure_told;

// all_of is true for an empty list, so the separate test for emptiness matters: a user with no
// providers yet is not taken for one with local services only, and is told about the missing
// presets.
bool AssistantSettingPage::only_local_providers() const {
  const auto& providers = m_setting->get_providers();
  return !providers.empty() && std::all_of(providers.begin(), providers.end(), [](const auto& provider) {
    return RequestStream::is_local_url(provider->get_api_url());
  });
}

// Gives the catalogue's address and cache file, and has effect only before the page is first
// shown. An empty address is replaced by one built from the update address; an empty path means
// that nothing is downloaded.
void AssistantSettingPage::set_catalogue_source(const std::string& url, const std::string& path) {
  m_catalogue_url = url;
  m_catalogue_path = path;
}

// Callers pass true for `offer` after changing a name, a title, or the list of providers or
// models, because the choosers show those. The handlers of the choosers themselves do not ask for
// it, as refilling a chooser from its own selection signal would disturb the choice being made.
void AssistantSettingPage::changed(bool offer) {
  // The record is edited in place; the dialog only learns that the settings changed.
  host().row_changed("ASSISTANT", false);
  if (!offer) return;
  // What is set up is offered at once, here and wherever else a provider is chosen.
  offer_choices();
  m_setting->signal_offer_changed().emit();
}

// Refills both choosers from the record without asking a service. The handlers are blocked
// meanwhile, since replacing the items moves the selection and would be stored as a choice of the
// user. GObject counts blocks, so this may run while fill() holds its own block: the handlers stay
// silent until fill() lifts that too.
void AssistantSettingPage::offer_choices() {
  g_signal_handler_block(m_combo_provider, m_provider_handler);
  g_signal_handler_block(m_combo_model, m_model_handler);
  // Position 0 is a blank entry for no provider, so `chosen` being 0 also means not found yet, and
  // the first match wins. With providers a and b and b as the default, the list holds the blank
  // and a when b is reached, which makes `chosen` 2.
  std::vector<std::string> titles{""};
  guint chosen = 0;
  for (const auto& provider : m_setting->get_providers()) {
    if (!chosen && !provider->get_name().empty() && provider->get_name() == m_setting->get_default_provider())
      chosen = static_cast<guint>(titles.size());
    titles.push_back(provider->get_title());
  }
  set_choices(m_model_provider, titles);
  adw_combo_row_set_selected(m_combo_provider, chosen);
  // A provider's own models are offered as they stand; those its service lists stay as they came.
  auto provider =
      m_setting->get_default_provider().empty() ? nullptr : m_setting->get_provider(m_setting->get_default_provider());
  if (provider && !provider->get_models().empty()) {
    std::vector<std::string> names;
    // The model list has no blank entry in front, so 0 is a real position here and the invalid
    // position stands for no match. The chooser then shows no selection, and the stored default
    // model is left alone.
    guint position = GTK_INVALID_LIST_POSITION;
    for (const auto& model : provider->get_models()) {
      if (position == GTK_INVALID_LIST_POSITION && !model->get_name().empty() &&
          model->get_name() == m_setting->get_default_model())
        position = static_cast<guint>(names.size());
      names.push_back(model->get_name());
    }
    set_choices(m_model_model, names);
    adw_combo_row_set_selected(m_combo_model, position);
  }
  g_signal_handler_unblock(m_combo_provider, m_provider_handler);
  g_signal_handler_unblock(m_combo_model, m_model_handler);
}

AdwPreferencesGroup* AssistantSettingPage::get_provider_group(const std::string& name) const {
  auto found = m_provider_groups.find(name);
  return found == m_provider_groups.end() ? nullptr : found->second;
}

// Rows are filed by group and then by field, with keys such as "api-url", "append" or "model:"
// followed by a model's name. An unknown group or field gives null, and the lookup adds no entry.
GtkWidget* AssistantSettingPage::get_row(AdwPreferencesGroup* group, const std::string& field) const {
  auto rows = m_rows.find(group);
  if (rows == m_rows.end()) return nullptr;
  auto row = rows->second.find(field);
  return row == rows->second.end() ? nullptr : row->second;
}

// Swaps the contents in one splice and keeps the list object, because the chooser is bound to that
// object. The selection may move as a result, so a caller that does not want this taken as a
// choice blocks the handlers first.
void AssistantSettingPage::set_choices(Glib::RefPtr<Gtk::StringList>& list, const std::vector<std::string>& items) {
  std::vector<Glib::ustring> texts(items.begin(), items.end());
  list->splice(0, list->get_n_items(), texts);
}

// ---- Initialisation ----

void AssistantSettingPage::initialize_async(Callback<void> callback) {
  if (m_catalogue_url.empty()) {
    std::string base;
    try {
      if (auto settings = helpers::ServiceHelper::setting()) base = settings->get_general()->get_update_url();
    } catch (const std::exception&) {
    }
    m_catalogue_url = Glib::ustring::compose("%1/%2", base, "models.json");
  }
  // Without a profile there is no cache to keep a catalogue in.
  if (m_catalogue_path.empty()) {
    read_catalogue(std::move(callback));
    return;
  }

  // A missing file is always due. An existing one is due once its modification time plus
  // CATALOGUE_DAYS is no later than now, so a file of exactly that age is fetched again.
  bool due = true;
  if (Glib::file_test(m_catalogue_path, Glib::FileTest::EXISTS)) {
    try {
      auto info = Gio::File::create_for_path(m_catalogue_path)->query_info(G_FILE_ATTRIBUTE_TIME_MODIFIED);
      const auto modified = info->get_modification_date_time();
      due = modified.add_days(CATALOGUE_DAYS).compare(Glib::DateTime::create_now_utc()) <= 0;
    } catch (const Glib::Error&) {
      // A file that exists but cannot be queried ends the attempt without a download; the user's
      // own providers are still shown.
      without_catalogue(std::current_exception(), std::move(callback));
      return;
    }
  }
  if (!due) {
    read_catalogue(std::move(callback));
    return;
  }
  LoggingService::info(nullptr, "Download file: %s => %s", m_catalogue_url.c_str(), m_catalogue_path.c_str());
  // The answer goes to a name of its own and takes the catalogue's place only when it reads as one.
  const std::string folder = Glib::path_get_dirname(m_catalogue_path);
  g_mkdir_with_parents(folder.c_str(), 0700);
  // The temporary file sits in the same folder, so the later rename stays on one file system and
  // replaces the catalogue in one step. For models.json the pattern is .models.json-XXXXXX, and
  // g_mkstemp_full writes the real ending into this string, which is why it must be modifiable.
  std::string download = Glib::build_filename(folder, "." + Glib::path_get_basename(m_catalogue_path) + "-XXXXXX");
  const int fd = g_mkstemp_full(download.data(), O_WRONLY | O_CLOEXEC, 0644);
  // If no temporary file can be made, an old catalogue is better than none, so the one on disk is
  // read although it is due.
  if (fd < 0) {
    read_catalogue(std::move(callback));
    return;
  }
  // Only the reserved name is needed from here on, as the download is given a path and not a
  // descriptor.
  close(fd);
  helpers::HttpHelper::download_file_async(
      download, m_catalogue_url, "",
      [this, closing = get_cancellable(), download, callback = std::move(callback)](const Result<bool>& result) {
        bool ok = false;
        try {
          ok = helpers::HttpHelper::download_finish(result);
        } catch (const std::exception&) {
        }
        // The order counts: the rename runs only after the download succeeded and its content read
        // as a catalogue. If one of the three steps fails, the temporary file is deleted and the
        // earlier catalogue stays untouched.
        if (ok && is_catalogue(download) && g_rename(download.c_str(), m_catalogue_path.c_str()) == 0) {
        } else {
          g_unlink(download.c_str());
        }
        // Reading follows a failed download as well, so an earlier catalogue still serves. Without
        // one, read_catalogue() reports the missing file.
        if (!closing->is_cancelled()) read_catalogue(callback);
      });
}

// A null result counts as success. A stored failure comes out of get() as an exception, which
// on_first_shown() catches.
void AssistantSettingPage::initialize_finish(const Result<void>& result) {
  if (result) result->get();
}

void AssistantSettingPage::without_catalogue(std::exception_ptr error, Callback<void> callback) {
  // The catalogue only offers presets: without it the user's own providers are shown all the same,
  // so that a local service can be set up with no network; the failure is said once they are.
  m_catalogue = AssistantSetting::create();
  // fill() reports its own success, which is dropped here in favour of the original error. The
  // caller therefore hears of the failure only after the providers are on the page.
  fill([closing = get_cancellable(), callback, error](const Result<void>&) {
    if (!closing->is_cancelled() && callback) callback(std::make_shared<AsyncResult<void>>(error));
  });
}

void AssistantSettingPage::read_catalogue(Callback<void> callback) {
  auto fail = [this, callback](std::exception_ptr error) { without_catalogue(error, callback); };
  if (m_catalogue_path.empty() || !Glib::file_test(m_catalogue_path, Glib::FileTest::EXISTS)) {
    fail(std::make_exception_ptr(
        Glib::FileError(Glib::FileError::NO_SUCH_ENTITY, _("Failed to get model file from server."))));
    return;
  }
  try {
    // A failed read throws before the assignment, and the failure path then puts an empty
    // catalogue in place, so m_catalogue is not null once the page is filled.
    m_catalogue = read_catalogue_file(m_catalogue_path);
  } catch (const Glib::Error&) {
    fail(std::current_exception());
    return;
  }
  fill(std::move(callback));
}

// Offers the catalogue's presets in the menu and then shows the user's own providers. The handlers
// blocked here are released only in `finish`, after the last asynchronous step, because selections
// are set along the way. A path added between the two must also reach `finish`, or the choosers
// would no longer react.
void AssistantSettingPage::fill(Callback<void> callback) {
  auto menu = Gio::Menu::create();
  for (const auto& provider : m_catalogue->get_providers()) {
    auto item = Gio::MenuItem::create(provider->get_title(), "");
    item->set_action_and_target("AISetting.provider", Glib::Variant<Glib::ustring>::create(provider->get_name()));
    menu->append_item(item);
  }
  adw_split_button_set_menu_model(m_button_provider, G_MENU_MODEL(menu->gobj()));

  // Filling the choosers is no choice of the user.
  g_signal_handler_block(m_combo_provider, m_provider_handler);
  g_signal_handler_block(m_combo_model, m_model_handler);
  std::vector<std::string> titles{""};
  for (const auto& provider : m_setting->get_providers()) titles.push_back(provider->get_title());
  set_choices(m_model_provider, titles);
  build_providers(0, [this, closing = get_cancellable(), callback = std::move(callback)] {
    if (closing->is_cancelled()) return;
    auto provider = m_setting->get_provider(m_setting->get_default_provider());
    auto finish = [this, closing, callback](std::vector<std::string> names) {
      if (closing->is_cancelled()) return;
      // A blank entry stands in for an empty list. With no default model stored, the blank matches
      // the empty name and position 0 is selected; with a default that is not listed, nothing
      // matches and the chooser shows no selection.
      if (names.empty()) names.push_back("");
      set_choices(m_model_model, names);
      guint position = GTK_INVALID_LIST_POSITION;
      for (guint i = 0; i < names.size(); ++i)
        if (names[i] == m_setting->get_default_model()) {
          position = i;
          break;
        }
      adw_combo_row_set_selected(m_combo_model, position);
      g_signal_handler_unblock(m_combo_provider, m_provider_handler);
      g_signal_handler_unblock(m_combo_model, m_model_handler);
      if (callback) callback(std::make_shared<AsyncResult<void>>());
    };
    if (provider) model_names(provider, finish);
    else finish({});
  });
}

// Builds one provider and goes on to the next from its callback, since a provider may have to wait
// for its service's model list. This keeps the groups in the order of the record. `done` runs once
// the index reaches the size, which for an empty list is at once.
void AssistantSettingPage::build_providers(std::size_t index, std::function<void()> done) {
  const auto& providers = m_setting->get_providers();
  if (index >= providers.size()) {
    done();
    return;
  }
  // A copy of the shared pointer keeps the provider alive while its group is being built, even if
  // it leaves the list in the meantime.
  auto provider = providers[index];
  if (provider->get_name() == m_setting->get_default_provider())
    adw_combo_row_set_selected(m_combo_provider, static_cast<guint>(index + 1));
  build_provider_widget(provider, [this, closing = get_cancellable(), index, done = std::move(done)] {
    if (!closing->is_cancelled()) build_providers(index + 1, done);
  });
}

// Hands `done` the provider's own model names if it has some, and asks the service only if it has
// none. In the first case, and when the address is not allowed, `done` runs before this method
// returns, so callers must have their state ready before the call. A refused address gives an
// empty list.
void AssistantSettingPage::model_names(const std::shared_ptr<LanguageProvider>& provider,
                                       std::function<void(std::vector<std::string>)> done) {
  std::vector<std::string> names;
  for (const auto& model : provider->get_models()) names.push_back(model->get_name());
  // The key goes only where a request may go.
  if (!names.empty() || !RequestStream::is_allowed_url(provider->get_api_url() + "/models")) {
    done(std::move(names));
    return;
  }
  RequestStream::models_async(
      *provider, [done = std::move(done)](const Result<std::vector<std::string>>& result) { done(result->get()); },
      get_cancellable());
}

// ---- Provider groups ----

void AssistantSettingPage::build_provider_widget(const std::shared_ptr<LanguageProvider>& provider,
                                                 std::function<void()> done) {
  // Builds the complete group first and puts it on the page only once the model names have
  // arrived. The row handlers share ownership of the provider, so the record stays valid for as
  // long as a row can still edit it.
  auto* group = ADW_PREFERENCES_GROUP(adw_preferences_group_new());
  adw_preferences_group_set_title(group, provider->get_title().c_str());
  adw_preferences_group_set_description(group, _("AI model provider"));
  auto& rows = m_rows[group];

  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 5);
  GtkWidget* append = adw_split_button_new();
  adw_split_button_set_icon_name(ADW_SPLIT_BUTTON(append), "list-add-symbolic");
  gtk_widget_set_tooltip_text(append, _("Append model"));
  gtk_widget_add_css_class(append, "flat");
  gtk_widget_set_valign(append, GTK_ALIGN_CENTER);
  GtkWidget* remove = flat_button("edit-delete-symbolic", _("Delete model"));
  gtk_box_append(GTK_BOX(header), append);
  gtk_box_append(GTK_BOX(header), remove);
  adw_preferences_group_set_header_suffix(group, header);
  rows["append"] = append;
  rows["delete"] = remove;
  // The model joins the record before its row is built, and changed() comes last so that the
  // refilled chooser already includes it.
  on(append, "clicked", [this, group, provider] {
    auto model = LanguageModel::create();
    provider->get_models().push_back(model);
    build_model_widget(group, provider, model);
    changed(true);
  });
  on(remove, "clicked", [this, group, provider, append] {
    // A lookup waiting on its timer holds a pointer to this button, so it is stopped before the
    // group and the button go away.
    if (auto request = m_model_requests.find(append); request != m_model_requests.end()) {
      request->second.disconnect();
      m_model_requests.erase(request);
    }
    // Both removals go by identity and not by name: the provider by its pointer, the group entry
    // by its widget. Another provider that happens to have the same name stays in the record.
    std::erase(m_setting->get_providers(), provider);
    std::erase_if(m_provider_groups, [group](const auto& entry) { return entry.second == group; });
    m_rows.erase(group);
    adw_preferences_page_remove(get_page(), group);
    changed(true);
  });

  auto add = [&](const char* field, GtkWidget* row) {
    rows[field] = row;
    adw_preferences_group_add(group, row);
  };
  add("name",
      entry_row(_("Provider name"), "accessories-text-editor-symbolic", provider->get_name(), false,
                [this, provider, group](const std::string& text) {
                  // The preferred provider is kept by name: it follows its provider.
                  if (!provider->get_name().empty() && m_setting->get_default_provider() == provider->get_name())
                    m_setting->set_default_provider(text);
                  // The entry is found by its group because its key is the old name. It is filed
                  // again at each keystroke, so the menu's model action finds the group under the
                  // current name. The provider's name is overwritten last, as the comparison above
                  // needs the old one.
                  std::erase_if(m_provider_groups, [group](const auto& entry) { return entry.second == group; });
                  m_provider_groups[text] = group;
                  provider->set_name(text);
                  changed(true);
                }));
  add("title", entry_row(_("Provider title"), "accessories-text-editor-symbolic", provider->get_title(), false,
                         [this, provider, group](const std::string& text) {
                           provider->set_title(text);
                           adw_preferences_group_set_title(group, text.c_str());
                           changed(true);
                         }));
  // A new address or key may change which models the service lists, so both rows ask for the list
  // again through models_follow_access(), which waits for a pause in typing.
  add("api-url", entry_row(_("API url"), "accessories-text-editor-symbolic", provider->get_api_url(), false,
                           [this, provider, append](const std::string& text) {
                             provider->set_api_url(text);
                             changed();
                             models_follow_access(provider, append);
                           }));
  add("api-key", entry_row(_("API key"), "dialog-password-symbolic", provider->get_api_key(), true,
                           [this, provider, append](const std::string& text) {
                             provider->set_api_key(text);
                             changed();
                             models_follow_access(provider, append);
                           }));
  add("ca-file", entry_row(_("CA certificates file"), "security-high-symbolic", provider->get_ca_file(), false,
                           [this, provider](const std::string& text) {
                             provider->set_ca_file(text);
                             changed();
                           }));

  GtkWidget* locale = adw_combo_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(locale), _("User locale"));
  adw_action_row_add_prefix(ADW_ACTION_ROW(locale), icon("avatar-default-symbolic"));
  GtkStringList* locales = gtk_string_list_new(g_get_language_names());
  adw_combo_row_set_model(ADW_COMBO_ROW(locale), G_LIST_MODEL(locales));
  // The row holds its own reference to the list, so the one from the constructor is given up here.
  g_object_unref(locales);
  // Connected after the model is set, because setting it can select an entry, and that would be
  // stored as the user's choice.
  on(locale, "notify::selected", [this, provider, locale] {
    provider->set_locale(selected_text(ADW_COMBO_ROW(locale)));
    changed();
  });
  add("locale", locale);
  add("timeout", spin_row(_("Timeout in seconds"), "accessories-calculator-symbolic", 1, 3600, 10,
                          provider->get_timeout_in_seconds(), [this, provider](double value) {
                            provider->set_timeout_in_seconds(static_cast<int>(value));
                            changed();
                          }));
  for (const auto& model : provider->get_models()) build_model_widget(group, provider, model);

  // The menu offers the provider's models, or those its service lists.
  model_names(provider, [this, closing = get_cancellable(), group, provider, append,
                         done = std::move(done)](std::vector<std::string> names) {
    if (closing->is_cancelled()) return;
    // With no names the button gets no menu, but a click on it still adds an empty model.
    if (!names.empty()) set_model_menu(append, provider->get_name(), names);
    adw_preferences_page_add(get_page(), group);
    m_provider_groups[provider->get_name()] = group;
    // Only the start-up chain passes a continuation; groups added by a command pass an empty
    // function, which must not be called.
    if (done) done();
  });
}

// Each item carries provider and model joined by a dot, and ai_model_handler() splits them at the
// first dot. A model name may therefore hold dots itself: "local" and "m3.1" travel as
// "local.m3.1" and come apart correctly. An empty list takes the menu away.
void AssistantSettingPage::set_model_menu(GtkWidget* append, const std::string& target,
                                          const std::vector<std::string>& names) {
  auto menu = Gio::Menu::create();
  for (const auto& name : names) {
    auto item = Gio::MenuItem::create(name, "");
    item->set_action_and_target("AISetting.model", Glib::Variant<Glib::ustring>::create(target + "." + name));
    menu->append_item(item);
  }
  adw_split_button_set_menu_model(ADW_SPLIT_BUTTON(append), names.empty() ? nullptr : G_MENU_MODEL(menu->gobj()));
}

// Waits for 500 ms without a further edit before looking the models up. Each call drops the timer
// still waiting for this button and starts a new one, so ten keystrokes 100 ms apart lead to one
// lookup, 500 ms after the last. On first use the entry is an empty connection, and disconnecting
// it does nothing.
void AssistantSettingPage::models_follow_access(const std::shared_ptr<LanguageProvider>& provider, GtkWidget* append) {
  auto& request = m_model_requests[append];
  request.disconnect();
  request = Glib::signal_timeout().connect(
      [this, provider, append] {
        // The provider may be deleted, and its button with it, before the service answers.
        g_object_ref(append);
        model_names(provider, [closing = get_cancellable(), provider, append](std::vector<std::string> names) {
          // The extra reference keeps the button's memory valid but not its place on the page. A
          // button without a parent belongs to a deleted group and gets no menu; the reference is
          // given back in either case.
          if (!closing->is_cancelled() && gtk_widget_get_parent(append))
            set_model_menu(append, provider->get_name(), names);
          g_object_unref(append);
        });
        // Returning false ends the timer after one run; the next edit starts a new one.
        return false;
      },
      500);
}

// Only builds the expander and its rows. The caller has already put the model into the provider's
// list and calls changed() itself when the model is new, so loading the stored models does not
// mark the settings as edited.
void AssistantSettingPage::build_model_widget(AdwPreferencesGroup* group,
                                              const std::shared_ptr<LanguageProvider>& provider,
                                              const std::shared_ptr<LanguageModel>& model) {
  GtkWidget* expander = adw_expander_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(expander), model->get_name().c_str());
  adw_expander_row_set_subtitle(ADW_EXPANDER_ROW(expander), _("AI language model"));
  adw_expander_row_add_prefix(ADW_EXPANDER_ROW(expander), icon("orvandel-feature-model"));
  GtkWidget* remove = flat_button("list-remove-symbolic", _("Remove model"));
  adw_expander_row_add_action(ADW_EXPANDER_ROW(expander), remove);
  on(remove, "clicked", [this, group, provider, model, expander] {
    // Removal goes by pointer, so of two models with the same name only the one whose button was
    // pressed is taken out.
    std::erase(provider->get_models(), model);
    adw_preferences_group_remove(group, expander);
    changed(true);
  });
  auto rows = [&](GtkWidget* row) { adw_expander_row_add_row(ADW_EXPANDER_ROW(expander), row); };
  rows(entry_row(_("Model name"), "accessories-text-editor-symbolic", model->get_name(), false,
                 [this, model, expander](const std::string& text) {
                   // The default model is stored by name and follows a rename, so the comparison
                   // must run before set_name(). The test for an empty name matters for a new
                   // model: without it, its empty name would equal an unset default, and the first
                   // letter typed would make it the default.
                   if (!model->get_name().empty() && m_setting->get_default_model() == model->get_name())
                     m_setting->set_default_model(text);
                   model->set_name(text);
                   adw_preferences_row_set_title(ADW_PREFERENCES_ROW(expander), text.c_str());
                   changed(true);
                 }));
  rows(entry_row(_("Model version"), "accessories-text-editor-symbolic", model->get_version(), false,
                 [this, model](const std::string& text) {
                   model->set_version(text);
                   changed();
                 }));
  // The limits are 32-bit numbers: the rows stop where they do.
  rows(spin_row(_("Max input tokens"), "accessories-calculator-symbolic", 1024, G_MAXINT32, 50,
                model->get_max_input_tokens(), [this, model](double value) {
                  model->set_max_input_tokens(static_cast<int>(value));
                  changed();
                }));
  rows(spin_row(_("Max output tokens"), "accessories-calculator-symbolic", 1024, G_MAXINT32, 50,
                model->get_max_output_tokens(), [this, model](double value) {
                  model->set_max_output_tokens(static_cast<int>(value));
                  changed();
                }));
  m_rows[group]["model:" + model->get_name()] = expander;
  adw_preferences_group_add(group, expander);
}

// ---- Choices and commands ----

void AssistantSettingPage::combo_provider_changed_handler() {
  auto provider = m_setting->get_provider_with_title(selected_text(m_combo_provider));
  // Shared by the outcomes below. Unlike in fill(), the model handler is not blocked here, so when
  // the selection moves, the newly selected entry is stored as the default model.
  auto show = [this](std::vector<std::string> names) {
    if (names.empty()) names.push_back("");
    set_choices(m_model_model, names);
    adw_combo_row_set_selected(m_combo_model, 0);
    changed();
  };
  if (!provider) {
    show({});
    return;
  }
  // Stored before the models are asked for, so the choice holds even if the service answers late
  // or not at all.
  m_setting->set_default_provider(provider->get_name());
  model_names(provider, [this, closing = get_cancellable(), provider, show](std::vector<std::string> names) {
    if (closing->is_cancelled()) return;
    // The name is compared in lower case, so "Ollama" matches too. The question does not hold up
    // the page: the empty list is shown at once, and the answer is dealt with when it comes.
    if (names.empty() && Glib::ustring(provider->get_name()).lowercase() == "ollama")
      dialogs::MessageBox::ask_yes_no_async(
          *Glib::wrap(page_widget()), _("Failed to get model list from Ollama."),
          _("Check that Ollama is running and the model is downloaded.\nOpen the Ollama model site?"), true, "", "",
          [](const dialogs::MessageBox::AnswerResult& result) {
            // Stays empty when the question ends in an error, so the site is opened only on an
            // explicit yes.
            std::string answer;
            try {
              answer = dialogs::MessageBox::ask_yes_no_finish(result);
            } catch (const std::exception&) {
            }
            if (answer == "yes") helpers::ActionHelper::open_with_default_app(OLLAMA_SEARCH);
          });
    show(std::move(names));
  });
}

// With nothing selected the text is empty, which clears the stored default model.
void AssistantSettingPage::combo_model_changed_handler() {
  m_setting->set_default_model(selected_text(m_combo_model));
  changed();
}

void AssistantSettingPage::button_customize_clicked_handler() {
  auto provider = LanguageProvider::create();
  m_setting->get_providers().push_back(provider);
  build_provider_widget(provider, {});
  changed(true);
}

// Adds a copy of the preset, so later edits leave the catalogue as it was read. A name the user
// already has is skipped, and since the check runs again for each preset, a second preset of the
// same name is not added after the first.
void AssistantSettingPage::ai_provider_handler(const std::string& name) {
  if (!m_catalogue) return;
  for (const auto& preset : m_catalogue->get_providers()) {
    if (preset->get_name() != name || m_setting->get_provider(name)) continue;
    auto copy = preset->copy();
    m_setting->get_providers().push_back(copy);
    build_provider_widget(copy, {});
    changed(true);
  }
}

void AssistantSettingPage::ai_model_handler(const std::string& target) {
  // The first dot separates the two parts, so "local.m3.1" gives the provider "local" and the
  // model "m3.1". If the dot, the group or the provider cannot be found, the guards log a critical
  // message and leave the record unchanged.
  const auto dot = target.find('.');
  g_return_if_fail(dot != std::string::npos);
  const std::string provider_name = target.substr(0, dot), model_name = target.substr(dot + 1);
  auto* group = get_provider_group(provider_name);
  g_return_if_fail(group != nullptr);
  auto provider = m_setting->get_provider(provider_name);
  g_return_if_fail(provider != nullptr);
  std::shared_ptr<LanguageModel> model;
  // A model known to the catalogue is copied with the values stored there. One that only the
  // service listed is not found, and gets a new record with just its name.
  if (auto preset = m_catalogue ? m_catalogue->get_provider(provider_name) : nullptr)
    for (const auto& candidate : preset->get_models())
      if (candidate->get_name() == model_name) {
        model = candidate->copy();
        break;
      }
  if (!model) {
    model = LanguageModel::create();
    model->set_name(model_name);
  }
  provider->get_models().push_back(model);
  build_model_widget(group, provider, model);
  changed(true);
}

}  // namespace orvandel::interface::assistant
