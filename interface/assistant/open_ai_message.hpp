#pragma once

#include <string>

#include "interface/assistant/talk_action.hpp"

typedef struct _JsonBuilder JsonBuilder;
typedef struct _JsonGenerator JsonGenerator;

namespace orvandel::interface::assistant {

// Writes the JSON bodies of requests to an OpenAI-compatible service over a conversation: a chat
// body that repeats the last HISTORY messages and adds the new question, or a completion body.
// A provider named "deepseek" (any letter case) gets plain-text message contents; one named exactly
// "ollama" gets a plain-text completion prompt. Bodies are one line of compact JSON.
//
// `provider` is the provider's name, `dbschema` the definitions of attached objects and
// `introduction` an attached text, both possibly empty. The conversation is borrowed (its owner
// outlives the builder) and sorted in place by time.
class OpenAIMessage {
public:
  static constexpr std::size_t HISTORY = 15;

  explicit OpenAIMessage(Conversation& conversation);
  virtual ~OpenAIMessage();
  OpenAIMessage(const OpenAIMessage&) = delete;
  OpenAIMessage& operator=(const OpenAIMessage&) = delete;

  virtual std::string build_chat(const std::string& provider, const std::string& model, const std::string& prompt,
                                 const std::string& dbschema, const std::string& introduction, bool stream);
  virtual std::string build_completion(const std::string& provider, const std::string& model, const std::string& prompt,
                                       const std::string& suffix, const std::string& dbschema,
                                       const std::string& introduction, bool stream);
  // Every content an array of text parts.
  virtual std::string build_content_array(const std::string& provider, const std::string& model,
                                          const std::string& prompt, const std::string& dbschema,
                                          const std::string& introduction, bool stream);
  // Every content a plain text.
  virtual std::string build_content_simple(const std::string& provider, const std::string& model,
                                           const std::string& prompt, const std::string& dbschema,
                                           const std::string& introduction, bool stream);

private:
  // Sorts the conversation and gives the first index of the window; `schema_sent` tells whether a
  // user message of the window already holds `dbschema`.
  std::size_t window(const std::string& dbschema, bool& schema_sent);
  void begin(const std::string& model);
  // Opens a chat body up to its list of messages; the first index of the window.
  std::size_t begin_chat(const std::string& model, bool stream, const std::string& dbschema, bool& schema_sent);
  std::string finish();

  Conversation& m_conversation;
  JsonBuilder* m_builder;
  JsonGenerator* m_generator;
};

}  // namespace orvandel::interface::assistant
