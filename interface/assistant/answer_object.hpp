#pragma once

#include <string>
#include <vector>

#include <glib.h>

namespace orvandel::interface::assistant {

// One answer object of an AI service as the chat pane draws it, read on the request's worker so
// that the main loop only draws.
struct AnswerObject {
  struct Choice {
    std::string role, content, reasoning, finish;
    bool goes_on = true;
  };
  std::string raw;
  // The parser's message when the object is no JSON.
  std::string failure;
  bool has_choices = false;
  std::string id, model;
  bool has_model = false;
  gint64 created = 0;
  std::vector<Choice> choices;

  // Reads `chunk`: the members the pane uses, with the fallbacks of a general JSON reader (a
  // member of another type reads as empty, a later duplicate wins).
  static AnswerObject read(const std::string& chunk);
  // The same through the general JSON parser alone; what `read` answers for what it does not take
  // itself.
  static AnswerObject read_generally(const std::string& chunk);
  // The fast path alone: false for anything it leaves to the general parser (no JSON, escapes that
  // decode to NUL or a lone surrogate, numbers it does not read exactly, deep nesting).
  static bool read_quickly(const std::string& chunk, AnswerObject& object);
};

}  // namespace orvandel::interface::assistant
