#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <giomm/simpleactiongroup.h>
#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>
#include <sigc++/connection.h>

#include "interface/setting/preferences_section.hpp"
#include "vossa/foundation/async.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwPreferencesGroup AdwPreferencesGroup;
typedef struct _AdwSplitButton AdwSplitButton;

namespace orvandel::interface::setting {
class AssistantSetting;
class LanguageModel;
class LanguageProvider;
}  // namespace orvandel::interface::setting

namespace orvandel::interface::assistant {

// The "AI assistant" page of the preferences: the preferred provider and model, and a group per
// provider with its address, key, time-out and models, all edited in the live settings record.
// Ready-made providers and models come from a catalogue, "models.json", that the update service
// publishes: it is fetched into the profile's cache when missing or 30 days old, and replaced only
// by an answer that reads as a catalogue. A provider without models of its own offers those its
// service lists.
//
// Every change made on the page is reported to the preferences dialog; the page never saves.
class AssistantSettingPage : public setting::PreferencesSection {
public:
  template <class T> using Callback = vossa::foundation::AsyncCallback<T>;
  template <class T> using Result = std::shared_ptr<vossa::foundation::AsyncResult<T>>;

  // The catalogue is refreshed after this long.
  static constexpr int CATALOGUE_DAYS = 30;

  AssistantSettingPage();
  ~AssistantSettingPage() override;

  // Where the catalogue comes from and where it is kept: by default "<update-url>/models.json";
  // without a path no catalogue is kept (the application gives its profile's Cache folder).
  void set_catalogue_source(const std::string& url, const std::string& path);
  // Reads (and when due, first fetches) the catalogue, then fills the page. Fails when there is no
  // catalogue or it cannot be read; the page then shows the user's own providers, without presets.
  void initialize_async(Callback<void> callback);
  void initialize_finish(const Result<void>& result);

  // Initialises the page the first time it is shown; a failure shows a toast over the dialog.
  void on_first_shown() override;

  void combo_provider_changed_handler();
  void combo_model_changed_handler();
  // Appends a provider at its initial values.
  void button_customize_clicked_handler();
  // "AISetting.provider": appends a copy of the catalogue's provider `name` unless one is set up.
  void ai_provider_handler(const std::string& name);
  // "AISetting.model": "<provider>.<model>"; appends the catalogue's model, or a new one of that name.
  void ai_model_handler(const std::string& target);

  // Parts that tests reach.
  AdwComboRow* get_combo_provider() const { return m_combo_provider; }
  AdwComboRow* get_combo_model() const { return m_combo_model; }
  AdwSplitButton* get_button_provider() const { return m_button_provider; }
  const std::shared_ptr<setting::AssistantSetting>& get_catalogue() const { return m_catalogue; }
  AdwPreferencesGroup* get_provider_group(const std::string& name) const;
  // The widget of the group that edits `field` ("name", "api-key", "timeout", "model:<name>" ...).
  GtkWidget* get_row(AdwPreferencesGroup* group, const std::string& field) const;

protected:
  void bind(setting::UserSetting& settings) override;

private:
  GtkWidget* page_widget() const;

  void read_catalogue(Callback<void> callback);
  // Fills the page with the user's providers only, then fails with `error`.
  void without_catalogue(std::exception_ptr error, Callback<void> callback);
  void fill(Callback<void> callback);
  void build_providers(std::size_t index, std::function<void()> done);
  void build_provider_widget(const std::shared_ptr<setting::LanguageProvider>& provider, std::function<void()> done);
  void build_model_widget(AdwPreferencesGroup* group, const std::shared_ptr<setting::LanguageProvider>& provider,
                          const std::shared_ptr<setting::LanguageModel>& model);
  // The model names of `provider`, or the identifiers its service lists.
  void model_names(const std::shared_ptr<setting::LanguageProvider>& provider,
                   std::function<void(std::vector<std::string>)> done);
  // Offers `names` in the menu of a provider's append button (for the provider `target`).
  static void set_model_menu(GtkWidget* append, const std::string& target, const std::vector<std::string>& names);
  // Asks the provider's service for its models again once the typing of its address or key has
  // paused: the first request may have gone without the key.
  void models_follow_access(const std::shared_ptr<setting::LanguageProvider>& provider, GtkWidget* append);
  void set_choices(Glib::RefPtr<Gtk::StringList>& list, const std::vector<std::string>& items);
  // Tells the dialog of a change; with `offer`, the providers or models on offer changed too.
  void changed(bool offer = false);
  // Offers the providers set up and the preferred provider's own models in the choosers.
  void offer_choices();
  bool only_local_providers() const;

  std::shared_ptr<setting::AssistantSetting> m_setting;
  std::shared_ptr<setting::AssistantSetting> m_catalogue;
  AdwComboRow* m_combo_provider = nullptr;
  AdwComboRow* m_combo_model = nullptr;
  Glib::RefPtr<Gtk::StringList> m_model_provider;
  Glib::RefPtr<Gtk::StringList> m_model_model;
  AdwSplitButton* m_button_provider = nullptr;
  gulong m_provider_handler = 0;
  gulong m_model_handler = 0;
  std::map<std::string, AdwPreferencesGroup*> m_provider_groups;
  // The pending second request for the models of each provider, by its append button.
  std::map<GtkWidget*, sigc::connection> m_model_requests;
  // The rows of each group by the field they edit.
  std::map<AdwPreferencesGroup*, std::map<std::string, GtkWidget*>> m_rows;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions = Gio::SimpleActionGroup::create();
  std::string m_catalogue_url;
  std::string m_catalogue_path;
  // The catalogues whose failure was told in this session.
  static std::set<std::string> s_failure_told;
};

}  // namespace orvandel::interface::assistant
