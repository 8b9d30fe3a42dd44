/*
 * Reads one JSON chunk of an assistant's answer into an AnswerObject. A hand-written scanner makes
 * a single pass over the text and picks out the few members needed; whatever it refuses is read
 * again from the start by json-glib. Both readers follow the same rules for missing, null and
 * wrongly typed members, so a change to one has to be made in the other. The scanner's helpers
 * share one cursor, and each has to consume exactly its own value for the next to start in the
 * right place.
 */
#include "interface/assistant/answer_object.hpp"

#include <glibmm/i18n.h>
#include <json-glib/json-glib.h>

#include "vossa/helpers/json_guard.hpp"

namespace orvandel::interface::assistant {

namespace {

// The text of a string member; "" when it is absent, null or of another type.
std::string text_member(JsonObject* object, const char* name) {
  JsonNode* node = object ? json_object_get_member(object, name) : nullptr;
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return "";
  return json_node_get_string(node);
}

// Gives null for an absent member or one of another type. The object still belongs to the parser's
// tree.
JsonObject* object_member(JsonObject* object, const char* name) {
  JsonNode* node = json_object_get_member(object, name);
  return node && JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
}

// A strict reader of the JSON text for the few members an answer object is read for; it gives up
// (false) on anything unusual, which the general parser then reads.
class Scanner {
public:
  // Keeps pointers into the caller's text, which has to outlive the scanner and need not end in a
  // NUL.
  Scanner(const char* begin, const char* end) : m_p(begin), m_end(end) {}

  // Bounds the recursion of skip_value(), and with it the stack a deeply nested text can use.
  // Deeper text makes the quick reading give up.
  static constexpr int MAX_DEPTH = 32;

  // Gives '\0' at the end of the text, which matches no JSON token, so callers need no separate
  // test for the end.
  char peek() {
    skip_space();
    return m_p < m_end ? *m_p : '\0';
  }
  // Moves past `c` only when it is next; otherwise just the white space before it is consumed, so
  // another token can be tried.
  bool take(char c) {
    skip_space();
    if (m_p == m_end || *m_p != c) return false;
    ++m_p;
    return true;
  }
  bool at_end() {
    skip_space();
    return m_p == m_end;
  }

  // A string, decoded into `out` unless it is null.
  bool string(std::string* out) {
    if (!take('"')) return false;
    if (out) out->clear();
    for (;;) {
      const char* start = m_p;
      while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20) ++m_p;
      // Plain characters are appended a whole run at a time; the loop above stops at a quote, a
      // backslash, a control character or the end.
      if (out) out->append(start, m_p);
      if (m_p == m_end) return false;
      const char c = *m_p++;
      if (c == '"') return true;
      // A raw control character ends up here as well, since JSON allows it in a string only as an
      // escape.
      if (c != '\\' || m_p == m_end) return false;
      const char escape = *m_p++;
      char plain;
      switch (escape) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
          gunichar code;
          // A low surrogate without a high one before it is refused, and so is the character 0.
          if (!hex4(code) || code == 0 || (code >= 0xDC00 && code < 0xE000)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            gunichar low;
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') return false;
            m_p += 2;
            if (!hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          if (out) {
            char utf8[6];
            // g_unichar_to_utf8 returns the number of bytes and writes no terminator, so the
            // length has to be passed on.
            out->append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(code, utf8)));
          }
          // Goes on with the next run, past the push_back below: `plain` has no value for this
          // escape.
          continue;
        }
        default: return false;
      }
      if (out) out->push_back(plain);
    }
  }

  // A number; `integer` is set when it is a plain integer that fits, else `exact` is cleared.
  bool number(gint64& integer, bool& exact) {
    skip_space();
    const char* start = m_p;
    if (m_p < m_end && *m_p == '-') ++m_p;
    const char* digits = m_p;
    if (m_p == m_end || !g_ascii_isdigit(*m_p)) return false;
    // Nothing may follow a leading zero but a fraction or an exponent. In "012" the number ends
    // after the 0, and the caller then fails on the 1.
    if (*m_p == '0') ++m_p;
    else
      while (m_p < m_end && g_ascii_isdigit(*m_p)) ++m_p;
    // Up to 18 digits, sign not counted, fit a gint64 whatever they are: the largest,
    // 999999999999999999, is below 2^63 - 1, about 9.22 * 10^18.
    exact = m_p - digits <= 18;
    if (m_p < m_end && *m_p == '.') {
      exact = false;
      if (++m_p == m_end || !g_ascii_isdigit(*m_p)) return false;
      while (m_p < m_end && g_ascii_isdigit(*m_p)) ++m_p;
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
      exact = false;
      ++m_p;
      if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
      const char* exponent = m_p;
      while (m_p < m_end && g_ascii_isdigit(*m_p)) ++m_p;
      // An exponent needs one to three digits; a longer one makes the reading fail.
      if (m_p == exponent || m_p - exponent > 3) return false;
    }
    // Copied first because g_ascii_strtoll needs a terminated string. When `exact` is false,
    // `integer` keeps its old value.
    if (exact) integer = g_ascii_strtoll(std::string(start, m_p).c_str(), nullptr, 10);
    return true;
  }

  bool word(const char* text) {
    skip_space();
    const std::size_t size = std::char_traits<char>::length(text);
    // The length is compared first so that the comparison cannot run past the end. What follows
    // the word is not looked at: in "nullx" the caller fails on the x.
    if (static_cast<std::size_t>(m_end - m_p) < size || std::char_traits<char>::compare(m_p, text, size) != 0)
      return false;
    m_p += size;
    return true;
  }

  // Skipping still checks the syntax, as it uses the same functions as reading; a malformed member
  // nobody needs therefore fails the quick reading too.
  bool skip_value(int depth) {
    if (depth > MAX_DEPTH) return false;
    switch (peek()) {
      case '"': return string(nullptr);
      case '{': return object([&](const std::string&) { return skip_value(depth + 1); });
      case '[': return array([&] { return skip_value(depth + 1); });
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: {
        gint64 integer;
        bool exact;
        return number(integer, exact);
      }
    }
  }

  // An object; `member` reads or skips the value of each member, given its name.
  template <typename Member> bool object(Member&& member) {
    if (!take('{')) return false;
    if (take('}')) return true;
    std::string name;
    do {
      // After a comma another name must follow, so a trailing comma as in {"a":1,} is refused
      // here.
      if (!string(&name) || !take(':') || !member(name)) return false;
    } while (take(','));
    return take('}');
  }

  template <typename Element> bool array(Element&& element) {
    if (!take('[')) return false;
    if (take(']')) return true;
    do {
      if (!element()) return false;
    } while (take(','));
    return take(']');
  }

private:
  void skip_space() {
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
  }

  // Takes exactly four hexadecimal digits, in either case. The cursor may have moved when it
  // fails, which is harmless because a failure ends the whole scan.
  bool hex4(gunichar& code) {
    if (m_end - m_p < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = g_ascii_xdigit_value(*m_p++);
      if (digit < 0) return false;
      code = code * 16 + static_cast<gunichar>(digit);
    }
    return true;
  }

  const char* m_p;
  const char* m_end;
};

// A string member: its text, or "" when it holds another type.
bool text_value(Scanner& scanner, std::string& text) {
  if (scanner.peek() == '"') return scanner.string(&text);
  text.clear();
  return scanner.skip_value(1);
}

// The members of a "delta" or "message" object.
struct Delta {
  bool is_object = false;
  bool has_role = false;
  std::string role, content, reasoning;
};

bool read_delta(Scanner& scanner, Delta& delta) {
  // Anything but an object is skipped and leaves is_object false, which lets read_choice() fall
  // back to the other member.
  if (scanner.peek() != '{') return scanner.skip_value(2);
  delta = Delta{};
  delta.is_object = true;
  bool seen[3] = {};
  return scanner.object([&](const std::string& name) {
    int which = name == "role" ? 0 : name == "content" ? 1 : name == "reasoning_content" ? 2 : -1;
    if (which < 0) return scanner.skip_value(3);
    // A repeated member is left to the general parser.
    if (seen[which]) return false;
    seen[which] = true;
    // Set for a null role as well: the role is then "", whereas a missing one becomes "assistant"
    // in read_choice().
    if (which == 0) delta.has_role = true;
    return text_value(scanner, which == 0 ? delta.role : which == 1 ? delta.content : delta.reasoning);
  });
}

bool read_choice(Scanner& scanner, AnswerObject& object) {
  // An element that is not an object is skipped without adding a choice, so `choices` can be
  // shorter than the array.
  if (scanner.peek() != '{') return scanner.skip_value(1);
  Delta delta, message;
  bool has_finish = false, finish_is_null = false, seen_delta = false, seen_message = false;
  std::string finish;
  const bool read = scanner.object([&](const std::string& name) {
    if (name == "delta" || name == "message") {
      bool& seen = name == "delta" ? seen_delta : seen_message;
      if (seen) return false;
      seen = true;
      return read_delta(scanner, name == "delta" ? delta : message);
    }
    if (name != "finish_reason") return scanner.skip_value(2);
    if (has_finish) return false;
    has_finish = true;
    // Noted before the value is consumed, because text_value() gives "" for null as for any other
    // type but a string. A word such as "nope" also starts with n, but fails in skip_value().
    finish_is_null = scanner.peek() == 'n';
    return text_value(scanner, finish);
  });
  if (!read) return false;
  // "delta" wins over "message" whatever their order in the text, which is why both are read
  // before one is chosen.
  const Delta* chosen = delta.is_object ? &delta : message.is_object ? &message : nullptr;
  if (!chosen) return true;
  AnswerObject::Choice choice;
  choice.role = chosen->has_role ? chosen->role : "assistant";
  choice.content = chosen->content;
  choice.reasoning = chosen->reasoning;
  // A missing or null finish_reason means more is to come. "stop" ends the choice with that text,
  // and a number ends it with an empty one.
  choice.goes_on = !has_finish || finish_is_null;
  if (!choice.goes_on) choice.finish = finish;
  object.choices.push_back(std::move(choice));
  return true;
}

}  // namespace

// Whatever the quick reading filled in before it gave up is dropped; the general one starts with a
// new object.
AnswerObject AnswerObject::read(const std::string& chunk) {
  AnswerObject object;
  if (read_quickly(chunk, object)) return object;
  return read_generally(chunk);
}

bool AnswerObject::read_quickly(const std::string& chunk, AnswerObject& object) {
  object = AnswerObject{};
  object.raw = chunk;
  // The scanner copies bytes above 0x7F unchecked, so the encoding is checked once for the whole
  // chunk. This also refuses NUL bytes.
  if (!g_utf8_validate(chunk.data(), static_cast<gssize>(chunk.size()), nullptr)) return false;
  Scanner scanner(chunk.data(), chunk.data() + chunk.size());
  if (scanner.peek() != '{') return false;
  bool seen[4] = {};
  const bool read = scanner.object([&](const std::string& name) {
    const int which = name == "id" ? 0 : name == "model" ? 1 : name == "created" ? 2 : name == "choices" ? 3 : -1;
    if (which < 0) return scanner.skip_value(1);
    if (seen[which]) return false;
    seen[which] = true;
    switch (which) {
      case 0: return text_value(scanner, object.id);
      // Set whatever type the value has, as read_generally() tests only that the member is there.
      case 1: object.has_model = true; return text_value(scanner, object.model);
      case 2: {
        const char next = scanner.peek();
        if (next == '-' || g_ascii_isdigit(next)) {
          bool exact = false;
          // A fraction, an exponent or more than 18 digits hands the chunk to the general parser,
          // which does the conversion.
          return scanner.number(object.created, exact) && exact;
        }
        // Only what reads as 0 is taken here; true and false are left to the general parser.
        return next != 't' && next != 'f' && scanner.skip_value(1);
      }
      default:
        if (scanner.peek() != '[') return scanner.skip_value(1);
        object.has_choices = true;
        return scanner.array([&] { return read_choice(scanner, object); });
    }
  });
  // Text after the closing brace fails the quick reading, so two objects in one chunk are not
  // taken for the first alone.
  if (!read || !scanner.at_end()) return false;
  // Without choices the object is not drawn; only its text is kept.
  if (!object.has_choices) {
    object = AnswerObject{};
    object.raw = chunk;
  }
  return true;
}

// Reads the whole chunk into a tree. If that fails, the object carries the raw text and the
// message in `failure`; if it succeeds without a "choices" array, the raw text alone.
AnswerObject AnswerObject::read_generally(const std::string& chunk) {
  AnswerObject piece;
  piece.raw = chunk;
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  if (!vossa::helpers::JsonGuard::load_data(parser, chunk, _("The answer"), &error)) {
    piece.failure = error->message;
    g_error_free(error);
    g_object_unref(parser);
    return piece;
  }
  JsonNode* root_node = json_parser_get_root(parser);
  // The root is tested for null as well, since a parser that has read no value has none.
  JsonObject* root = root_node && JSON_NODE_HOLDS_OBJECT(root_node) ? json_node_get_object(root_node) : nullptr;
  JsonNode* choices = root ? json_object_get_member(root, "choices") : nullptr;
  if (choices && JSON_NODE_HOLDS_ARRAY(choices)) {
    piece.has_choices = true;
    piece.id = text_member(root, "id");
    piece.has_model = json_object_has_member(root, "model");
    piece.model = text_member(root, "model");
    JsonNode* created = json_object_get_member(root, "created");
    piece.created = created && JSON_NODE_HOLDS_VALUE(created) ? json_node_get_int(created) : 0;
    JsonArray* array = json_node_get_array(choices);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
      JsonNode* element = json_array_get_element(array, i);
      JsonObject* choice = JSON_NODE_HOLDS_OBJECT(element) ? json_node_get_object(element) : nullptr;
      JsonObject* delta = choice ? object_member(choice, "delta") : nullptr;
      if (!delta && choice) delta = object_member(choice, "message");
      // Covers an element that is not an object and a choice with neither "delta" nor "message" as
      // an object; the remaining elements are still read.
      if (!delta) continue;
      Choice read;
      read.role = json_object_has_member(delta, "role") ? text_member(delta, "role") : "assistant";
      read.content = text_member(delta, "content");
      read.reasoning = text_member(delta, "reasoning_content");
      JsonNode* reason = json_object_get_member(choice, "finish_reason");
      read.goes_on = !reason || JSON_NODE_HOLDS_NULL(reason);
      if (!read.goes_on) read.finish = text_member(choice, "finish_reason");
      piece.choices.push_back(std::move(read));
    }
  }
  // Frees the tree with every node and string borrowed from it; by now the texts have been copied
  // into `piece`.
  g_object_unref(parser);
  return piece;
}

}  // namespace orvandel::interface::assistant
