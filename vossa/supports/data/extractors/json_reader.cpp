/*
 * A recursive descent parser that hands out the elements of a root array one by one. It looks one
 * byte ahead with peek() and consumes with take(), which also keeps the line and column that
 * fail() reports. Between calls of read_element() the input stands just behind the last element,
 * and the next call consumes the comma or closing bracket. Functions given a raw string also
 * append the JSON text they consume to it, which is how nested values are kept as text.
 */
#include "vossa/supports/data/extractors/json_reader.hpp"

#include <glibmm/i18n.h>

namespace orvandel::vossa::supports::data::extractors {

namespace {

// Bounds the recursion of read_value(), so that deeply nested input ends in a syntax error instead
// of exhausting the stack.
constexpr int deepest = 512;

GQuark json_domain() { return g_quark_from_static_string("JSON"); }

void append_utf8(std::string& out, gunichar c) {
  // g_unichar_to_utf8() asks for room for six bytes. It adds no terminator, so the returned length
  // decides what is appended.
  char bytes[6];
  int length = g_unichar_to_utf8(c, bytes);
  out.append(bytes, static_cast<std::size_t>(length));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

JsonReader::JsonReader(Glib::RefPtr<Gio::InputStream> stream) : m_input(std::move(stream)) {}

// The cast keeps bytes from 0x80 up positive, so that none of them can be mistaken for the -1 that
// marks the end.
int JsonReader::peek() { return m_input.fill(1) ? static_cast<unsigned char>(m_input.buffer()[m_input.pos]) : -1; }

char JsonReader::take() {
  if (!m_input.fill(1)) fail(_("unexpected end of the text"));
  char c = m_input.buffer()[m_input.pos++];
  // Columns count bytes, not characters, and start again at 1 after a line feed.
  if (c == '\n') {
    ++m_line;
    m_column = 1;
  } else {
    ++m_column;
  }
  return c;
}

char JsonReader::take(std::string* raw) {
  char c = take();
  if (raw) raw->push_back(c);
  return c;
}

void JsonReader::fail(const std::string& message) {
  throw Glib::Error(
      json_domain(), -1,
      Glib::ustring::compose(_("JSON syntax error at line %1, column %2: %3"), m_line, m_column, message));
}

void JsonReader::skip_space() {
  for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek()) take();
}

void JsonReader::expect(char c) {
  skip_space();
  // At the end of the text peek() gives -1, which equals no byte, so that case fails here too.
  if (peek() != static_cast<unsigned char>(c)) fail(Glib::ustring::compose(_("'%1' expected"), Glib::ustring(1, c)));
  take();
}

// The next byte must be the opening quote, which is taken unchecked. The decoded text is appended
// to out; raw gets the same string with its quotes and escapes as written.
void JsonReader::read_string(std::string& out, std::string* raw) {
  take(raw);
  auto read_hex = [&] {
    int value = 0;
    for (int k = 0; k < 4; ++k) {
      int digit = hex_value(take(raw));
      if (digit < 0) fail(_("bad \\u escape"));
      value = value * 16 + digit;
    }
    return static_cast<gunichar>(value);
  };
  static const std::array<bool, 256> stops = [] {
    std::array<bool, 256> table{};
    // These bytes end a plain run: control characters, the quote and the backslash. All others are
    // copied in bulk.
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = true;
    return table;
  }();
  while (true) {
    if (!m_input.fill(1)) fail(_("unexpected end of the text inside a string"));
    std::size_t from = out.size();
    bool stopped = m_input.take_until(stops, out);
    if (raw) raw->append(out, from, std::string::npos);
    // A line feed is a stop byte, so the run cannot contain one and only the column has to move.
    m_column += out.size() - from;
    // Checked after each run, so an overlong value fails while it is being read. As raw gathers a
    // whole nested value, the limit covers that as well.
    if (out.size() > ChunkedInput::LONGEST_ROW || (raw && raw->size() > ChunkedInput::LONGEST_ROW))
      fail(Glib::ustring::compose(_("a value is longer than %1 MiB"), ChunkedInput::LONGEST_ROW / (1024 * 1024)));
    // The buffer ran out before a stop byte was met; the next round refills it and carries on with
    // the same string.
    if (!stopped) continue;
    char c = take(raw);
    if (c == '"') return;
    if (c != '\\') fail(_("control character inside a string"));
    switch (take(raw)) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        gunichar code = read_hex();
        if (code >= 0xD800 && code <= 0xDBFF && m_input.starts_with("\\u")) {
          take(raw);
          take(raw);
          gunichar low = read_hex();
          if (low >= 0xDC00 && low <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else {
            append_utf8(out, 0xFFFD);
            code = low;
          }
        }
        // A lone half of a surrogate pair stands for no character.
        if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
        append_utf8(out, code);
        break;
      }
      default: fail(_("unknown escape in a string"));
    }
  }
}

void JsonReader::read_number(std::string& out) {
  std::size_t start = out.size();
  auto digits = [&] {
    std::size_t count = 0;
    for (int c = peek(); c >= '0' && c <= '9'; c = peek(), ++count) out.push_back(take());
    return count;
  };
  if (peek() == '-') out.push_back(take());
  // Nothing but a fraction or exponent may follow a leading zero. Of "01" only the 0 is taken, and
  // the caller then fails on the 1, where it expects a separator.
  if (peek() == '0') {
    out.push_back(take());
  } else if (digits() == 0) {
    fail(_("bad number"));
  }
  if (peek() == '.') {
    out.push_back(take());
    if (digits() == 0) fail(_("bad number"));
  }
  if (peek() == 'e' || peek() == 'E') {
    out.push_back(take());
    if (peek() == '+' || peek() == '-') out.push_back(take());
    if (digits() == 0) fail(_("bad number"));
  }
  if (out.size() == start) fail(_("bad number"));
}

void JsonReader::read_word(const char* word, std::string* raw) {
  for (const char* c = word; *c; ++c)
    if (take() != *c) fail(_("unknown word"));
  if (raw) raw->append(word);
}

void JsonReader::read_value(std::string* raw, int depth) {
  if (depth > deepest) fail(_("too deeply nested"));
  skip_space();
  int c = peek();
  std::string ignored;
  switch (c) {
    case '"': read_string(ignored, raw); return;
    case 't': read_word("true", raw); return;
    case 'f': read_word("false", raw); return;
    case 'n': read_word("null", raw); return;
    case '[':
    case '{': {
      // White space between tokens is not copied to raw, so { "a" : [1, 2] } is kept as
      // {"a":[1,2]}.
      bool object = c == '{';
      char close = object ? '}' : ']';
      take(raw);
      skip_space();
      if (peek() == close) {
        take(raw);
        return;
      }
      while (true) {
        if (object) {
          skip_space();
          if (peek() != '"') fail(_("member name expected"));
          read_string(ignored, raw);
          expect(':');
          // expect() takes the colon without recording it, so it is added by hand.
          if (raw) raw->push_back(':');
        }
        read_value(raw, depth + 1);
        skip_space();
        int next = peek();
        if (next == ',') {
          // After a comma another entry must follow: in [1,] the next read_value() meets the
          // bracket and fails with "value expected".
          take(raw);
          continue;
        }
        if (next != close) fail(object ? _("',' or '}' expected") : _("',' or ']' expected"));
        take(raw);
        return;
      }
    }
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        read_number(raw ? *raw : ignored);
        return;
      }
      fail(c < 0 ? _("unexpected end of the text") : _("value expected"));
  }
}

std::optional<std::string> JsonReader::read_member_value() {
  skip_space();
  int c = peek();
  std::string text;
  if (c == '"') {
    read_string(text, nullptr);
    return text;
  }
  // Only the bare word becomes NULL; the string "null" took the branch above and stays text.
  if (c == 'n') {
    read_word("null", nullptr);
    return std::nullopt;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    read_number(text);
    return text;
  }
  read_value(&text, 1);
  return text;
}

bool JsonReader::read_element(Element& element) {
  element.is_object = false;
  element.members.clear();
  // Once the end was reached, further calls keep returning false without touching the input.
  if (m_finished) return false;
  if (!m_started) {
    m_started = true;
    // A UTF-8 byte order mark is stepped over without take(), so it does not count as columns.
    if (m_input.starts_with("\xEF\xBB\xBF")) m_input.pos += 3;
    skip_space();
    if (peek() != '[') throw Glib::Error(json_domain(), -1, _("invalid json format: object array not exist."));
    take();
    skip_space();
    if (peek() == ']') {
      take();
      m_finished = true;
    }
  } else {
    skip_space();
    int next = peek();
    if (next == ']') {
      take();
      m_finished = true;
    } else if (next == ',') {
      take();
    } else {
      fail(_("',' or ']' expected"));
    }
  }
  if (m_finished) {
    skip_space();
    if (peek() >= 0) fail(_("text after the end of the document"));
    return false;
  }
  skip_space();
  if (peek() != '{') {
    // An element that is no object is still parsed in full, to check its syntax and to find where
    // the next one starts.
    read_value(nullptr, 1);
    return true;
  }
  element.is_object = true;
  take();
  skip_space();
  if (peek() == '}') {
    take();
    return true;
  }
  while (true) {
    skip_space();
    if (peek() != '"') fail(_("member name expected"));
    Member member;
    read_string(member.name, nullptr);
    expect(':');
    member.value = read_member_value();
    // Repeated names are not merged: each member is kept, in the order read.
    element.members.push_back(std::move(member));
    skip_space();
    int next = peek();
    if (next == ',') {
      take();
      continue;
    }
    if (next != '}') fail(_("',' or '}' expected"));
    take();
    return true;
  }
}

}  // namespace orvandel::vossa::supports::data::extractors
