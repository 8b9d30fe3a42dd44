/*
 * Pins down the request bodies that OpenAIMessage builds from a conversation, a question and
 * optional attachments. The chat and completion tests compare whole JSON strings, so a change of
 * key order or spacing fails them too. The history test looks for fragments instead, to see which
 * old messages go along and when a schema is repeated. A builder works on the conversation it was
 * given, not on a snapshot, so later changes to the list show up in the body.
 */
#include "interface/assistant/open_ai_message.hpp"

#include <algorithm>

#include <glib.h>
#include <gtest/gtest.h>

namespace orvandel::interface::assistant::open_ai_message_test {
namespace {

std::shared_ptr<TalkAction> message(const std::string& role, const std::string& content) {
  return TalkAction::create(role, content, role == "user" ? "" : "chatcmpl-1");
}

TEST(OpenAIMessage, ChatBodiesByteForByte) {
  Conversation conversation;
  OpenAIMessage builder(conversation);
  EXPECT_EQ(
      builder.build_chat("openai", "gpt-4o", "Why?", "", "", true),
      R"J({"model":"gpt-4o","stream":true,"messages":[{"role":"user","content":[{"type":"text","text":"Why?"}]}]})J");
  // An empty question still ends the body.
  EXPECT_EQ(
      builder.build_chat("ollama", "llama3", "", "", "", false),
      R"J({"model":"llama3","stream":false,"messages":[{"role":"user","content":[{"type":"text","text":""}]}]})J");

  // The builder made above must pick these up, so the conversation has to outlive it. The expected
  // order is history, schema, second attachment, question, the last three as parts of one user
  // message.
  conversation = {message("user", "Hi"), message("assistant", "Hello \"there\"\n")};
  EXPECT_EQ(builder.build_chat("openai", "m", "Fix it", "CREATE TABLE t (id int)", "SELECT 1", true),
            R"J({"model":"m","stream":true,"messages":[)J"
            R"J({"role":"user","content":[{"type":"text","text":"Hi"}]},)J"
            R"J({"role":"assistant","content":[{"type":"text","text":"Hello \"there\"\n"}]},)J"
            R"J({"role":"user","content":[{"type":"text","text":"CREATE TABLE t (id int)"},)J"
            R"J({"type":"text","text":"SELECT 1"},{"type":"text","text":"Fix it"}]}]})J");
  // "deepseek" in any letter case takes plain text, each attachment a message of its own.
  EXPECT_EQ(builder.build_chat("DeepSeek", "deepseek-chat", "Fix it", "CREATE TABLE t (id int)", "SELECT 1", false),
            R"J({"model":"deepseek-chat","stream":false,"messages":[)J"
            R"J({"role":"user","content":"Hi"},{"role":"assistant","content":"Hello \"there\"\n"},)J"
            R"J({"role":"user","content":"CREATE TABLE t (id int)"},{"role":"user","content":"SELECT 1"},)J"
            R"J({"role":"user","content":"Fix it"}]})J");
}

TEST(OpenAIMessage, CompletionBodiesByteForByte) {
  Conversation conversation{message("user", "ignored")};
  OpenAIMessage builder(conversation);
  EXPECT_EQ(builder.build_completion("ollama", "codellama", "SELECT", "", "CREATE TABLE t (a int)", "-- x", true),
            R"J({"model":"codellama","prompt":"SELECT","suffix":"","stream":true})J");
  // Against the call above, the provider is spelt with a capital and stream is false; the prompt
  // is now an array with both context texts ahead of the text to complete. The message "ignored"
  // appears in neither body.
  EXPECT_EQ(
      builder.build_completion("Ollama", "codellama", "SELECT", "", "CREATE TABLE t (a int)", "-- x", false),
      R"J({"model":"codellama","prompt":["CREATE TABLE t (a int)","-- x","SELECT"],"suffix":"","stream":false})J");
  // Empty context texts leave no empty elements in the array.
  EXPECT_EQ(builder.build_completion("openai", "m", "SELECT", "", "", "", false),
            R"J({"model":"m","prompt":["SELECT"],"suffix":"","stream":false})J");
}

TEST(OpenAIMessage, HistoryIsTheLastFifteenInTimeOrderAndASchemaIsSentOnce) {
  Conversation conversation;
  for (int i = 0; i < 20; ++i) {
    conversation.push_back(message(i % 2 ? "assistant" : "user", "m" + std::to_string(i)));
    // A clock tick apart.
    while (g_get_monotonic_time() <= conversation.back()->get_timestamp()) {
    }
  }
  // Given out of order, the messages are sorted by their time first.
  std::reverse(conversation.begin(), conversation.end());
  OpenAIMessage builder(conversation);
  const std::string body = builder.build_content_simple("x", "m", "q", "", "", false);
  // Twenty messages less fifteen leaves m0 to m4 out, so m5, an assistant message because 5 is
  // odd, comes first.
  EXPECT_EQ(body.find("\"m4\""), std::string::npos) << body;
  EXPECT_NE(body.find(R"J({"role":"assistant","content":"m5"},{"role":"user","content":"m6"})J"), std::string::npos);
  EXPECT_NE(body.find(R"J("content":"m19"},{"role":"user","content":"q"}]})J"), std::string::npos) << body;
  // The reversed list began with m19; m0 in front shows that the builder sorted the caller's own
  // conversation.
  EXPECT_EQ(conversation.front()->get_content(), "m0");

  // A schema in a user message of the window was sent; outside the window, or from the assistant,
  // it goes again.
  const std::string schema = "CREATE TABLE t (id int)";
  auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (auto at = text.find(schema); at != std::string::npos; at = text.find(schema, at + 1)) ++n;
    return n;
  };
  Conversation inside{message("user", schema), message("assistant", "ok")};
  OpenAIMessage with_inside(inside);
  // One copy is the history's own; a second would be the attachment sent again.
  EXPECT_EQ(count(with_inside.build_content_array("x", "m", "q", schema, "", false)), 1u);
  Conversation answer_only{message("assistant", schema)};
  OpenAIMessage with_answer(answer_only);
  EXPECT_EQ(count(with_answer.build_content_array("x", "m", "q", schema, "", false)), 2u);
  Conversation outside{message("user", schema)};
  // Fifteen newer messages push the schema, the oldest of sixteen, out of the window, so the
  // single copy found below is the new attachment.
  for (int i = 0; i < 15; ++i) outside.push_back(message("assistant", "a"));
  OpenAIMessage with_outside(outside);
  EXPECT_EQ(count(with_outside.build_content_array("x", "m", "q", schema, "", false)), 1u);
}

}  // namespace
}  // namespace orvandel::interface::assistant::open_ai_message_test
