#include "vossa/supports/data/extractors/dsv_options.hpp"

#include <algorithm>

#include <glib.h>

namespace orvandel::vossa::supports::data::extractors {

using contracts::data::get_option;
using contracts::data::get_option_flag;

namespace {

bool starts_at(std::string_view text, std::size_t at, std::string_view token) {
  return !token.empty() && text.compare(at, token.size(), token) == 0;
}

}  // namespace

std::vector<std::string> DsvOptions::split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

DsvOptions DsvOptions::resolve(const contracts::data::OptionMap& options) {
  DsvOptions resolved;
  resolved.row_prefix = get_option(options, "ROW_PREFIX");
  resolved.row_suffix = get_option(options, "ROW_SUFFIX");
  resolved.null_value = get_option(options, "NULL_VALUE");
  resolved.has_header = get_option_flag(options, "HAS_HEADER", true);
  resolved.column_delimiter = get_option(options, "DELIMITER_COLUMN", ",");
  resolved.row_delimiter = get_option(options, "DELIMITER_ROWNEW", "\n");
  std::string list = get_option(options, "QUOTATION_LIST");
  // A set given key by key may hold the list's own separators.
  std::vector<std::string> whole = {get_option(options, "QUOTE_LEFT"), get_option(options, "QUOTE_RIGHT"),
                                    get_option(options, "ESCAPE_LEFT"), get_option(options, "ESCAPE_RIGHT")};
  if (std::none_of(whole.begin(), whole.end(), [](const std::string& part) { return part.empty(); })) {
    resolved.quote_left = whole[0];
    resolved.quote_right = whole[1];
    resolved.escape_left = whole[2];
    resolved.escape_right = whole[3];
  } else if (!list.empty()) {
    auto parts = split(split(list, ';').front(), '-');
    // An incomplete set would leave a quote that can never be closed: keep the built-in one.
    bool complete = parts.size() >= 4;
    for (std::size_t i = 0; complete && i < 4; ++i) complete = !parts[i].empty();
    if (complete) {
      resolved.quote_left = parts[0];
      resolved.quote_right = parts[1];
      resolved.escape_left = parts[2];
      resolved.escape_right = parts[3];
    }
  }
  resolved.quote_always = get_option(options, "QUOTATION_TIME", "ifneed") == "always";
  resolved.transpose = get_option_flag(options, "TRANSPOSE", false);
  resolved.prepare();
  return resolved;
}

void DsvOptions::prepare() {
  m_special.fill(false);
  m_special[static_cast<unsigned char>('\r')] = true;
  m_special[static_cast<unsigned char>('\n')] = true;
  for (const std::string* token : {&column_delimiter, &row_delimiter, &quote_left, &quote_right})
    if (!token->empty()) m_special[static_cast<unsigned char>(token->front())] = true;
}

bool DsvOptions::needs_quotes(std::string_view text) const {
  // A blank text unquoted would read back as NULL.
  if (quote_always || text == null_value) return true;
  if (std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isspace(c); })) return true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (!m_special[byte]) continue;
    if (byte == '\r' || byte == '\n') return true;
    if (starts_at(text, i, column_delimiter) || starts_at(text, i, row_delimiter) || starts_at(text, i, quote_left) ||
        starts_at(text, i, quote_right))
      return true;
  }
  return false;
}

void DsvOptions::append_field(std::string& line, std::string_view text) const {
  if (!needs_quotes(text)) {
    line.append(text);
    return;
  }
  line.append(quote_left);
  // One pass, so that an escape is never escaped again.
  std::size_t i = 0;
  while (i < text.size()) {
    if (starts_at(text, i, quote_left)) {
      line.append(escape_left);
      i += quote_left.size();
    } else if (quote_right != quote_left && starts_at(text, i, quote_right)) {
      line.append(escape_right);
      i += quote_right.size();
    } else {
      line.push_back(text[i++]);
    }
  }
  line.append(quote_right);
}

}  // namespace orvandel::vossa::supports::data::extractors
