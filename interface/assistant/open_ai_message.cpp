/*
 * Turns a conversation and a new question into the JSON text of a request. A chat body passes
 * through window, which sorts the messages and picks the recent ones, then begin, which opens the
 * root object, then one of two message layouts, and last finish, which closes the root and gives
 * the text. Every body goes through the same m_builder and m_generator, so two builds on one
 * object must not overlap. The new question is written to the body only; adding it to the
 * conversation is left to the caller.
 */
#include "interface/assistant/open_ai_message.hpp"

#include <algorithm>

#include <glibmm/ustring.h>
#include <json-glib/json-glib.h>

namespace orvandel::interface::assistant {

OpenAIMessage::OpenAIMessage(Conversation& conversation)
    : m_conversation(conversation), m_builder(json_builder_new()), m_generator(json_generator_new()) {
  json_generator_set_pretty(m_generator, FALSE);
}

OpenAIMessage::~OpenAIMessage() {
  g_object_unref(m_generator);
  g_object_unref(m_builder);
}

std::string OpenAIMessage::build_chat(const std::string& provider, const std::string& model, const std::string& prompt,
                                      const std::string& dbschema, const std::string& introduction, bool stream) {
  if (Glib::ustring(provider).lowercase() == "deepseek")
    return build_content_simple(provider, model, prompt, dbschema, introduction, stream);
  return build_content_array(provider, model, prompt, dbschema, introduction, stream);
}

std::size_t OpenAIMessage::window(const std::string& dbschema, bool& schema_sent) {
  // Sorts the borrowed conversation itself, so indexes taken before this call may point at other
  // messages after it. The stable sort keeps messages with equal timestamps in their present
  // order.
  std::stable_sort(m_conversation.begin(), m_conversation.end(),
                   [](const auto& a, const auto& b) { return a->get_timestamp() < b->get_timestamp(); });
  // With 20 messages the window starts at 5 and covers 5 to 19; with 15 or fewer it starts at 0.
  // The size is compared first because the unsigned subtraction would wrap.
  const std::size_t start = m_conversation.size() > HISTORY ? m_conversation.size() - HISTORY : 0;
  schema_sent = false;
  for (std::size_t i = start; i < m_conversation.size(); ++i) {
    const auto& message = m_conversation[i];
    // Only the window counts: definitions sent in an older message are sent again, since the
    // service no longer sees them. An empty dbschema is found in any text, so schema_sent says
    // nothing then and the callers test dbschema.empty() themselves.
    if (message->get_role() == "user" && message->get_content().find(dbschema) != std::string::npos) schema_sent = true;
  }
  return start;
}

void OpenAIMessage::begin(const std::string& model) {
  // The builder still holds the previous body; without the reset a second one could not be
  // started.
  json_builder_reset(m_builder);
  json_builder_begin_object(m_builder);
  json_builder_set_member_name(m_builder, "model");
  json_builder_add_string_value(m_builder, model.c_str());
}

std::string OpenAIMessage::finish() {
  json_builder_end_object(m_builder);
  // json-glib gives a root only when every object and array has been closed, so each builder
  // method must balance its begin and end calls before it gets here. The node is owned here and
  // released below.
  JsonNode* root = json_builder_get_root(m_builder);
  json_generator_set_root(m_generator, root);
  gchar* text = json_generator_to_data(m_generator, nullptr);
  std::string result = text ? text : "";
  g_free(text);
  // Drops the generator's hold on the tree, so the conversation's text does not stay in memory
  // until the next body.
  json_generator_set_root(m_generator, nullptr);
  json_node_unref(root);
  return result;
}

namespace {

void add_member(JsonBuilder* builder, const char* name, const std::string& value) {
  json_builder_set_member_name(builder, name);
  json_builder_add_string_value(builder, value.c_str());
}

void add_stream(JsonBuilder* builder, bool stream) {
  json_builder_set_member_name(builder, "stream");
  json_builder_add_boolean_value(builder, stream);
}

void add_text_part(JsonBuilder* builder, const std::string& text) {
  json_builder_begin_object(builder);
  add_member(builder, "type", "text");
  add_member(builder, "text", text);
  json_builder_end_object(builder);
}

void add_simple_message(JsonBuilder* builder, const std::string& role, const std::string& content) {
  json_builder_begin_object(builder);
  add_member(builder, "role", role);
  add_member(builder, "content", content);
  json_builder_end_object(builder);
}

}  // namespace

// Leaves the root object and the "messages" array open: the caller adds its messages, ends the
// array and then calls finish, which closes the root.
std::size_t OpenAIMessage::begin_chat(const std::string& model, bool stream, const std::string& dbschema,
                                      bool& schema_sent) {
  const std::size_t start = window(dbschema, schema_sent);
  begin(model);
  add_stream(m_builder, stream);
  json_builder_set_member_name(m_builder, "messages");
  json_builder_begin_array(m_builder);
  return start;
}

std::string OpenAIMessage::build_content_array(const std::string&, const std::string& model, const std::string& prompt,
                                               const std::string& dbschema, const std::string& introduction,
                                               bool stream) {
  bool schema_sent = false;
  const std::size_t start = begin_chat(model, stream, dbschema, schema_sent);
  for (std::size_t i = start; i < m_conversation.size(); ++i) {
    json_builder_begin_object(m_builder);
    add_member(m_builder, "role", m_conversation[i]->get_role());
    json_builder_set_member_name(m_builder, "content");
    json_builder_begin_array(m_builder);
    add_text_part(m_builder, m_conversation[i]->get_content());
    json_builder_end_array(m_builder);
    json_builder_end_object(m_builder);
  }
  json_builder_begin_object(m_builder);
  add_member(m_builder, "role", "user");
  json_builder_set_member_name(m_builder, "content");
  json_builder_begin_array(m_builder);
  // Definitions, introduction and question become parts of one user message, in that order. With
  // both texts empty the message has the question as its single part.
  if (!dbschema.empty() && !schema_sent) add_text_part(m_builder, dbschema);
  if (!introduction.empty()) add_text_part(m_builder, introduction);
  add_text_part(m_builder, prompt);
  json_builder_end_array(m_builder);
  json_builder_end_object(m_builder);
  json_builder_end_array(m_builder);
  return finish();
}

std::string OpenAIMessage::build_content_simple(const std::string&, const std::string& model, const std::string& prompt,
                                                const std::string& dbschema, const std::string& introduction,
                                                bool stream) {
  bool schema_sent = false;
  const std::size_t start = begin_chat(model, stream, dbschema, schema_sent);
  for (std::size_t i = start; i < m_conversation.size(); ++i)
    add_simple_message(m_builder, m_conversation[i]->get_role(), m_conversation[i]->get_content());
  // Here the extra texts are user messages of their own, ahead of the question. A conversation of
  // 20 messages thus gives at most 15 + 3 = 18 entries.
  if (!dbschema.empty() && !schema_sent) add_simple_message(m_builder, "user", dbschema);
  if (!introduction.empty()) add_simple_message(m_builder, "user", introduction);
  add_simple_message(m_builder, "user", prompt);
  json_builder_end_array(m_builder);
  return finish();
}

std::string OpenAIMessage::build_completion(const std::string& provider, const std::string& model,
                                            const std::string& prompt, const std::string& suffix,
                                            const std::string& dbschema, const std::string& introduction, bool stream) {
  begin(model);
  json_builder_set_member_name(m_builder, "prompt");
  // The single string carries the prompt alone; dbschema and introduction go only into the array
  // form. Neither form reads the conversation.
  if (provider == "ollama") {
    json_builder_add_string_value(m_builder, prompt.c_str());
  } else {
    json_builder_begin_array(m_builder);
    if (!dbschema.empty()) json_builder_add_string_value(m_builder, dbschema.c_str());
    if (!introduction.empty()) json_builder_add_string_value(m_builder, introduction.c_str());
    json_builder_add_string_value(m_builder, prompt.c_str());
    json_builder_end_array(m_builder);
  }
  add_member(m_builder, "suffix", suffix);
  add_stream(m_builder, stream);
  return finish();
}

}  // namespace orvandel::interface::assistant
