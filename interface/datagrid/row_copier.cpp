/*
 * Turns a set of rows into text in four forms: delimited lines, SQL statements, source code
 * literals and a boxed table. Each form walks the items and their values by field index, and the
 * helpers above the class quote or escape a single value for one form. The SQL form leaves names
 * and literals to a builder and decides itself which fields find the row and which are written.
 * The code form puts a separator after every entry and cuts the last one off again, while the
 * table form measures all cells first and draws afterwards.
 */
#include "interface/datagrid/row_copier.hpp"

#include <algorithm>

#include <glib.h>

#include "marnel/data/value_binary.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/supports/database/sql_builder.hpp"

namespace orvandel::interface::datagrid {

using model::data::DataType;
using vossa::contracts::database::SqlAction;

namespace {

// With ";" as the delimiter, x;y becomes "x;y" in quotes and a"b becomes "a""b". An empty
// delimiter is tested first because find would report it in every text and so quote every field.
std::string dsv_field(const std::string& text, const std::string& delimiter) {
  const bool quote = (!delimiter.empty() && text.find(delimiter) != std::string::npos) ||
                     text.find_first_of("\"\r\n") != std::string::npos;
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// ASCII letters, digits and "_" only, with no digit in front: col_1 passes, while 1col, "my col"
// and the empty name do not.
bool is_identifier(const std::string& name) {
  if (name.empty() || g_ascii_isdigit(name[0])) return false;
  for (char c : name)
    if (!(g_ascii_isalnum(c) || c == '_')) return false;
  return true;
}

std::string single_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// The key of a member: bare where the language takes a bare name, else quoted.
std::string member_key(const std::string& name, CodeLanguage language) {
  // For a field named "my col", Lua gets ["my col"], Python 'my col' and the others "my col". PHP
  // and Python quote plain names too, since a bare word there is not a string key.
  switch (language) {
    case CodeLanguage::PHP: return RowCopier::code_string(name, language);
    case CodeLanguage::PYTHON: return single_quoted(name);
    case CodeLanguage::LUA: return is_identifier(name) ? name : "[" + RowCopier::code_string(name, language) + "]";
    case CodeLanguage::JAVASCRIPT:
    case CodeLanguage::RUBY: break;
  }
  return is_identifier(name) ? name : RowCopier::code_string(name, language);
}

// The order of the tests matters: NULL first, as the later steps use the value, then booleans,
// numbers and binaries, and whatever is left becomes a quoted text.
std::string code_literal(const model::data::ValuePtr& value, CodeLanguage language) {
  if (!value || value->get_is_null()) {
    switch (language) {
      case CodeLanguage::LUA:
      case CodeLanguage::RUBY: return "nil";
      case CodeLanguage::PYTHON: return "None";
      default: return "null";
    }
  }
  const DataType type = value->get_data_type();
  const std::string text = value->to_string();
  if (type == DataType::BOOLEAN && (text == "true" || text == "false")) {
    if (language == CodeLanguage::PYTHON) return text == "true" ? "True" : "False";
    return text;
  }
  if (model::data::is_integer_type(type) || model::data::is_numeric_type(type)) {
    // A number that did not read as one (typed text kept with the type) goes in as text.
    char* end = nullptr;
    g_ascii_strtod(text.c_str(), &end);
    // The number goes in bare only if parsing used up the whole text: 12.5 does, while 12abc stops
    // at the "a" and is quoted. An empty text is tested apart, since there the parser also ends on
    // the terminating NUL.
    if (!text.empty() && end && *end == '\0') return text;
    return RowCopier::code_string(text, language);
  }
  if (auto* binary = dynamic_cast<const model::data::ValueBinary*>(value.get())) {
    if (binary->is_text()) return RowCopier::code_string(std::string(binary->get_bytes()), language);
    return "0x" + text;
  }
  return RowCopier::code_string(text, language);
}

struct Pieces {
  const char* header_t;
  const char* member;  // key, separator, literal
  const char* close_t;
  const char* close_n;
  const char* header_n;
};

// The closing pieces end in a comma and a line break, which as_code relies on when it cuts two
// characters after the last item. header_t and close_t wrap a transposed row, which is a named
// list of values; header_n and close_n wrap a plain row, which has keys. The "%s" takes the key.
Pieces pieces_of(CodeLanguage language) {
  switch (language) {
    case CodeLanguage::LUA: return {"\t%s = {\n", " = ", "\n\t},\n", "\n\t},\n", "\t{\n"};
    case CodeLanguage::PHP: return {"\t%s => [\n", " => ", "\n\t],\n", "\n\t],\n", "\t[\n"};
    case CodeLanguage::PYTHON: return {"\t%s: [\n", ": ", "\n\t],\n", "\n\t},\n", "\t{\n"};
    case CodeLanguage::JAVASCRIPT:
    case CodeLanguage::RUBY: break;
  }
  return {"\t%s: [\n", ": ", "\n\t],\n", "\n\t},\n", "\t{\n"};
}

// A text shorter than n is emptied rather than letting the subtraction wrap round.
void drop_last(std::string& text, std::size_t n) { text.erase(text.size() >= n ? text.size() - n : 0); }

// Characters that would move the text off its line or reorder it on screen, and those that show
// as nothing (or as a hyphen at a line's end) while they still take a place in a terminal.
bool breaks_frame(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR: return true;
    default: break;
  }
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0x00AD || c == 0x180E || c == 0x200B || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

// One line of a boxed table cell and the columns it takes on screen.
struct TableCell {
  std::string text;
  std::size_t width = 0;
};

// Decodes one character at a time, replaces what would break the frame with a blank, and adds up
// display columns. An undecodable byte counts as U+FFFD and moves the reader on by one byte, so
// the loop always advances.
TableCell table_cell(const std::string& raw) {
  TableCell cell;
  // The longest start that still leaves room for the mark of a cut.
  std::size_t cut_bytes = 0, cut_width = 0;
  const char* at = raw.data();
  const char* const end = at + raw.size();
  while (at < end) {
    // A NUL inside the text counts as invalid to the decoder; it is a control character here.
    gunichar c = *at == '\0' ? 0 : g_utf8_get_char_validated(at, end - at);
    const char* next = at + 1;
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) c = 0xFFFD;
    else if (c != 0) next = g_utf8_next_char(at);
    at = next;
    if (breaks_frame(c)) c = ' ';
    const std::size_t width = g_unichar_iszerowidth(c) ? 0 : g_unichar_iswide(c) ? 2 : 1;
    // 81 narrow characters are cut to the first 79 plus the mark, 80 columns in all. With 41 wide
    // ones the last start below 80 is 39 characters, or 78 columns, and the mark makes it 79. A
    // combining character after column 80 adds no width and is still kept.
    if (cell.width + width > RowCopier::TABLE_CELL_WIDTH) {
      cell.text.resize(cut_bytes);
      cell.text += "…";
      cell.width = cut_width + 1;
      return cell;
    }
    // g_unichar_to_utf8 may need up to six bytes and adds no terminator, so the length it returns
    // is what is appended.
    char utf8[6];
    cell.text.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(c, utf8)));
    cell.width += width;
    // Strictly less than the limit, which keeps one column free for the mark.
    if (cell.width < RowCopier::TABLE_CELL_WIDTH) {
      cut_bytes = cell.text.size();
      cut_width = cell.width;
    }
  }
  return cell;
}

TableCell table_cell(const model::data::ValuePtr& value) {
  if (!value || value->get_is_null()) return {"NULL", 4};
  return table_cell(value->to_string());
}

}  // namespace

std::string RowCopier::code_string(const std::string& text, CodeLanguage language) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += language == CodeLanguage::LUA ? "\\0" : "\\x00"; break;
      // In double quotes PHP would read a variable after "$", and Ruby would read an interpolation
      // after "#", so each is escaped only for the language that does so.
      case '$': out += language == CodeLanguage::PHP ? "\\$" : "$"; break;
      case '#': out += language == CodeLanguage::RUBY ? "\\#" : "#"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string RowCopier::as_dsv(const CopySource& source, const std::string& delimiter, DataAction action) {
  std::string text;
  if (action != DataAction::DATA_ONLY) {
    for (std::size_t i = 0; i < source.fields.size(); ++i) {
      if (i) text += delimiter;
      text += dsv_field(source.fields[i].name, delimiter);
    }
    if (action == DataAction::COLUMN_ONLY) return text;
    text += "\n";
  }
  for (const auto& item : source.items) {
    for (std::size_t i = 0; i < item.values.size(); ++i) {
      if (i) text += delimiter;
      const auto& value = item.values[i];
      // A NULL is written as nothing between its delimiters, so it looks the same as an empty
      // text.
      if (value && !value->get_is_null()) text += dsv_field(value->to_string(), delimiter);
    }
    text += "\n";
  }
  return text;
}

// For each item the fields are sorted into those that find the row and those that are written, and
// the builder then makes the statement from both lists. An item with fewer values than fields uses
// only the fields it has values for.
std::string RowCopier::as_sql(const CopySource& source, const vossa::contracts::database::IBuildable& session_builder,
                              const std::string& schema, const std::string& object, SqlAction action) {
  // The text is run later, perhaps in another session: its literals do not follow this one's mode.
  const auto script = session_builder.for_script();
  const auto& builder = *script;
  std::vector<std::size_t> key_fields, every_field;
  for (std::size_t i = 0; i < source.fields.size(); ++i) {
    if (source.fields[i].key) key_fields.push_back(i);
    every_field.push_back(i);
  }
  const auto* sql_builder = dynamic_cast<const vossa::supports::database::SqlBuilder*>(&builder);

  std::string text;
  for (const auto& item : source.items) {
    // A unique key holding a NULL finds no single row (NULLs are not equal there): such a row is
    // found as a row without a key.
    const bool null_key = std::any_of(key_fields.begin(), key_fields.end(), [&](std::size_t i) {
      return i < item.values.size() && (!item.values[i] || item.values[i]->get_is_null());
    });
    // With a key over a and b, an item holding 1 and NULL is treated as having no key: every field
    // is compared and the statement is held to one row. The choice is made per item, so one copy
    // can mix both kinds.
    const bool limit_one = key_fields.empty() || null_key;
    const auto& keys = limit_one ? every_field : key_fields;
    std::vector<std::string> names, literals, key_names, key_literals;
    std::vector<DataType> key_types;
    for (std::size_t i = 0; i < source.fields.size() && i < item.values.size(); ++i) {
      const auto& value = item.values[i];
      std::string literal = !value ? std::string("NULL") : builder.value_literal(*value);
      // At the top of a FLOAT(M,D)'s range the float's own shortest text may lie past M and D.
      if (value && !value->get_is_null() && source.fields[i].type == DataType::FLOAT)
        if (auto fitted =
                vossa::supports::database::ExactRead::text(vossa::helpers::DatabaseHelper::literal_text(*value),
                                                           {source.fields[i].digits, source.fields[i].scale}))
          literal = std::move(*fitted);
      // The compared literal is made separately from the written one, which may have been fitted
      // to the FLOAT's digits above.
      const bool is_key = std::find(keys.begin(), keys.end(), i) != keys.end();
      if (is_key) {
        key_names.push_back(source.fields[i].name);
        key_literals.push_back(!value ? std::string("NULL") : builder.compared_literal(*value));
        key_types.push_back(value ? value->get_data_type() : source.fields[i].type);
      }
      // This has to come after the key part: a generated field still helps to find the row but is
      // left out of the written lists.
      if (source.fields[i].generated) continue;
      // Take id as the key, then name, then a generated total. An UPDATE sets name and finds by
      // id, and an INSERT writes id and name. Without a key, UPDATE sets id and name and compares
      // all three.
      if (action == SqlAction::INSERT || !is_key || limit_one) {
        names.push_back(source.fields[i].name);
        literals.push_back(std::move(literal));
      }
    }
    std::string statement;
    if (action == SqlAction::INSERT) {
      statement = builder.build_with_array(schema, object, names, literals, action, {}, {});
    } else if (limit_one && sql_builder) {
      // Without a key, a row whose texts equal these only under the collation is another row.
      statement =
          action == SqlAction::UPDATE
              ? sql_builder->build_sql_update(schema, object, names, literals, key_names, key_literals, true, key_types)
              : sql_builder->build_sql_delete(schema, object, key_names, key_literals, true, key_types);
    } else {
      // The loop gathered the non-key fields for DELETE as well, but a DELETE writes nothing.
      if (action == SqlAction::DELETE) names.clear(), literals.clear();
      statement = builder.build_with_array(schema, object, names, literals, action, key_names, key_literals);
    }
    if (!statement.empty()) text += statement + "\n";
  }
  return text;
}

// A plain single row becomes one keyed structure without an inner wrapper, and several rows become
// a list of them. A transposed source becomes one named list of values per item.
std::string RowCopier::as_code(const CopySource& source, CodeLanguage language) {
  const std::size_t k = source.items.size();
  const bool t = source.transposed;
  const bool single = !t && k == 1;
  const Pieces p = pieces_of(language);
  const std::string indent = k == 1 ? "\t" : "\t\t";
  const bool php = language == CodeLanguage::PHP;
  const bool lua = language == CodeLanguage::LUA;
  // Two plain rows in JavaScript open with "[" and a single one with "{". Lua uses "{" in every
  // case, and PHP "[".
  const bool object_wrap = lua || t || (!php && k < 2);

  std::string text = php ? "[\n" : (object_wrap ? "{\n" : "[\n");
  for (const auto& item : source.items) {
    if (t) {
      // The key is passed as an argument and not as part of the format, so a "%" in a column name
      // is taken literally. The string is allocated by GLib and freed right after it is copied.
      char* header = g_strdup_printf(p.header_t, member_key(item.name, language).c_str());
      text += header;
      g_free(header);
    } else if (!single) {
      text += p.header_n;
    }
    for (std::size_t i = 0; i < item.values.size() && i < source.fields.size(); ++i) {
      const std::string literal = code_literal(item.values[i], language);
      if (t) text += indent + literal + ",\n";
      else text += indent + member_key(source.fields[i].name, language) + p.member + literal + ",\n";
    }
    // Removes the comma and line break after the last value; the closing piece brings its own line
    // break.
    drop_last(text, 2);
    if (t) text += p.close_t;
    else if (!single) text += p.close_n;
  }
  // The last item's closing piece also ends in a comma and line break. A single plain row has no
  // such piece, and with no items the cut would take the opening bracket away.
  if (!single && k > 0) drop_last(text, 2);
  text += php ? "\n]\n" : (object_wrap ? "\n}\n" : "\n]\n");
  return text;
}

// Two passes: the first cuts and measures every cell, the second pads them to the widest of their
// column. Without fields or items the result is empty, with no frame. A value absent from a short
// item shows as NULL.
std::string RowCopier::as_table(const CopySource& source) {
  const std::size_t columns = source.fields.size();
  if (columns == 0 || source.items.empty()) return {};
  std::vector<std::vector<TableCell>> cells;
  std::vector<std::size_t> widths(columns);
  std::vector<TableCell> names;
  for (std::size_t c = 0; c < columns; ++c) {
    names.push_back(table_cell(source.fields[c].name));
    widths[c] = names.back().width;
  }
  for (const auto& item : source.items) {
    auto& line = cells.emplace_back();
    for (std::size_t c = 0; c < columns; ++c) {
      line.push_back(table_cell(c < item.values.size() ? item.values[c] : nullptr));
      widths[c] = std::max(widths[c], line.back().width);
    }
  }
  std::string border;
  // The two extra dashes stand for the blank on either side: a column two wide gives "+----".
  for (std::size_t width : widths) border += "+" + std::string(width + 2, '-');
  border += "+\n";
  // Padding counts display columns, not bytes. In a column two wide, "id" is followed by one blank
  // and "7" by two. The subtraction cannot go below zero, as the width is the largest of its
  // column.
  auto row = [&](const std::vector<TableCell>& texts) {
    std::string line;
    for (std::size_t c = 0; c < columns; ++c)
      line += "| " + texts[c].text + std::string(widths[c] - texts[c].width + 1, ' ');
    return line + "|\n";
  };
  std::string text = border + row(names) + border;
  for (const auto& line : cells) text += row(line);
  return text + border;
}

}  // namespace orvandel::interface::datagrid
