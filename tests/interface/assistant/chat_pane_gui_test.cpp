#include "interface/assistant/chat_pane.hpp"

#include <memory>

#include <adwaita.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>
#include <gtksourceview/gtksource.h>

#include "interface/actions/query_actions.hpp"
#include "interface/assistant/assistant_setting_page.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/setting/assistant_setting.hpp"
#include "interface/setting/language_model.hpp"
#include "interface/setting/language_provider.hpp"
#include "interface/setting/preferences_dialog.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "tests/support/fake_ai_server.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace orvandel::interface::assistant::chat_pane_gui_test {
namespace {

using tests::FakeAiServer;
using vossa::foundation::LoggingService;
using vossa::foundation::Services;

constexpr const char* KEY = "sk-gui-secret-4711";

std::string text_of(GtkTextBuffer* buffer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result = text;
  g_free(text);
  return result;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The plain button inside `widget` (a split button's own part), or `widget` itself.
GtkWidget* plain_button(GtkWidget* widget) {
  if (GTK_IS_BUTTON(widget) && !GTK_IS_TOGGLE_BUTTON(widget)) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    if (GTK_IS_MENU_BUTTON(child)) continue;
    else if (GtkWidget* found = plain_button(child)) return found;
  return nullptr;
}

// The name of a model on the AI page: the first entry row inside the model's row.
GtkWidget* name_row(GtkWidget* model_row) {
  std::vector<GtkWidget*> stack{model_row};
  while (!stack.empty()) {
    GtkWidget* widget = stack.back();
    stack.pop_back();
    if (ADW_IS_ENTRY_ROW(widget)) return widget;
    for (GtkWidget* c = gtk_widget_get_last_child(widget); c; c = gtk_widget_get_prev_sibling(c)) stack.push_back(c);
  }
  return nullptr;
}

std::vector<std::string> choices(AdwComboRow* combo) {
  std::vector<std::string> texts;
  GListModel* model = adw_combo_row_get_model(combo);
  for (guint i = 0; model && i < g_list_model_get_n_items(model); ++i) {
    auto* item = GTK_STRING_OBJECT(g_list_model_get_item(model, i));
    texts.emplace_back(gtk_string_object_get_string(item));
    g_object_unref(item);
  }
  return texts;
}

class ChatPaneTest : public tests::GuiTest {
protected:
  void SetUp() override {
    tests::GuiTest::SetUp();
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), "/app/icons");
    Services::initialize();
    Services::register_type<setting::UserSetting, setting::UserSetting>();
    Services::register_type<vossa::contracts::log::ILogManager, vossa::supports::log::LogManager>();
    LoggingService::initialize("Orvandel", vossa::contracts::log::LogLevel::DEBUG, m_logs.path(), 1048576);
    m_settings = Services::get<setting::UserSetting>();
    auto assistant = setting::AssistantSetting::create();
    auto provider = setting::LanguageProvider::create();
    provider->set_name("openai");
    provider->set_title("Fake OpenAI");
    provider->set_api_url(m_server.base_url());
    provider->set_api_key(KEY);
    provider->set_timeout_in_seconds(10);
    for (const char* name : {"fake-model-1", "fake-model-2"}) {
      auto model = setting::LanguageModel::create();
      model->set_name(name);
      provider->get_models().push_back(model);
    }
    assistant->get_providers().push_back(provider);
    assistant->set_default_provider("openai");
    assistant->set_default_model("fake-model-2");
    m_settings->set_assistant(assistant);
    m_provider = provider;
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
  }
  void TearDown() override {
    m_window.reset();
    tests::GuiTest::TearDown();
    LoggingService::shutdown();
    // Nothing of the key reaches a log.
    std::string all;
    for (const auto& name : m_logs.names()) {
      const std::string log = m_logs.read(name);
      EXPECT_FALSE(contains(log, KEY)) << name << ":\n" << log;
      EXPECT_FALSE(contains(log, "sk-wrong")) << name << ":\n" << log;
      all += log;
    }
    if (!m_logged.empty()) {
      EXPECT_TRUE(contains(all, m_logged)) << all;
    }
  }

  ChatPane& open_pane() {
    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(460, 640);
    m_pane = Gtk::make_managed<ChatPane>();
    m_window->set_child(*m_pane);
    m_window->present();
    bool ready = false;
    m_pane->initialize_async(m_connection, m_settings, [&](const auto&) { ready = true; });
    EXPECT_TRUE(tests::iterate_until([&] { return ready; }));
    return *m_pane;
  }
  // The preferences on the settings, their AI page (`page`) with no catalogue to be had.
  setting::PreferencesDialog* offline_preferences(AssistantSettingPage*& page) {
    setting::PreferencesSection::add_type([&] {
      auto made = std::make_unique<AssistantSettingPage>();
      made->set_catalogue_source("http://127.0.0.1:9/models.json", m_logs.file("models.json"));
      page = made.get();
      return made;
    });
    auto* dialog = new setting::PreferencesDialog(m_settings);
    setting::PreferencesSection::clear_types();
    return dialog;
  }
  // Lets the pane draw what it holds, for a picture.
  void settle() { tests::frame_painted(GTK_WIDGET(m_window->gobj())); }
  std::string output() { return text_of(GTK_TEXT_BUFFER(m_pane->get_host_editor().buffer)); }
  // The names of the output's tags on the first character of `part`.
  std::string tags_at(const std::string& part) {
    const std::string text = output();
    const auto found = text.find(part);
    if (found == std::string::npos) return "(not shown)";
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(GTK_TEXT_BUFFER(m_pane->get_host_editor().buffer), &at,
                                       static_cast<int>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + found)));
    std::string names;
    GSList* tags = gtk_text_iter_get_tags(&at);
    for (GSList* tag = tags; tag; tag = tag->next) {
      gchar* name = nullptr;
      g_object_get(tag->data, "name", &name, nullptr);
      // The editor's own highlighting has tags of its own; only the pane's are named plainly.
      if (name && !g_str_has_prefix(name, "gtksourceview:")) names += (names.empty() ? "" : ",") + std::string(name);
      g_free(name);
    }
    g_slist_free(tags);
    return names;
  }
  // Asks and waits for the end of the answer.
  void ask(const std::string& prompt) {
    EXPECT_TRUE(tests::await_callback([&](auto callback) { m_pane->ask_async(prompt, callback); }, [](const auto&) {}));
  }

  tests::ScratchFolder m_logs;
  // A text some log must hold at the end.
  std::string m_logged;
  FakeAiServer m_server{FakeAiServer::Flavour::OPENAI, KEY};
  std::shared_ptr<setting::UserSetting> m_settings;
  std::shared_ptr<setting::LanguageProvider> m_provider;
  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  std::unique_ptr<Gtk::Window> m_window;
  ChatPane* m_pane = nullptr;
};

TEST_F(ChatPaneTest, StreamedAnswerShowsAsItArrives) {
  FakeAiServer::Script script;
  script.reasoning = "The user wants the orders.";
  script.deltas = {"Here is the query:\n", "```sql\nSELECT id FROM orders;\n```", "\nDone."};
  script.hold_after = 3;
  m_server.set_script(script);
  auto& pane = open_pane();
  EXPECT_EQ(pane.get_label_summary().get_text(), "AI Model: [Fake OpenAI] fake-model-2");
  EXPECT_EQ(pane.get_stack().get_visible_child_name(), "welcome");

  auto done = std::make_shared<bool>(false);  // a late callback after a failed wait finds it
  pane.ask_async("List the orders", [done](const auto&) { *done = true; });
  EXPECT_EQ(pane.get_stack().get_visible_child_name(), "output");
  ASSERT_TRUE(tests::iterate_until([&] { return contains(output(), "SELECT id FROM orders;") && m_server.holding(); }));
  EXPECT_FALSE(contains(output(), "Done."));
  EXPECT_TRUE(pane.get_button_stop().get_sensitive());
  settle();
  save_png(*m_window, "chat-pane-streaming");
  m_server.release();
  ASSERT_TRUE(tests::iterate_until([&] { return *done; }));
  settle();
  save_png(*m_window, "chat-pane-answer");

  // One header line above the pieces run together, the reasoning set apart, a line break at the end.
  const std::string text = output();
  EXPECT_TRUE(contains(text,
                       "List the orders\nassistant @ fake-model-2 22:13:20\nThe user wants the orders.Here is the "
                       "query:\n```sql\nSELECT id FROM orders;\n```\nDone.\n"))
      << text;
  // Pieces drawn in one batch keep their own tags.
  for (const auto& [part, tags] : std::vector<std::pair<std::string, std::string>>{{"Me @", "sender"},
                                                                                   {"List the orders", "input"},
                                                                                   {"assistant @", "assistant"},
                                                                                   {"The user wants", "thinking"},
                                                                                   {"Here is the query", "output"},
                                                                                   {"Done.", "output"}})
    EXPECT_EQ(tags_at(part), tags) << part;
  EXPECT_FALSE(pane.get_button_stop().get_sensitive());
  const auto& conversation = pane.get_conversation();
  ASSERT_EQ(conversation.size(), 2u);
  EXPECT_EQ(conversation[0]->get_role(), "user");
  EXPECT_EQ(conversation[1]->get_role(), "assistant");
  EXPECT_EQ(conversation[1]->get_content(), "Here is the query:\n```sql\nSELECT id FROM orders;\n```\nDone.");
  EXPECT_TRUE(pane.get_pending().empty());
  const auto request = m_server.requests().back();
  EXPECT_EQ(request.path, "/v1/chat/completions");
  EXPECT_TRUE(contains(request.body, R"J("model":"fake-model-2","stream":true)J")) << request.body;
  EXPECT_TRUE(contains(request.body, "List the orders"));

  // The next question repeats the conversation; a new session starts over.
  ask("And the customers?");
  EXPECT_TRUE(contains(m_server.requests().back().body, "SELECT id FROM orders;"));
  EXPECT_EQ(pane.get_conversation().size(), 4u);
  tests::click(tests::find_button(GTK_WIDGET(pane.gobj()), "New session"));
  EXPECT_TRUE(pane.get_conversation().empty());
  EXPECT_EQ(output(), "");
  EXPECT_EQ(pane.get_stack().get_visible_child_name(), "welcome");
}

// The answer's text from its header on, each run with the pane's tags on it: "[output]text".
std::string tagged_answer(GtkTextBuffer* buffer) {
  GtkTextIter at, end;
  gtk_text_buffer_get_bounds(buffer, &at, &end);
  GtkTextIter found;
  if (!gtk_text_iter_forward_search(&at, "assistant @", GTK_TEXT_SEARCH_TEXT_ONLY, &found, nullptr, nullptr))
    return "(no answer)";
  at = found;
  std::string result, current;
  for (; !gtk_text_iter_equal(&at, &end); gtk_text_iter_forward_char(&at)) {
    std::string names;
    GSList* tags = gtk_text_iter_get_tags(&at);
    for (GSList* tag = tags; tag; tag = tag->next) {
      gchar* name = nullptr;
      g_object_get(tag->data, "name", &name, nullptr);
      if (name && !g_str_has_prefix(name, "gtksourceview:")) names += name;
      g_free(name);
    }
    g_slist_free(tags);
    if (names != current || result.empty()) result += "[" + names + "]";
    current = names;
    gchar utf8[8] = {};
    g_unichar_to_utf8(gtk_text_iter_get_char(&at), utf8);
    result += utf8;
  }
  return result;
}

TEST_F(ChatPaneTest, AnAnswerInManySmallEventsIsDrawnAsTheWholeAnswerIsAndFollowedToItsEnd) {
  std::string whole;
  for (int paragraph = 0; paragraph < 20; ++paragraph) {
    whole += "Paragraph " + std::to_string(paragraph) +
             ": an index on orders (customer, created) lets the server read the rows in order.\n\n";
    if (paragraph % 4 == 3) whole += "```sql\nSELECT customer, SUM(total) FROM orders GROUP BY customer;\n```\n\n";
  }
  whole += "The end.";
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < whole.size(); at += 3) pieces.push_back(whole.substr(at, 3));

  FakeAiServer::Script script;
  script.deltas = {whole};
  m_server.set_script(script);
  auto& pane = open_pane();
  ask("Whole");
  const std::string expected = tagged_answer(GTK_TEXT_BUFFER(pane.get_host_editor().buffer));
  ASSERT_TRUE(contains(expected, "[output]Paragraph 0") && contains(expected, "The end.")) << expected;

  // The same answer a few characters an event, in bursts over some tenths of a second, with the
  // user scrolling up halfway.
  script.deltas = pieces;
  script.burst = 10;
  script.burst_interval = std::chrono::milliseconds(8);
  script.hold_after = static_cast<int>(pieces.size() / 2);
  m_server.set_script(script);
  pane.button_new_clicked_handler();
  int insertions = 0;
  const gulong counting = g_signal_connect_swapped(pane.get_host_editor().buffer, "insert-text",
                                                   G_CALLBACK(+[](int* count) { ++*count; }), &insertions);
  auto done = std::make_shared<bool>(false);
  pane.ask_async("Pieces", [done](const auto&) { *done = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return m_server.holding(); }));
  auto* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(pane.get_host_editor().editor));
  const auto at_end = [adjustment] {
    return gtk_adjustment_get_value(adjustment) >=
           gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment) - 1;
  };
  EXPECT_TRUE(tests::iterate_until([&] { return gtk_adjustment_get_value(adjustment) > 0 && at_end(); }));
  gtk_adjustment_set_value(adjustment, 0);
  m_server.release();
  ASSERT_TRUE(tests::iterate_until([&] { return *done; }));
  g_signal_handler_disconnect(pane.get_host_editor().buffer, counting);
  EXPECT_EQ(tagged_answer(GTK_TEXT_BUFFER(pane.get_host_editor().buffer)), expected);
  EXPECT_EQ(pane.get_conversation().back()->get_content(), whole);
  // Many events, few drawings: the question, the header and one insertion per batch.
  EXPECT_LT(insertions, static_cast<int>(pieces.size()) / 20) << pieces.size() << " events";
  // Scrolled away, the user stays where they are; the next question is followed again.
  settle();
  EXPECT_EQ(gtk_adjustment_get_value(adjustment), 0);
  m_server.set_script(FakeAiServer::Script{});
  ask("More");
  settle();
  EXPECT_TRUE(at_end());
  EXPECT_TRUE(contains(output(), "More\nassistant @ fake-model-2 22:13:20\nHello from the service.\n"));
  save_png(*m_window, "chat-pane-many-events");
}

TEST_F(ChatPaneTest, ServiceErrorsAndTheTimeoutShowTheirMessages) {
  open_pane();
  m_provider->set_api_key("sk-wrong-0815");
  ask("one");
  EXPECT_TRUE(contains(output(), "The AI service answered 401: Incorrect API key provided: ***.\n")) << output();

  m_provider->set_api_key(KEY);
  FakeAiServer::Script failing;
  failing.status = 500;
  m_server.set_script(failing);
  ask("two");
  EXPECT_TRUE(
      contains(output(), "The AI service answered 500: The server had an error while processing your request.\n"))
      << output();

  FakeAiServer::Script stalled;
  stalled.hold_after = 0;
  m_server.set_script(stalled);
  m_provider->set_timeout_in_seconds(1);
  ask("three");
  EXPECT_TRUE(contains(output(), "The AI service did not answer within 1 seconds.\n")) << output();
  settle();
  save_png(*m_window, "chat-pane-errors");
  // The messages are centred, red and underlined.
  EXPECT_EQ(tags_at("The AI service answered 401"), "error");
}

// A broken proxy in front of the service echoes the request, key and all, in a piece that is no
// JSON: the piece is logged, the key is not.
TEST_F(ChatPaneTest, AnEchoOfTheKeyNeverReachesTheLog) {
  FakeAiServer::Script script;
  script.echo_headers = true;
  m_server.set_script(script);
  auto& pane = open_pane();
  pane.toolbar_clicked_handler(2);
  ask("echo please");
  EXPECT_TRUE(contains(output(), "Hello from the service.")) << output();
  const std::string shown = pane.get_host_message().editor.get_buffer()->get_text();
  EXPECT_TRUE(contains(shown, "authorization: Bearer ***;")) << shown;
  EXPECT_FALSE(contains(shown, KEY));
  m_logged = "authorization: Bearer ***;";
}

// With no network and nothing set up, a service on this computer is added in the preferences and
// asked in the pane that was open all along.
TEST_F(ChatPaneTest, ALocalServiceIsSetUpAndAskedWithNoNetwork) {
  try {
    m_settings->load(m_logs.file("orvandel.json"));
  } catch (const Glib::Error&) {
    // No file yet: the settings keep its path for the save.
  }
  m_settings->set_assistant(setting::AssistantSetting::create());
  FakeAiServer local(FakeAiServer::Flavour::OLLAMA);
  auto& pane = open_pane();
  EXPECT_EQ(g_list_model_get_n_items(adw_combo_row_get_model(pane.get_combo_provider())), 0u);

  AssistantSettingPage* page = nullptr;
  auto* dialog = offline_preferences(page);
  ASSERT_NE(page, nullptr);
  dialog->present();
  adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(dialog->gobj()), "assistant");
  ASSERT_TRUE(tests::iterate_until([&] { return page->get_catalogue() != nullptr; }));

  // The page's own button adds a provider; its group's button a model.
  g_signal_emit_by_name(page->get_button_provider(), "clicked");
  auto* group = page->get_provider_group("");
  ASSERT_NE(group, nullptr);
  gtk_editable_set_text(GTK_EDITABLE(page->get_row(group, "name")), "ollama");
  gtk_editable_set_text(GTK_EDITABLE(page->get_row(group, "title")), "On this computer");
  gtk_editable_set_text(GTK_EDITABLE(page->get_row(group, "api-url")), local.base_url().c_str());
  g_signal_emit_by_name(page->get_row(group, "append"), "clicked");
  GtkWidget* model_row = page->get_row(group, "model:");
  ASSERT_NE(model_row, nullptr);
  GtkWidget* name_entry = name_row(model_row);
  ASSERT_NE(name_entry, nullptr);
  gtk_editable_set_text(GTK_EDITABLE(name_entry), "fake-model-1");
  save_png(*dialog, "assistant-offline-setup");
  dialog->close();
  const bool listed = tests::iterate_until(
      [&] { return g_list_model_get_n_items(adw_combo_row_get_model(pane.get_combo_provider())) == 1; });
  delete dialog;
  ASSERT_TRUE(listed);
  EXPECT_TRUE(contains(m_logs.read("orvandel.json"), "On this computer"));

  adw_combo_row_set_selected(pane.get_combo_provider(), 0);
  ASSERT_TRUE(tests::iterate_until(
      [&] { return pane.get_label_summary().get_text() == "AI Model: [On this computer] fake-model-1"; }));
  FakeAiServer::Script script;
  script.hold_after = 2;
  local.set_script(script);
  auto done = std::make_shared<bool>(false);
  pane.ask_async("Hello?", [done](const auto&) { *done = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return contains(output(), "Hello from") && local.holding(); }));
  EXPECT_FALSE(*done);
  local.release();
  ASSERT_TRUE(tests::iterate_until([&] { return *done; }));
  EXPECT_TRUE(contains(output(), "Hello from the service.")) << output();
  EXPECT_EQ(local.requests().back().path, "/v1/chat/completions");
  settle();
  save_png(*m_window, "chat-pane-local-service");
}

// A provider and a model set up in the preferences are offered at once, in the page's choosers and
// in the chat pane, with the preferences still open. The catalogue that cannot be had is told once a
// session, and not to a user whose only services run on this computer.
TEST_F(ChatPaneTest, WhatThePreferencesSetUpIsOfferedAtOnceAndAMissingCatalogueToldOnce) {
  m_settings->set_assistant(setting::AssistantSetting::create());
  FakeAiServer local(FakeAiServer::Flavour::OLLAMA);
  auto& pane = open_pane();
  AssistantSettingPage* page = nullptr;
  auto visit = [&] {
    auto* dialog = offline_preferences(page);
    dialog->set_default_size(720, 1000);
    dialog->present();
    adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(dialog->gobj()), "assistant");
    EXPECT_TRUE(tests::iterate_until([&] { return page->get_catalogue() != nullptr; }));
    EXPECT_TRUE(tests::laid_out(GTK_WIDGET(dialog->gobj())));
    return dialog;
  };
  auto told = [](setting::PreferencesDialog* dialog, bool expected) {
    auto shown = [&] { return tests::find_label(GTK_WIDGET(dialog->gobj()), "Failed to load AI models") != nullptr; };
    if (expected) return tests::iterate_until(shown);
    EXPECT_TRUE(tests::frame_painted(GTK_WIDGET(dialog->gobj())));
    // Time for the catalogue's failure to show, which it must not.
    tests::iterate_for(std::chrono::milliseconds(500));
    return shown();
  };

  // No service set up yet: the presets are missed.
  auto* dialog = visit();
  EXPECT_TRUE(told(dialog, true));
  ASSERT_TRUE(tests::pointer_click(plain_button(GTK_WIDGET(page->get_button_provider()))));
  auto* group = page->get_provider_group("");
  ASSERT_NE(group, nullptr);
  gtk_editable_set_text(GTK_EDITABLE(page->get_row(group, "name")), "ollama");
  gtk_editable_set_text(GTK_EDITABLE(page->get_row(group, "title")), "On this computer");
  gtk_editable_set_text(GTK_EDITABLE(page->get_row(group, "api-url")), local.base_url().c_str());
  EXPECT_EQ(choices(page->get_combo_provider()), (std::vector<std::string>{"", "On this computer"}));
  EXPECT_EQ(choices(pane.get_combo_provider()), std::vector<std::string>{"On this computer"});

  // The press goes where the group's rows are laid out after the edits.
  ASSERT_TRUE(tests::frame_painted(GTK_WIDGET(dialog->gobj())));
  ASSERT_TRUE(tests::pointer_click(plain_button(page->get_row(group, "append"))));
  GtkWidget* model_row = page->get_row(group, "model:");
  ASSERT_NE(model_row, nullptr);
  GtkWidget* name_entry = name_row(model_row);
  ASSERT_NE(name_entry, nullptr);
  gtk_editable_set_text(GTK_EDITABLE(name_entry), "fake-model-1");
  adw_combo_row_set_selected(page->get_combo_provider(), 1);
  EXPECT_EQ(m_settings->get_assistant()->get_default_provider(), "ollama");
  EXPECT_EQ(choices(page->get_combo_model()), std::vector<std::string>{"fake-model-1"});
  save_png(*dialog, "assistant-offered-at-once");

  // Chosen in the pane while the preferences are still open.
  adw_combo_row_set_selected(pane.get_combo_provider(), 0);
  EXPECT_TRUE(tests::iterate_until([&] {
    return pane.get_label_summary().get_text() == "AI Model: [On this computer] fake-model-1";
  })) << pane.get_label_summary().get_text();
  dialog->close();
  delete dialog;

  // The service on this computer is all there is: nothing is missed.
  dialog = visit();
  EXPECT_FALSE(told(dialog, false));
  EXPECT_EQ(choices(page->get_combo_provider()), (std::vector<std::string>{"", "On this computer"}));
  dialog->close();
  delete dialog;

  // A service elsewhere would miss the presets, but this session was told already.
  auto remote = setting::LanguageProvider::create();
  remote->set_name("remote");
  remote->set_title("Elsewhere");
  remote->set_api_url("https://ai.example.invalid/v1");
  m_settings->get_assistant()->get_providers().push_back(remote);
  dialog = visit();
  EXPECT_FALSE(told(dialog, false));
  dialog->close();
  delete dialog;
}

TEST_F(ChatPaneTest, StopEndsTheTransfer) {
  FakeAiServer::Script script;
  script.hold_after = 1;
  m_server.set_script(script);
  auto& pane = open_pane();
  // Shared with the callback: a late one after a failed wait finds it.
  auto done = std::make_shared<bool>(false);
  pane.ask_async("Long answer please", [done](const auto&) { *done = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return m_server.holding() && contains(output(), "Hello"); }));
  tests::click(GTK_WIDGET(pane.get_button_stop().gobj()));
  ASSERT_TRUE(tests::iterate_until([&] { return *done; }));
  EXPECT_TRUE(contains(output(), "The request was cancelled.\n"));
  EXPECT_TRUE(tests::iterate_until([&] { return m_server.abandoned() == 1; }));
  EXPECT_EQ(m_server.completed(), 0);
  EXPECT_FALSE(pane.get_button_stop().get_sensitive());
}

// A provider's event nested far deeper than any answer is refused as broken; the pane goes on with
// the answer's next events.
TEST_F(ChatPaneTest, AnEventNestedTooDeepIsRefusedAndTheAnswerGoesOn) {
  FakeAiServer::Script script;
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  script.raw_events = {R"({"id":"x","choices":[{"index":0,"delta":{"content":)" + deep + "}}]}", "/'/" + deep + "/'/"};
  m_server.set_script(script);
  auto& pane = open_pane();
  auto& input = pane.get_editor_input();
  input.set_text("deep");
  ASSERT_TRUE(pane.key_press_event_handler(GDK_KEY_Return, 0, Gdk::ModifierType::CONTROL_MASK));
  ASSERT_TRUE(tests::iterate_until([&] { return m_server.requests().size() == 1 && !pane.has_requests(); },
                                   std::chrono::seconds(10)));
  EXPECT_TRUE(contains(output(), "Hello from the service.")) << output();
  settle();
}

TEST_F(ChatPaneTest, ClosingThePaneEndsItsRequestCleanly) {
  FakeAiServer::Script script;
  script.hold_after = 1;
  m_server.set_script(script);
  auto& pane = open_pane();
  bool called = false;
  pane.ask_async("bye", [&](const auto&) { called = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return m_server.holding(); }));
  m_window.reset();
  m_pane = nullptr;
  EXPECT_TRUE(tests::iterate_until([&] { return m_server.abandoned() == 1; }));
  tests::settle();
  // Time for a late callback, which must not come.
  tests::iterate_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(called);
}

TEST_F(ChatPaneTest, SelectionIsAttachedUntilTheUserDropsIt) {
  auto& pane = open_pane();
  pane.update_introduction("SELECT 1");
  EXPECT_TRUE(pane.get_attach_selection().get_visible());
  EXPECT_TRUE(pane.get_attach_selection().get_active());
  pane.get_attach_selection().set_active(false);
  EXPECT_FALSE(pane.get_attach_selection().get_visible());
  EXPECT_EQ(pane.get_introduction(), "");
  ask("no introduction");
  EXPECT_FALSE(contains(m_server.requests().back().body, "SELECT 1"));

  // Control+Return sends the input, an empty one too.
  auto& input = pane.get_editor_input();
  input.set_text("typed question");
  ASSERT_TRUE(pane.key_press_event_handler(GDK_KEY_Return, 0, Gdk::ModifierType::CONTROL_MASK));
  ASSERT_TRUE(tests::iterate_until([&] { return m_server.requests().size() == 2 && !pane.has_requests(); }));
  EXPECT_TRUE(contains(m_server.requests().back().body, "typed question"));
  EXPECT_EQ(input.get_text(), "");
  EXPECT_FALSE(pane.key_press_event_handler(GDK_KEY_Return, 0, Gdk::ModifierType(0)));
  // The toolkit complains about a completion popover closed while it opens.
  settle();
}

// The commands of the worksheet's "AI actions" menu.
class AssistantActionsTest : public ChatPaneTest {
protected:
  void SetUp() override {
    ChatPaneTest::SetUp();
    m_workspace = std::make_unique<tests::TestWorkspace>(m_connection);
    m_workbench = std::make_unique<tests::TestWorkbench>(*m_workspace);
    m_page = dynamic_cast<objects::QueryView*>(
        m_workspace->build_page(contracts::ide::PageType::of<objects::QueryView>("QueryView"), "Query",
                                "orvandel-object-query", "shop", "", "", "", false, false));
    m_workspace->window().present();
    tests::laid_out(GTK_WIDGET(m_workspace->window().gobj()));
    // Tests beside this one select text on the same display: a buffer that loses the primary
    // selection to them would drop its own selection while the request runs.
    gtk_text_buffer_remove_selection_clipboard(GTK_TEXT_BUFFER(m_page->get_view_editor().buffer),
                                               gdk_display_get_primary_clipboard(gdk_display_get_default()));
    m_actions = std::make_unique<actions::QueryActions>(m_page);
  }
  void TearDown() override {
    m_workbench.reset();
    m_workspace.reset();
    ChatPaneTest::TearDown();
  }
  void select(const std::string& text) {
    m_page->set_sql(text);
    m_page->get_view_editor().select_all();
  }
  void activate(const char* name) { m_actions->get_group()->activate_action(name); }
  std::string messages() { return m_page->get_view_message().editor.get_buffer()->get_text(); }

  std::unique_ptr<tests::TestWorkspace> m_workspace;
  std::unique_ptr<tests::TestWorkbench> m_workbench;
  objects::QueryView* m_page = nullptr;
  std::unique_ptr<actions::QueryActions> m_actions;
};

TEST_F(AssistantActionsTest, TextToSqlReplacesTheSelectionWithTheFencedSql) {
  FakeAiServer::Script script;
  script.deltas = {"Here you go:\n```sql\nSELECT * FROM orders WHERE day = CURDATE();\n```\nEnjoy 100%!"};
  m_server.set_script(script);
  ASSERT_NE(m_page, nullptr);
  select("the orders of today");
  activate("text2sql");
  ASSERT_TRUE(tests::iterate_until(
      [&] { return m_page->get_view_editor().get_text() == "SELECT * FROM orders WHERE day = CURDATE();"; }));
  const auto request = m_server.requests().back();
  EXPECT_TRUE(contains(request.body, R"J("stream":false)J")) << request.body;
  EXPECT_TRUE(contains(request.body, "Generate the following text to sql in database ``:\\nthe orders of today"))
      << request.body;
  ASSERT_TRUE(tests::iterate_until([&] { return contains(messages(), "Enjoy 100%!"); }));
  const std::string log = messages();
  EXPECT_TRUE(contains(log, "Me\n")) << log;
  EXPECT_TRUE(contains(log, "assistant\n")) << log;
  save_png(m_workspace->window(), "query-text2sql");

  // Nothing selected: nothing asked.
  const auto asked = m_server.requests().size();
  m_page->set_sql("SELECT 1");
  activate("format");
  tests::settle();
  // Time for a question to reach the service, which none must.
  tests::iterate_for(std::chrono::milliseconds(100));
  EXPECT_EQ(m_server.requests().size(), asked);

  // A failure goes to the message view.
  FakeAiServer::Script failing;
  failing.status = 500;
  failing.error_message = "overloaded";
  m_server.set_script(failing);
  select("SELECT 1");
  activate("compact");
  ASSERT_TRUE(tests::iterate_until([&] { return contains(messages(), "The AI service answered 500: overloaded"); }));
  EXPECT_EQ(m_page->get_view_editor().get_text(), "SELECT 1");
}

// The answer of a command that is no question to the pane goes through the default handling,
// which logs a piece that is no JSON: masked as well.
TEST_F(AssistantActionsTest, AnEchoedKeyIsMaskedInTheWorksheetsAnswerToo) {
  FakeAiServer::Script script;
  script.echo_headers = true;
  script.deltas = {"```sql\nSELECT 2\n```"};
  m_server.set_script(script);
  select("SELECT 1");
  activate("format");
  ASSERT_TRUE(tests::iterate_until([&] { return m_page->get_view_editor().get_text() == "SELECT 2"; }));
  m_logged = "Invalid JSON response received";
}

TEST_F(AssistantActionsTest, ChatCommandsAskInThePaneAboutTheSelection) {
  auto& pane = open_pane();
  bool shown = false;
  m_actions->set_pane_target({[&] { return &pane; }, [&] { shown = true; }});
  pane.get_conversation().push_back(TalkAction::create("user", "old question", ""));

  select("SELECT * FROM t");
  activate("session");
  EXPECT_TRUE(shown);
  EXPECT_EQ(pane.get_introduction(), "SELECT * FROM t");
  EXPECT_TRUE(pane.get_conversation().empty());
  tests::settle();
  // Time for a question to reach the service, which none must.
  tests::iterate_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(m_server.requests().empty());

  activate("fixcode");
  ASSERT_TRUE(tests::iterate_until([&] { return !m_server.requests().empty() && !pane.has_requests(); }));
  const std::string body = m_server.requests().back().body;
  EXPECT_TRUE(contains(body, R"J({"type":"text","text":"SELECT * FROM t"},{"type":"text","text":"The SQL statement)J"))
      << body;
  EXPECT_FALSE(contains(body, "old question"));
  // Once answered, the selection is no longer attached.
  EXPECT_EQ(pane.get_introduction(), "");
}

}  // namespace
}  // namespace orvandel::interface::assistant::chat_pane_gui_test
