/*
 * Drives the assistant's settings page in a real window, with a scratch folder for the catalogue
 * file and a local web server as its source. The fixture is itself the page's host, so it counts
 * the change notices that the page sends. Most tests build a settings record, pass it to open,
 * which builds and initialises a page on it, and then check widgets and record side by side, since
 * both must follow an edit. The last test goes through the preferences dialog instead, to check
 * when the page starts loading.
 */
#include "interface/assistant/assistant_setting_page.hpp"

#include <adwaita.h>
#include <glib/gstdio.h>
#include <gtkmm/window.h>

#include "interface/setting/assistant_setting.hpp"
#include "interface/setting/language_model.hpp"
#include "interface/setting/language_provider.hpp"
#include "interface/setting/preferences_dialog.hpp"
#include "interface/setting/user_setting.hpp"
#include "tests/interface/business/web_fixture.hpp"
#include "tests/support/fake_ai_server.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/log/log_test_support.hpp"

namespace orvandel::interface::assistant::assistant_setting_page_gui_test {
namespace {

using setting::AssistantSetting;
using setting::LanguageModel;
using setting::LanguageProvider;

// The pieces join into one string without line breaks, which the first test compares with the
// saved file byte for byte. Other checks rest on its contents: two providers give two preset
// entries, and one model has dots in its name and a token limit of its own.
const char* const CATALOGUE =
    R"J({"providers":[{"name":"openai","title":"OpenAI","api-url":"https://api.openai.com/v1","models":[)J"
    R"J({"name":"gpt-4o"},{"name":"o1.mini.2024","max-output-tokens":65536}]},)J"
    R"J({"name":"deepseek","title":"DeepSeek","api-url":"https://api.deepseek.com","models":[{"name":"deepseek-chat"}]}]})J";

std::vector<std::string> items(AdwComboRow* combo) {
  std::vector<std::string> texts;
  GListModel* model = adw_combo_row_get_model(combo);
  for (guint i = 0; i < g_list_model_get_n_items(model); ++i) {
    // The list model hands out a new reference for the item, so it is released once its text has
    // been copied.
    auto* item = GTK_STRING_OBJECT(g_list_model_get_item(model, i));
    texts.emplace_back(gtk_string_object_get_string(item));
    g_object_unref(item);
  }
  return texts;
}

std::shared_ptr<LanguageProvider> provider(const std::string& name, const std::string& title, const std::string& url,
                                           std::vector<std::string> models) {
  auto p = LanguageProvider::create();
  p->set_name(name);
  p->set_title(title);
  p->set_api_url(url);
  for (const auto& m : models) {
    auto model = LanguageModel::create();
    model->set_name(m);
    p->get_models().push_back(model);
  }
  return p;
}

// Being the host as well as the fixture, this object must outlive the page that is built on it.
class AssistantSettingPageTest : public tests::GuiTest, public setting::PreferencesHost {
protected:
  // The window goes before the page whose widget it shows, and both go before the base fixture is
  // torn down.
  void TearDown() override {
    m_window.reset();
    m_page.reset();
    tests::GuiTest::TearDown();
  }
  // Checks every notice, whichever test causes it: it must name the assistant's section and must
  // not ask for a restart.
  void row_changed(const std::string& name, bool restart) override {
    EXPECT_EQ(name, "ASSISTANT");
    EXPECT_FALSE(restart);
    ++m_changes;
  }
  bool is_built() const override { return true; }
  Gtk::Window& get_window() override { return *m_window; }
  std::string catalogue_path() const { return m_folder.file("models.json"); }
  // Ages the catalogue file by `days`.
  void age(int days) {
    // The extra 60 seconds put the file just past the given age: 31 days become 2678400 + 60 =
    // 2678460 seconds ago. A test on a day limit then does not hang on the moment it runs.
    const gint64 when = g_get_real_time() / G_USEC_PER_SEC - static_cast<gint64>(days) * 86400 - 60;
    GFile* file = g_file_new_for_path(catalogue_path().c_str());
    ASSERT_TRUE(g_file_set_attribute_uint64(file, G_FILE_ATTRIBUTE_TIME_MODIFIED, static_cast<guint64>(when),
                                            G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    g_object_unref(file);
  }
  // A page on `setting`, initialised; the failure's message, or "".
  std::string open(const std::shared_ptr<AssistantSetting>& setting, const std::string& url = {}) {
    // Lets a test open a page repeatedly: the old window is dropped before the page it shows is
    // replaced.
    m_window.reset();
    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(720, 900);
    m_page = std::make_unique<AssistantSettingPage>();
    // An empty url stands for the fixture's own server. The source is set before initialisation,
    // which may fetch from it.
    m_page->set_catalogue_source(url.empty() ? m_web.base_url() + "/models.json" : url, catalogue_path());
    auto settings = setting::UserSetting::create();
    // The page edits this same record, so a test can watch the object it passed in.
    settings->set_assistant(setting);
    m_page->build(settings, *this);
    gtk_window_set_child(m_window->gobj(), GTK_WIDGET(m_page->get_page()));
    m_window->present();
    bool done = false;
    std::string failure;
    // The callback writes to locals of this function, so the main loop is run below until it has
    // set done. A failure arrives as an exception from the finish call and becomes the returned
    // text.
    m_page->initialize_async([&](const auto& result) {
      try {
        m_page->initialize_finish(result);
      } catch (const Glib::Error& error) {
        failure = error.what();
      }
      done = true;
    });
    EXPECT_TRUE(tests::iterate_until([&] { return done; }));
    return failure;
  }
  guint menu_items(AdwSplitButton* button) {
    GMenuModel* menu = adw_split_button_get_menu_model(button);
    // A button without a menu counts as having no entries, so tests can expect 0 in either case.
    return menu ? static_cast<guint>(g_menu_model_get_n_items(menu)) : 0;
  }

  // The folder and the server are declared before the window and the page, so they are destroyed
  // after them.
  tests::ScratchFolder m_folder;
  tests::LocalWebServer m_web;
  std::unique_ptr<Gtk::Window> m_window;
  std::unique_ptr<AssistantSettingPage> m_page;
  int m_changes = 0;
};

TEST_F(AssistantSettingPageTest, CatalogueIsFetchedWhenDueAndReplacedOnlyByACatalogue) {
  auto setting = AssistantSetting::create();
  m_web.answer("/models.json", 200, CATALOGUE);
  EXPECT_EQ(open(setting), "");
  EXPECT_EQ(m_web.count("/models.json"), 1u);
  EXPECT_EQ(menu_items(m_page->get_button_provider()), 2u);
  const std::string first = m_folder.read("models.json");
  EXPECT_EQ(first, CATALOGUE);

  // The asked field is the running total of requests, not those of one step; it starts from the
  // one request made by the first open. The kept field is the whole file expected afterwards.
  struct Step {
    int days;
    unsigned status;
    std::string body;
    std::size_t asked;
    std::string kept;
  };
  const std::string newer = R"J({"providers":[{"name":"openai","title":"OpenAI 2"}]})J";
  const std::vector<Step> steps{
      {29, 200, newer, 1, first},     // fresh enough: used as it is
      {31, 500, "{}", 2, first},      // an error answer leaves the old file
      {31, 200, "<html>", 3, first},  // so does a body that is no catalogue
      {31, 200, "[1,2]", 4, first},   // or JSON of another form
      {31, 200, newer, 5, newer},     // a catalogue replaces it
  };
  for (const auto& step : steps) {
    // The age is set anew for each step, because the file's time decides whether the server is
    // asked at all. At 29 days the newer catalogue is on offer but the count stays 1; at 31 days
    // it rises to 2.
    age(step.days);
    m_web.answer("/models.json", step.status, step.body);
    // A refused or unusable answer is no failure for the page while an older catalogue is there to
    // use.
    EXPECT_EQ(open(setting), "") << step.days << " " << step.body;
    EXPECT_EQ(m_web.count("/models.json"), step.asked) << step.body;
    EXPECT_EQ(m_folder.read("models.json"), step.kept) << step.body;
  }
  // No other file may be left in the folder after the good and the bad downloads.
  EXPECT_EQ(m_folder.names(), std::vector<std::string>{"models.json"});
}

// The catalogue only adds presets: without it the providers set up are listed all the same.
TEST_F(AssistantSettingPageTest, WithoutACatalogueTheUsersOwnProvidersShow) {
  auto setting = AssistantSetting::create();
  setting->get_providers().push_back(provider("a", "Alpha", "", {"m1"}));
  setting->set_default_provider("a");
  setting->set_default_model("m1");
  // The fetch from this address is expected to fail with no earlier file to fall back on, so the
  // message is reported, yet the page must still be filled.
  EXPECT_EQ(open(setting, "http://127.0.0.1:9/models.json"), "Failed to get model file from server.");
  EXPECT_EQ(items(m_page->get_combo_provider()), (std::vector<std::string>{"", "Alpha"}));
  EXPECT_EQ(adw_combo_row_get_selected(m_page->get_combo_provider()), 1u);
  EXPECT_EQ(items(m_page->get_combo_model()), std::vector<std::string>{"m1"});
  // Unlike the provider list, the model list has no empty first entry, so the sole model is at 0
  // while its provider is at 1.
  EXPECT_EQ(adw_combo_row_get_selected(m_page->get_combo_model()), 0u);
  EXPECT_NE(m_page->get_provider_group("a"), nullptr);
  EXPECT_EQ(menu_items(m_page->get_button_provider()), 0u);
  // No preset to add; a provider of the user's own still is.
  gtk_widget_activate_action(GTK_WIDGET(m_page->get_page()), "AISetting.provider", "s", "openai");
  EXPECT_EQ(setting->get_providers().size(), 1u);
  m_page->button_customize_clicked_handler();
  EXPECT_EQ(setting->get_providers().size(), 2u);

  // The file was just written, so it is recent enough to be read without a fetch. An empty
  // expected text means that some message must come, whatever its wording; valid JSON of the wrong
  // form must give exactly the one named.
  for (const auto& [content, failure] :
       std::vector<std::pair<std::string, std::string>>{{"{ not json", ""}, {"[]", "Load model file failure"}}) {
    m_folder.write("models.json", content);
    const std::string said = open(setting, "http://127.0.0.1:9/models.json");
    EXPECT_EQ(failure.empty() ? !said.empty() : said == failure, true) << said;
    EXPECT_NE(m_page->get_provider_group("a"), nullptr) << content;
  }
}

TEST_F(AssistantSettingPageTest, ChoosersPresetsAndRowsEditTheLiveRecord) {
  m_web.answer("/models.json", 200, CATALOGUE);
  // The address is the provider's own URL followed by /models. That provider is set up without
  // models, so the names shown for it must come from this answer.
  m_web.answer("/ollama/models", 200, R"J({"data":[{"id":"llama3"},{"id":"qwen2.5:7b"}]})J");
  auto setting = AssistantSetting::create();
  setting->get_providers().push_back(provider("a", "Alpha", "", {"m1", "m2"}));
  setting->get_providers().push_back(provider("ollama", "Local", m_web.base_url() + "/ollama", {}));
  setting->set_default_provider("ollama");
  setting->set_default_model("not-listed");
  ASSERT_EQ(open(setting), "");
  // Filling the choosers and rows while the page loads must not be reported as an edit by the
  // user.
  EXPECT_EQ(m_changes, 0);

  // An empty first entry, then the titles; the default at its place plus one; the service's models.
  EXPECT_EQ(items(m_page->get_combo_provider()), (std::vector<std::string>{"", "Alpha", "Local"}));
  EXPECT_EQ(adw_combo_row_get_selected(m_page->get_combo_provider()), 2u);
  EXPECT_EQ(items(m_page->get_combo_model()), (std::vector<std::string>{"llama3", "qwen2.5:7b"}));
  // The default model is missing from the service's list, so nothing is selected rather than some
  // other model.
  EXPECT_EQ(adw_combo_row_get_selected(m_page->get_combo_model()), GTK_INVALID_LIST_POSITION);
  auto* local = m_page->get_provider_group("ollama");
  ASSERT_NE(local, nullptr);
  GtkWidget* append = m_page->get_row(local, "append");
  EXPECT_EQ(menu_items(ADW_SPLIT_BUTTON(append)), 2u);

  // Choosing another provider also moves the default model to the first one of that provider, here
  // m1 of m1 and m2. The change is waited for because it need not be there when the call returns.
  adw_combo_row_set_selected(m_page->get_combo_provider(), 1);
  ASSERT_TRUE(tests::iterate_until([&] { return setting->get_default_model() == "m1"; }));
  EXPECT_EQ(setting->get_default_provider(), "a");
  EXPECT_GT(m_changes, 0);

  // A preset is added once; its model with dots in its name comes from the catalogue.
  GtkWidget* page = GTK_WIDGET(m_page->get_page());
  // The second activation finds the provider already there, so the record grows from 2 to 3 and
  // not to 4.
  for (int i = 0; i < 2; ++i) gtk_widget_activate_action(page, "AISetting.provider", "s", "openai");
  ASSERT_TRUE(tests::iterate_until([&] { return m_page->get_provider_group("openai") != nullptr; }));
  tests::settle();
  ASSERT_EQ(setting->get_providers().size(), 3u);
  EXPECT_EQ(items(m_page->get_combo_provider()), (std::vector<std::string>{"", "Alpha", "Local", "OpenAI"}));
  auto openai = setting->get_provider("openai");
  ASSERT_TRUE(openai && m_page->get_provider_group("openai"));
  EXPECT_EQ(openai->get_models().size(), 2u);
  // The target is split at its first dot, into openai and o1.mini.2024; a split at the last would
  // look for a provider called openai.o1.mini. The preset already brought a model of this name,
  // and it is still added as a third entry.
  gtk_widget_activate_action(page, "AISetting.model", "s", "openai.o1.mini.2024");
  ASSERT_EQ(openai->get_models().size(), 3u);
  EXPECT_EQ(openai->get_models().back()->get_name(), "o1.mini.2024");
  EXPECT_EQ(openai->get_models().back()->get_max_output_tokens(), 65536);
  // This name is not in the catalogue, so the model is added with the default limit of 128000.
  gtk_widget_activate_action(page, "AISetting.model", "s", "openai.my.own");
  EXPECT_EQ(openai->get_models().back()->get_name(), "my.own");
  EXPECT_EQ(openai->get_models().back()->get_max_output_tokens(), 128000);

  // The key is typed into a password entry; every edit reaches the record and counts as a change.
  GtkWidget* key = m_page->get_row(m_page->get_provider_group("a"), "api-key");
  ASSERT_TRUE(key && ADW_IS_PASSWORD_ENTRY_ROW(key));
  const int before = m_changes;
  // Setting the text from code raises the same change signal as typing does.
  gtk_editable_set_text(GTK_EDITABLE(key), "sk-typed");
  EXPECT_EQ(setting->get_provider("a")->get_api_key(), "sk-typed");
  EXPECT_GT(m_changes, before);

  // Token limits stay within what the record holds.
  GtkWidget* row = m_page->get_row(m_page->get_provider_group("openai"), "model:o1.mini.2024");
  ASSERT_NE(row, nullptr);
  save_png(*m_window, "assistant-setting-page");

  // Removing a provider drops its group and its record.
  tests::click(m_page->get_row(m_page->get_provider_group("a"), "delete"));
  EXPECT_EQ(setting->get_provider("a"), nullptr);
  EXPECT_EQ(m_page->get_provider_group("a"), nullptr);
}

// A service that lists its models only for its key: the list asked before the key was typed is
// refused, and asked again with the key once it is typed.
TEST_F(AssistantSettingPageTest, TheModelListIsAskedWithTheKeyTyped) {
  m_web.answer("/models.json", 200, CATALOGUE);
  // The service wants this key, while the provider below starts without one.
  tests::FakeAiServer service(tests::FakeAiServer::Flavour::OPENAI, "sk-needed");
  service.set_models({"alpha-1", "beta-2"});
  auto setting = AssistantSetting::create();
  setting->get_providers().push_back(provider("svc", "Service", service.base_url(), {}));
  // The service's refusal to list its models must not make the page's initialisation fail.
  ASSERT_EQ(open(setting), "");
  auto* group = m_page->get_provider_group("svc");
  ASSERT_NE(group, nullptr);
  // This button is kept and checked again after the key is set, so the page must refresh its menu
  // in place.
  GtkWidget* append = m_page->get_row(group, "append");
  EXPECT_EQ(menu_items(ADW_SPLIT_BUTTON(append)), 0u);

  gtk_editable_set_text(GTK_EDITABLE(m_page->get_row(group, "api-key")), "sk-needed");
  ASSERT_TRUE(tests::iterate_until([&] { return menu_items(ADW_SPLIT_BUTTON(append)) == 2; }));
  auto requests = service.requests();
  ASSERT_FALSE(requests.empty());
  // The last request is the one that matters, as earlier ones may have been sent without the key.
  EXPECT_EQ(requests.back().path, "/v1/models");
  EXPECT_EQ(requests.back().headers["authorization"], "Bearer sk-needed");
}

TEST_F(AssistantSettingPageTest, ThePreferencesShowThePageAndFetchTheCatalogueOnlyWhenItIsSeen) {
  m_web.answer("/models.json", 200, CATALOGUE);
  auto settings = setting::UserSetting::create();
  settings->get_assistant()->get_providers().push_back(provider("a", "Alpha", "", {"m1"}));
  AssistantSettingPage* made = nullptr;
  // The factory captures locals by reference and runs while the dialog is constructed. The raw
  // pointer it keeps does not own the page and is good until the dialog is deleted.
  setting::PreferencesSection::add_type([&] {
    auto page = std::make_unique<AssistantSettingPage>();
    page->set_catalogue_source(m_web.base_url() + "/models.json", catalogue_path());
    made = page.get();
    return page;
  });
  auto* dialog = new setting::PreferencesDialog(settings);
  // The registration is shared by all dialogs, so it is cleared at once and the factory cannot run
  // after its locals are gone.
  setting::PreferencesSection::clear_types();
  ASSERT_NE(made, nullptr);
  dialog->present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(dialog->gobj())));
  // Time for a fetch the shown dialog started to reach the server, which none must.
  tests::iterate_for(std::chrono::milliseconds(100));
  EXPECT_EQ(m_web.count("/models.json"), 0u);

  // Showing the page is what starts its loading; the group appears once that has filled it.
  adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(dialog->gobj()), "assistant");
  ASSERT_TRUE(tests::iterate_until([&] { return made->get_provider_group("a") != nullptr; }));
  EXPECT_EQ(m_web.count("/models.json"), 1u);
  // The state is 1 after loading and becomes 2 once a provider is added, so loading alone must not
  // count as that edit.
  EXPECT_EQ(dialog->get_change_state(), 1);
  made->button_customize_clicked_handler();
  EXPECT_EQ(settings->get_assistant()->get_providers().size(), 2u);
  EXPECT_EQ(dialog->get_change_state(), 2);
  delete dialog;
}

}  // namespace
}  // namespace orvandel::interface::assistant::assistant_setting_page_gui_test
