/*
 * Turns a table model into YAML text, one row at a time. For each row write_export builds the
 * whole text in one reused buffer, passing names and values through append_scalar, and then hands
 * it to the sink. append_scalar decides between plain and quoted output from two separate
 * questions: whether the characters would break the YAML structure, and whether a text would read
 * back as another type.
 */
#include "vossa/supports/data/extractors/yaml_extractor.hpp"

#include <cstring>

#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/string_literal.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::vossa::supports::data::extractors {

using database::builder_text::iequals;
using model::data::DataType;

namespace {

// What a YAML reader would take for a null, a boolean or a number rather than a text.
bool reads_as_other_type(std::string_view text) {
  // Compared without regard to case, so "No" and "TRUE" match as well.
  for (const char* word :
       {"null", "~", "true", "false", "yes", "no", "on", "off", "y", "n", ".inf", "-.inf", "+.inf", ".nan"})
    if (iequals(text, word)) return true;
  if (BaseExtractor::is_number_text(text)) return true;
  // Only the prefix is looked at: "0x1F" matches, and so does "0xyz", which costs no more than a
  // pair of quotes.
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b');
}

// Tells whether the characters alone force quotes, whatever the column's type. The test for empty
// text must come first, as front() and back() need at least one character.
bool needs_quotes(std::string_view text, bool comma) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ' || StringLiteral::has_control(text)) return true;
  if (std::strchr("?:,[]{}#&*!|>'\"%@`", text.front())) return true;
  // A leading dash matters only where it could be a sequence or document mark: "-", "- a" and
  // "---" are quoted, "-5" stays plain.
  if (text.front() == '-' && (text.size() == 1 || text[1] == ' ' || text.substr(0, 3) == "---")) return true;
  // A colon or "#" counts only where YAML gives it meaning: "a: b", "a:" and "a #b" are quoted,
  // "12:30" is not caught here.
  if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos || text.back() == ':')
    return true;
  return comma && text.find(',') != std::string_view::npos;
}

// Single quotes hold any printable text; control characters need the escapes of double quotes.
void append_quoted(std::string& out, std::string_view text) {
  if (!StringLiteral::has_control(text)) {
    out += '\'';
    for (char c : text) {
      // Inside single quotes the only escape is a doubled quote: it's becomes 'it''s'.
      if (c == '\'') out += '\'';
      out += c;
    }
    out += '\'';
    return;
  }
  static const StringLiteral yaml = {'"', StringLiteral::Control::HEX, "", false, false};
  yaml.append(out, text);
}

// A scalar; `text_kind` says whether the value must read back as a text.
void append_scalar(std::string& out, std::optional<std::string_view> text, bool comma, bool text_kind) {
  // NULL goes out bare; the same word held by a text column is quoted below, which keeps the two
  // apart.
  if (!text) {
    out += "NULL";
    return;
  }
  if (needs_quotes(*text, comma) || (text_kind && (reads_as_other_type(*text) || iequals(*text, "NULL"))))
    append_quoted(out, *text);
  else out.append(*text);
}

// Whatever is not integer, numeric or the null type counts as text and so gets the stricter
// quoting.
bool is_text_kind(DataType type) {
  return !model::data::is_integer_type(type) && !model::data::is_numeric_type(type) && type != DataType::NULL_TYPE;
}

}  // namespace

std::shared_ptr<YamlExtractor> YamlExtractor::create(const std::string& file_ext) {
  // The constructor is protected, so std::make_shared could not call it.
  return std::shared_ptr<YamlExtractor>(new YamlExtractor(file_ext));
}

std::int64_t YamlExtractor::write_export(const model::data::TableModel& model, TextSink& sink,
                                         const contracts::data::ProgressCallback& progress) {
  bool transpose = contracts::data::get_option_flag(get_options(), "TRANSPOSE", false);
  std::size_t columns = model.get_n_columns();
  CellText cells(model);
  guint rows = model.get_n_rows();
  std::string text;
  for (guint row = 0; row < rows; ++row) {
    text.clear();
    if (transpose) {
      // The kinds of a transposed model's columns say nothing about its values.
      append_scalar(text, columns > 0 ? cells.get(0, row) : std::nullopt, false, false);
      text += ":\n";
      for (std::size_t c = 1; c < columns; ++c) {
        text += "- ";
        append_scalar(text, cells.get(c, row), true, false);
        text += '\n';
      }
    } else if (columns == 0) {
      // A row without columns still yields one item, so the sequence has as many items as the
      // model has rows.
      text = "- {}\n";
    } else {
      for (std::size_t c = 0; c < columns; ++c) {
        // Both prefixes are two characters wide; the members must line up with the first one to
        // belong to the same mapping.
        text += c == 0 ? "- " : "  ";
        append_scalar(text, model.get_columns()[c]->get_name(), false, false);
        text += ": ";
        // With the value true, a text column gives 'true' and an integer column would give it
        // bare.
        append_scalar(text, cells.get(c, row), false, is_text_kind(model.get_columns()[c]->get_data_type()));
        text += '\n';
      }
    }
    sink.write(text);
    // Counts finished rows, hence row + 1, and comes after the write.
    report_progress(progress, rows, row + 1, text);
  }
  return rows;
}

}  // namespace orvandel::vossa::supports::data::extractors
