/*
 * Checks how the assistant settings, their providers and their models are stored as JSON and
 * behave in memory. Two helpers carry most tests: one turns a record into compact JSON text, the
 * other parses text back into a record, so a test can compare exact output or send a whole tree
 * through both. The remaining tests work on the objects directly, covering lookups by name and
 * title and change notification. No file or widget is involved.
 */
#include "interface/setting/assistant_setting.hpp"

#include <json-glib/json-glib.h>

#include <gtest/gtest.h>

#include "interface/setting/language_model.hpp"
#include "interface/setting/language_provider.hpp"

namespace orvandel::interface::setting::assistant_setting_test {
namespace {

// The record writes only its members, so the enclosing object is opened and closed here. Passing
// FALSE turns pretty printing off, which the exact comparisons below depend on. The text is copied
// into a std::string before the GLib buffer is freed.
template <class T> std::string to_text(const T& record) {
  JsonBuilder* builder = json_builder_new();
  json_builder_begin_object(builder);
  record.write_json(builder);
  json_builder_end_object(builder);
  JsonNode* root = json_builder_get_root(builder);
  gchar* text = json_to_string(root, FALSE);
  std::string result = text;
  g_free(text);
  json_node_unref(root);
  g_object_unref(builder);
  return result;
}

// The JSON object is borrowed from the root node, so the record must be read before the node is
// released.
template <class T> std::shared_ptr<T> from_text(const std::string& text) {
  JsonNode* root = json_from_string(text.c_str(), nullptr);
  EXPECT_TRUE(root && JSON_NODE_HOLDS_OBJECT(root)) << text;
  auto record = T::read_json(json_node_get_object(root));
  json_node_unref(root);
  return record;
}

std::shared_ptr<LanguageProvider> provider(const std::string& name, const std::string& title) {
  auto p = LanguageProvider::create();
  p->set_name(name);
  p->set_title(title);
  return p;
}

TEST(AssistantSetting, DefaultsAreLeftOutButTextAndListsAreAlwaysWritten) {
  EXPECT_EQ(to_text(*LanguageProvider::create()),
            R"J({"name":"","title":"","api-url":"","api-key":"","locale":"","models":[]})J");
  EXPECT_EQ(from_text<LanguageProvider>(R"J({"name":"x"})J")->get_timeout_in_seconds(), 120);

  auto model = LanguageModel::create();
  model->set_name("gpt-4o");
  // 4096 differs from the default and is written, while the untouched input limit is left out.
  model->set_max_output_tokens(4096);
  EXPECT_EQ(to_text(*model), R"J({"name":"gpt-4o","version":"","max-output-tokens":4096})J");
  EXPECT_EQ(from_text<LanguageModel>(R"J({"name":"m"})J")->get_max_input_tokens(), 128000);

  EXPECT_EQ(to_text(*AssistantSetting::create()), R"J({"default-provider":"","default-model":"","providers":[]})J");
}

TEST(AssistantSetting, RoundTripKeepsEverythingAndStoresTheKeyEncrypted) {
  auto setting = AssistantSetting::create();
  setting->set_default_provider("openai");
  setting->set_default_model("gpt-4o");
  auto openai = provider("openai", "OpenAI");
  openai->set_api_url("https://api.example.com/v1");
  openai->set_api_key("sk-secret-4711");
  openai->set_timeout_in_seconds(30);
  openai->set_ca_file("/etc/ssl/own.pem");
  auto model = LanguageModel::create();
  model->set_name("gpt-4o");
  model->set_version("2024-08");
  model->set_max_input_tokens(64000);
  openai->get_models().push_back(model);
  setting->get_providers().push_back(openai);
  setting->get_providers().push_back(provider("ollama", "Ollama"));

  const std::string text = to_text(*setting);
  EXPECT_EQ(text.find("sk-secret-4711"), std::string::npos) << text;
  auto again = from_text<AssistantSetting>(text);
  // Only the lengths are compared, so the test does not require two encryptions of the same key to
  // give identical text.
  EXPECT_EQ(to_text(*again).size(), text.size());
  EXPECT_EQ(again->get_default_provider(), "openai");
  EXPECT_EQ(again->get_default_model(), "gpt-4o");
  ASSERT_EQ(again->get_providers().size(), 2u);
  auto read = again->get_providers()[0];
  EXPECT_EQ(read->get_api_key(), "sk-secret-4711");
  EXPECT_EQ(read->get_api_url(), "https://api.example.com/v1");
  EXPECT_EQ(read->get_timeout_in_seconds(), 30);
  EXPECT_EQ(read->get_ca_file(), "/etc/ssl/own.pem");
  ASSERT_EQ(read->get_models().size(), 1u);
  EXPECT_EQ(read->get_models()[0]->get_version(), "2024-08");
  EXPECT_EQ(read->get_models()[0]->get_max_input_tokens(), 64000);
  // The output limit was never set, so it was not stored and comes back as the default.
  EXPECT_EQ(read->get_models()[0]->get_max_output_tokens(), 128000);
  EXPECT_EQ(again->get_providers()[1]->get_api_key(), "");

  // A key an older file holds in the clear is read as it is and encrypted when written again.
  auto plain = from_text<LanguageProvider>(R"J({"name":"old","api-key":"plain-key-1"})J");
  EXPECT_EQ(plain->get_api_key(), "plain-key-1");
  EXPECT_EQ(to_text(*plain).find("plain-key-1"), std::string::npos);

  // A copy is independent of its source.
  auto copy = openai->copy();
  copy->get_models().clear();
  copy->set_api_key("other");
  EXPECT_EQ(openai->get_models().size(), 1u);
  EXPECT_EQ(copy->get_name(), "openai");
  EXPECT_EQ(openai->get_api_key(), "sk-secret-4711");
}

TEST(AssistantSetting, ReadingSkipsWhatIsNotAListOfObjects) {
  EXPECT_TRUE(from_text<AssistantSetting>(R"J({"providers":{"name":"x"}})J")->get_providers().empty());
  // The number 7 is skipped, the unknown member is ignored, and a timeout of the wrong type falls
  // back to 120.
  auto read = from_text<LanguageProvider>(R"J({"models":[7,{"name":"m1","unknown":true}],"timeout-in-seconds":"x"})J");
  ASSERT_EQ(read->get_models().size(), 1u);
  EXPECT_EQ(read->get_models()[0]->get_name(), "m1");
  EXPECT_EQ(read->get_timeout_in_seconds(), 120);
}

TEST(AssistantSetting, LookupsAreExactAndTakeTheFirstMatch) {
  auto setting = AssistantSetting::create();
  auto first = provider("ollama", "Local");
  // The first two share a name, the first and third a title. Comparing shared pointers proves that
  // the very first object is returned, not an equal one.
  setting->get_providers() = {first, provider("ollama", "Second"), provider("OpenAI", "Local")};
  EXPECT_EQ(setting->get_provider("ollama"), first);
  // Case counts: "OpenAI" is in the list, yet "openai" finds nothing.
  EXPECT_EQ(setting->get_provider("openai"), nullptr);
  EXPECT_EQ(setting->get_provider_with_title("Local"), first);
  EXPECT_EQ(setting->get_provider_with_title("local"), nullptr);
}

TEST(AssistantSetting, OnlyARealChangeNotifies) {
  auto model = LanguageModel::create();
  std::vector<std::string> changed;
  model->signal_notify().connect([&](const std::string& name) { changed.push_back(name); });
  // Both values equal what a new model already holds, so neither call may notify.
  model->set_name("");
  model->set_max_input_tokens(128000);
  EXPECT_TRUE(changed.empty());
  model->set_max_input_tokens(4096);
  // The signal carries the property name with underscores, unlike the hyphenated JSON member, and
  // is sent once for the change.
  EXPECT_EQ(changed, std::vector<std::string>{"max_input_tokens"});
}

}  // namespace
}  // namespace orvandel::interface::setting::assistant_setting_test
