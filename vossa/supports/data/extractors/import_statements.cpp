/*
 * Turns source rows into SQL that changes one table, either as statements with literals or as
 * lines for a bulk load. The constructor settles everything that is the same for all rows: the
 * mapped columns, the key, and the text before and after a values tuple. After that the object is
 * not changed, and each row passes through source_text to find its value and through a conversion
 * chosen by column type. The load form has three parts that must agree on the order and number of
 * fields: load_statement names them, append_load_line writes them and load_line_tuple reads them
 * back.
 */
#include "vossa/supports/data/extractors/import_statements.hpp"

#include <algorithm>

#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "marnel/data/bit_text.hpp"
#include "marnel/data/value_spatial.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_unique.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/load_lines.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/row_match.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::data::extractors {

namespace {

Glib::Error import_error(const Glib::ustring& message) {
  return Glib::Error(g_quark_from_static_string("default"), -1, message);
}

// The match is exact and in lower case, so "Append" is refused like any unknown word.
ImportStatements::Action parse_action(const std::string& action) {
  if (action == "append") return ImportStatements::Action::APPEND;
  if (action == "update") return ImportStatements::Action::UPDATE;
  if (action == "merge") return ImportStatements::Action::MERGE;
  if (action == "delete") return ImportStatements::Action::DELETE;
  if (action == "replace") return ImportStatements::Action::REPLACE;
  throw import_error(Glib::ustring::compose(_("unknown import action: \"%1\""), action));
}

// An index entry is written as stored: the name, then perhaps a prefix length or an order.
std::string entry_name(const std::string& entry) {
  // The name ends at the first bracket or space: "title(10)" and "title DESC" both give "title".
  // Without either, find_first_of gives npos and the whole entry is kept.
  std::string name = entry.substr(0, entry.find_first_of("( "));
  if (name.size() >= 2 && name.front() == '`' && name.back() == '`') name = name.substr(1, name.size() - 2);
  return name;
}

// The column names of the table's unique keys.
std::vector<std::vector<std::string>> unique_keys(const model::meta::MetaTable& table) {
  std::vector<std::vector<std::string>> keys;
  for (const auto& index : table.get_indexes()) {
    if (g_ascii_strcasecmp(index->get_kind().c_str(), "UNIQUE") != 0) continue;
    std::vector<std::string> names;
    for (const auto& entry : index->get_columns()) names.push_back(entry_name(entry));
    keys.push_back(names);
  }
  // Constraints come after indexes, so where both offer a fully mapped key the constructor takes
  // the index.
  for (const auto& constraint : table.get_constraints())
    if (auto unique = std::dynamic_pointer_cast<model::meta::MetaUnique>(constraint))
      keys.push_back(unique->get_columns());
  return keys;
}

// An empty text counts as blank too, as all_of holds for an empty range.
bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isspace(c); });
}

bool is_numeric(model::data::DataType type) {
  return model::data::is_integer_type(type) || type == model::data::DataType::DECIMAL ||
         type == model::data::DataType::FLOAT || type == model::data::DataType::DOUBLE;
}

// What a numeric column takes: a number, TRUE or FALSE, or a blank (NULL).
bool is_numeric_text(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  // The sizes are tested first, so the comparison never reads beyond the view and "trueish" does
  // not pass as TRUE.
  return text.empty() || BaseExtractor::is_number_text(text) ||
         (text.size() == 4 && g_ascii_strncasecmp(text.data(), "true", 4) == 0) ||
         (text.size() == 5 && g_ascii_strncasecmp(text.data(), "false", 5) == 0);
}

// In SQL, x=NULL is never true, so a condition written that way would find no row.
std::string comparison(const std::string& quoted, const std::string& literal) {
  return literal == "NULL" ? quoted + " IS NULL" : quoted + "=" + literal;
}

}  // namespace

// Throws before any row is seen when the action cannot work with this mapping, so a constructed
// object has at least one mapped column.
ImportStatements::ImportStatements(const model::meta::MetaTable& table, const std::string& action,
                                   std::optional<std::vector<std::string>> source_names, BaseExtractor::Escape escape)
    : m_action(parse_action(action)),
      m_schema(table.get_schema()),
      m_table_name(table.get_name()),
      m_escape(std::move(escape)) {
  m_table = table.get_schema().empty() ? database::SqlText::quote_identifier(table.get_name())
                                       : database::SqlText::quote_identifier(table.get_schema()) + "." +
                                             database::SqlText::quote_identifier(table.get_name());
  std::vector<std::string> primary;
  std::vector<std::string> mapped;
  for (const auto& meta : table.get_columns()) {
    // Noted before the checks below can skip the column. A key column that is generated or has no
    // source thus stays in the list, and the key test further down can see that it is not mapped.
    if (meta->get_is_primary_key()) primary.push_back(meta->get_name());
    // The server computes a generated column; a value for it is refused.
    if (helpers::DatabaseHelper::is_generated(*meta)) continue;
    auto source = meta->get_data_text(model::meta::MetaObject::SOURCE);
    if (!source || source->empty()) continue;
    // With a fixed list of source names, a column whose source is not among them is left out, so
    // the server gives it its default instead of an explicit NULL.
    if (source_names && std::find(source_names->begin(), source_names->end(), *source) == source_names->end()) continue;
    m_columns.push_back({database::SqlText::quote_identifier(meta->get_name()), *source,
                         helpers::DatabaseHelper::value_type_of(*meta), false, meta->get_length()});
    mapped.push_back(meta->get_name());
  }
  if (m_columns.empty()) throw import_error(_("no column of the table is mapped to a source column"));
  if (source_names)
    for (const auto& column : m_columns) {
      // The search succeeds for each column here, because the loop above kept only sources found
      // in the list. Both index vectors run parallel to m_columns.
      auto found = std::find(source_names->begin(), source_names->end(), column.source);
      m_source_index.emplace_back(static_cast<std::size_t>(found - source_names->begin()));
      auto srid = std::find(source_names->begin(), source_names->end(), srid_field(column.source));
      m_srid_index.push_back(srid == source_names->end()
                                 ? std::nullopt
                                 : std::optional<std::size_t>(static_cast<std::size_t>(srid - source_names->begin())));
    }
  // These two actions never look for a row by key, so they need no key columns and m_has_key stays
  // false.
  if (m_action == Action::APPEND || m_action == Action::REPLACE) {
    set_group_form();
    return;
  }

  auto is_mapped = [&](const std::string& name) {
    return std::find(mapped.begin(), mapped.end(), name) != mapped.end();
  };
  std::vector<std::string> key;
  if (!primary.empty()) {
    // A primary key is taken whole or not at all: with the key (a, b) and only a mapped, a
    // condition on a alone could hit many rows. A mapped unique key is not tried in its place.
    if (!std::all_of(primary.begin(), primary.end(), is_mapped))
      throw import_error(_("the columns of the primary key must be mapped to update, merge or delete rows"));
    key = primary;
  } else {
    auto uniques = unique_keys(table);
    // The first unique key with all its columns mapped wins; an empty one is passed over, because
    // all_of would accept it.
    for (const auto& unique : uniques)
      if (!unique.empty() && std::all_of(unique.begin(), unique.end(), is_mapped)) {
        key = unique;
        break;
      }
    // Also stops a delete: only a table with neither kind of key goes on with an empty key.
    if (key.empty() && !uniques.empty())
      throw import_error(_("the columns of a unique key must be mapped to update, merge or delete rows"));
  }
  for (auto& column : m_columns)
    for (const auto& name : key)
      if (column.quoted == database::SqlText::quote_identifier(name)) column.key = true;
  // False from here on only for a delete, as the next test refuses the other actions.
  m_has_key = !key.empty();
  if (!m_has_key && m_action != Action::DELETE)
    throw import_error(_("the table has no primary or unique key to update or merge rows by"));
  // Key columns are left out of SET, so an update with nothing else mapped would have an empty SET
  // list.
  if (m_action == Action::UPDATE &&
      std::all_of(m_columns.begin(), m_columns.end(), [](const Column& c) { return c.key; }))
    throw import_error(_("only key columns are mapped: there is nothing to update"));
  set_group_form();
}

// For a merge of a and b into t with the key a, the head is INSERT INTO `t`(`a`, `b`) VALUES and
// the tail is ON DUPLICATE KEY UPDATE `b`=VALUES(`b`); with a space before it.
void ImportStatements::set_group_form() {
  // For update and delete the head and tail stay empty, which lets build join the three parts the
  // same way for each action.
  if (m_action != Action::APPEND && m_action != Action::REPLACE && m_action != Action::MERGE) return;
  std::string columns;
  for (const auto& column : m_columns) columns += (columns.empty() ? "" : ", ") + column.quoted;
  m_head = (m_action == Action::REPLACE ? "REPLACE INTO " : "INSERT INTO ") + m_table + "(" + columns + ") VALUES";
  m_tail = ";";
  if (m_action != Action::MERGE) return;
  std::string updates;
  for (const auto& column : m_columns)
    if (!column.key) updates += (updates.empty() ? "" : ", ") + column.quoted + "=VALUES(" + column.quoted + ")";
  // Every mapped column is a key column: an existing row stays as it is.
  if (updates.empty()) updates = m_columns.front().quoted + "=" + m_columns.front().quoted;
  m_tail = " ON DUPLICATE KEY UPDATE " + updates + ";";
}

std::string ImportStatements::build(const std::vector<std::string>& names,
                                    const std::vector<std::optional<std::string>>& values) const {
  return m_head + build_row(names, values) + m_tail;
}

// The view returned points into values, so it must not be used after the row's values are changed
// or destroyed.
std::optional<std::string_view> ImportStatements::source_text(
    std::size_t column, const std::vector<std::string>& names,
    const std::vector<std::optional<std::string>>& values) const {
  std::size_t index = 0;
  // The quick path for fixed source names: the position was found in the constructor, so no names
  // are compared per row. Without such a list m_source_index is empty, and the search below finds
  // nothing in empty names.
  if (names.empty() && column < m_source_index.size()) {
    index = *m_source_index[column];
  } else {
    auto found = std::find(names.begin(), names.end(), m_columns[column].source);
    if (found == names.end()) return std::nullopt;
    index = static_cast<std::size_t>(found - names.begin());
  }
  // A row shorter than the list of names gives NULL for its missing last values.
  if (index < values.size() && values[index]) return std::string_view(*values[index]);
  return std::nullopt;
}

std::string ImportStatements::literal(std::size_t index, const std::vector<std::string>& names,
                                      const std::vector<std::optional<std::string>>& values) const {
  const Column& column = m_columns[index];
  std::optional<std::string_view> text = source_text(index, names, values);
  if (text && is_numeric(column.type) && !is_numeric_text(*text))
    // A text in a numeric column would be read as 0 by the server: in a key, another row's.
    throw import_error(
        Glib::ustring::compose(_("the value \"%1\" of column %2 is not a number"), std::string(*text), column.quoted));
  // A BIT is not among the types is_numeric accepts, so its text is first checked here, by
  // bit_number. A blank is NULL for both kinds.
  if (column.type == model::data::DataType::BIT || model::data::is_spatial_type(column.type)) {
    if (!text || is_blank(*text)) return "NULL";
    // A BIT compares as a number only with a bit literal.
    if (column.type == model::data::DataType::BIT) return model::data::bit_text::literal(bit_number(index, *text));
    return "X'" + stored_hex(index, *text, names, values) + "'";
  }
  return BaseExtractor::format_column_text(column.type, text, m_escape);
}

// Gives a values tuple for the actions that have a head, and a complete statement for update and
// delete.
std::string ImportStatements::build_row(const std::vector<std::string>& names,
                                        const std::vector<std::optional<std::string>>& values) const {
  std::vector<std::string> literals;
  literals.reserve(m_columns.size());
  // All values are converted before any SQL is joined, so a bad value in any mapped column throws,
  // even one the WHERE clause would not use.
  for (std::size_t i = 0; i < m_columns.size(); ++i) literals.push_back(literal(i, names, values));

  // An empty piece is dropped together with its separator. Callers use this to leave a column out:
  // for the pieces "", "`b`=2" and "`c`=3" the result has one separator.
  auto join = [&](auto&& piece, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
      std::string part = piece(i);
      if (part.empty()) continue;
      if (!text.empty()) text += separator;
      text += part;
    }
    return text;
  };
  auto value_list = [&] { return join([&](std::size_t i) { return literals[i]; }, ", "); };
  // A FLOAT is found by the exact DOUBLE the server compares it as.
  auto compared = [&](std::size_t i) {
    return m_columns[i].type == model::data::DataType::FLOAT && BaseExtractor::is_number_text(literals[i])
               ? helpers::DatabaseHelper::compared_literal(m_columns[i].type, literals[i], {})
               : literals[i];
  };
  // A row without a key, or whose unique key holds a NULL (which many rows may hold), is found by
  // all its values, each byte for byte: under the collation 'A' = 'a' and 'x' = 'x '.
  const bool by_key = m_has_key && std::none_of(m_columns.begin(), m_columns.end(), [&](const Column& column) {
                        // The column's position is taken from its address, which works because the
                        // loop runs over m_columns itself and literals has the same order.
                        return column.key && literals[static_cast<std::size_t>(&column - m_columns.data())] == "NULL";
                      });
  auto where = [&] {
    return join(
        [&](std::size_t i) {
          // Columns outside the key give an empty piece, so only key columns reach the condition.
          if (by_key) return m_columns[i].key ? comparison(m_columns[i].quoted, compared(i)) : std::string();
          return database::RowMatch::condition(m_columns[i].quoted, m_columns[i].type, compared(i));
        },
        " AND ");
  };

  switch (m_action) {
    case Action::APPEND:
    case Action::REPLACE:
    case Action::MERGE: return "(" + value_list() + ")";
    case Action::UPDATE: {
      // SQL lets many rows hold NULL in a unique key, so IS NULL could change more than the one
      // row meant.
      if (!by_key) throw import_error(_("a column of the key is NULL: it finds no one row to update"));
      std::string sets = join(
          [&](std::size_t i) { return m_columns[i].key ? std::string() : m_columns[i].quoted + "=" + literals[i]; },
          ", ");
      return "UPDATE " + m_table + " SET " + sets + " WHERE " + where() + ";";
    }
    // Without a usable key, equal rows cannot be told apart; LIMIT 1 makes one source row delete
    // at most one of them.
    case Action::DELETE: return "DELETE FROM " + m_table + " WHERE " + where() + (by_key ? ";" : " LIMIT 1;");
  }
  return {};
}

// ---- the load form ------------------------------------------------------------------------------

namespace {

// The result is a view into the same characters, so it lives no longer than the text passed in.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  return text;
}

using load_lines::append_field;
using load_lines::NULL_FIELD;

// The hexadecimal digits of a text that is written in hexadecimal (with or without 0x), else none.
std::optional<std::string_view> hex_digits(std::string_view text) {
  std::string_view digits = BaseExtractor::without_hex_mark(text);
  if (database::builder_text::is_hex(digits)) return digits;
  return std::nullopt;
}

// The bytes of a binary column's text in hexadecimal: its digits when it is written so, else the
// text's own bytes.
std::string load_hex(std::string_view text) {
  // A text that happens to consist of hexadecimal digits is taken as digits, not as characters.
  if (auto hex = hex_digits(text)) return std::string(*hex);
  return database::builder_text::to_hex(text);
}

}  // namespace

// For a column "shape" the field is "shape.srid". The constructor and stored_hex both look it up
// through this method, so the two ways of finding it agree.
std::string ImportStatements::srid_field(const std::string& column) { return column + ".srid"; }

// Checks the width as well as the form, so a number too large for the column stops the row here
// instead of reaching the server.
std::uint64_t ImportStatements::bit_number(std::size_t index, std::string_view text) const {
  const Column& column = m_columns[index];
  auto number = model::data::bit_text::read(text);
  if (!number)
    throw import_error(
        Glib::ustring::compose(_("the value \"%1\" of column %2 is not a number"), std::string(text), column.quoted));
  if (!model::data::bit_text::fits(*number, column.length))
    throw import_error(Glib::ustring::compose(_("the value \"%1\" of column %2 does not fit in %3 bits"),
                                              std::string(text), column.quoted, column.length));
  return *number;
}

// Both the INSERT literal and the load line take their bytes from here, so a geometry is stored
// alike by either way.
std::string ImportStatements::stored_hex(std::size_t index, std::string_view text,
                                         const std::vector<std::string>& names,
                                         const std::vector<std::optional<std::string>>& values) const {
  const Column& column = m_columns[index];
  if (column.type == model::data::DataType::BIT)
    return database::builder_text::to_hex(model::data::bit_text::bytes_of(bit_number(index, text)));
  // A geometry's stored bytes in hexadecimal, as earlier exports wrote them, go in as they are.
  std::string_view digits = BaseExtractor::without_hex_mark(trimmed(text));
  // Digits are tried before well-known text and return at once, so the SRID field is not read for
  // them.
  if (database::builder_text::is_hex(digits)) return std::string(digits);
  std::uint32_t srid = 0;
  std::optional<std::size_t> field;
  // Uses the position found in the constructor when the row brings no names of its own. If neither
  // way finds the field, the SRID stays 0.
  if (names.empty() && index < m_srid_index.size()) {
    field = m_srid_index[index];
  } else if (auto found = std::find(names.begin(), names.end(), srid_field(column.source)); found != names.end()) {
    field = static_cast<std::size_t>(found - names.begin());
  }
  if (field && *field < values.size()) {
    const auto& srid_text = values[*field];
    const std::string number(srid_text ? trimmed(*srid_text) : std::string_view());
    // Ten digits are enough for 4294967295 and keep the parse far below the limit of 64 bits. An
    // absent or blank field is an empty string, which passes and parses as 0.
    const bool digits =
        number.size() <= 10 && std::all_of(number.begin(), number.end(), [](char c) { return g_ascii_isdigit(c); });
    const std::uint64_t parsed = digits ? g_ascii_strtoull(number.c_str(), nullptr, 10) : 0;
    // The second test is for ten-digit numbers above the range: 4294967296 consists of digits but
    // is one too large.
    if (!digits || parsed > UINT32_MAX)
      throw import_error(Glib::ustring::compose(_("the SRID \"%1\" of column %2 is not a number from 0 to 4294967295"),
                                                number, column.quoted));
    srid = static_cast<std::uint32_t>(parsed);
  }
  auto bytes = model::data::ValueSpatial::parse(text, srid);
  if (!bytes)
    throw import_error(Glib::ustring::compose(
        _("the value \"%1\" of column %2 is not well-known text the server reads"), std::string(text), column.quoted));
  return database::builder_text::to_hex(*bytes);
}

// A number column `id`, a geometry `g` and a binary `b` give the fields `id`, @v1h, @v1w, @v1s,
// @v2. SET then fills `g` from the three @v1 variables and `b` with UNHEX(@v2).
std::string ImportStatements::load_statement() const {
  std::string fields, sets;
  for (std::size_t i = 0; i < m_columns.size(); ++i) {
    const Column& column = m_columns[i];
    // The number is the column's position, not a count of variables, so names stay distinct and
    // may have gaps.
    const std::string variable = "@v" + std::to_string(i);
    if (!fields.empty()) fields += ", ";
    // Asked before the binary test, here and in the two methods below, so that a geometry takes
    // its three fields in all of them.
    if (model::data::is_spatial_type(column.type)) {
      // The stored bytes in hexadecimal, or well-known text and its SRID: either field is NULL.
      fields += variable + "h, " + variable + "w, " + variable + "s";
      sets += (sets.empty() ? "" : ", ") + column.quoted + " = IF(" + variable + "h IS NULL, ST_GeomFromText(" +
              variable + "w, " + variable + "s), UNHEX(" + variable + "h))";
    } else if (model::data::is_binary_type(column.type)) {
      fields += variable;
      sets += (sets.empty() ? "" : ", ") + column.quoted + " = UNHEX(" + variable + ")";
    } else {
      // Loaded straight into the column, with no variable and no SET entry.
      fields += column.quoted;
    }
  }
  // The separators as hexadecimal literals, which read alike whatever the session's SQL mode.
  return "LOAD DATA LOCAL INFILE 'rows' INTO TABLE " + m_table + " CHARACTER SET utf8mb4" +
         std::string(load_lines::FORMAT) + " (" + fields + ")" + (sets.empty() ? "" : " SET " + sets);
}

void ImportStatements::append_load_line(std::string& lines, const std::vector<std::string>& names,
                                        const std::vector<std::optional<std::string>>& values) const {
  // The string may already hold earlier rows; this marks where the new one begins.
  const std::size_t start = lines.size();
  try {
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
      if (i > 0) lines += '\t';
      const Column& column = m_columns[i];
      std::optional<std::string_view> text = source_text(i, names, values);
      if (is_numeric(column.type)) {
        if (text && !is_numeric_text(*text))
          throw import_error(Glib::ustring::compose(_("the value \"%1\" of column %2 is not a number"),
                                                    std::string(*text), column.quoted));
        std::string_view number = text ? trimmed(*text) : std::string_view();
        // NULL is written out for a blank number. TRUE and FALSE become 1 and 0, since a load
        // reads the field as text and not as an SQL keyword.
        if (number.empty()) lines += NULL_FIELD;
        else if (g_ascii_strncasecmp(number.data(), "true", number.size()) == 0 && number.size() == 4) lines += '1';
        else if (g_ascii_strncasecmp(number.data(), "false", number.size()) == 0 && number.size() == 5) lines += '0';
        else lines += number;
      } else if (!text || (model::data::is_temporal_type(column.type) && trimmed(*text).empty())) {
        // A blank date or time is NULL, while a blank text in a character column is kept as it
        // stands.
        lines += NULL_FIELD;
        // A geometry fills three fields even when NULL; with fewer, the values of the columns
        // after it would shift.
        if (model::data::is_spatial_type(column.type)) lines += "\t\\N\t\\N";
      } else if (model::data::is_spatial_type(column.type)) {
        // Only the first of the three fields is used for a value: stored_hex has already put the
        // SRID into the bytes, so text and SRID are NULL.
        if (is_blank(*text)) lines += "\\N\t\\N\t\\N";
        else lines += stored_hex(i, *text, names, values) + "\t\\N\t\\N";
      } else if (column.type == model::data::DataType::BIT) {
        lines += is_blank(*text) ? std::string(NULL_FIELD) : stored_hex(i, *text, names, values);
      } else if (model::data::is_binary_type(column.type)) {
        lines += load_hex(*text);
      } else {
        append_field(lines, *text);
      }
    }
  } catch (...) {
    // Removes the half-written line, so the caller can skip the bad row and still load the ones
    // before it.
    lines.resize(start);
    throw;
  }
  // Added only once all fields are written, so a line break always ends a complete row.
  lines += '\n';
}

// Leaves out the semicolon, so the tuple fits between m_head and m_tail or in a list with others.
std::string ImportStatements::load_line_tuple(std::string_view line) const {
  auto fields = load_lines::fields(line);
  std::size_t at = 0;
  // Moves on by one field per call, and gives NULL once the line has no more.
  auto next = [&]() -> std::optional<std::string> { return at < fields.size() ? fields[at++] : std::nullopt; };
  // Uses the caller's escape when one was given, else the general one.
  auto quoted = [this](std::string_view text) {
    return "'" + (m_escape ? m_escape(text) : database::SqlText::escape_string(text)) + "'";
  };
  std::string tuple = "(";
  for (std::size_t i = 0; i < m_columns.size(); ++i) {
    if (i > 0) tuple += ", ";
    const Column& column = m_columns[i];
    auto field = next();
    if (model::data::is_spatial_type(column.type)) {
      // Both are taken even when the first field holds the bytes, so that the next column starts
      // at its own field.
      auto wkt = next();
      auto srid = next();
      // The bytes come first, then well-known text with its SRID, or 0 when that is NULL. With
      // both absent the value is NULL.
      tuple += field ? "X'" + *field + "'"
               : wkt ? "ST_GeomFromText(" + quoted(*wkt) + ", " + srid.value_or("0") + ")"
                     : "NULL";
    } else if (!field) {
      tuple += "NULL";
    } else if (is_numeric(column.type)) {
      // Needs no quotes: append_load_line let only numbers through and had already turned TRUE and
      // FALSE into 1 and 0.
      tuple += *field;
    } else if (column.type == model::data::DataType::BIT) {
      // The line holds bare digits, so the 0x mark is put back for value_literal.
      tuple += helpers::DatabaseHelper::value_literal(column.type, "0x" + *field, quoted);
    } else if (model::data::is_binary_type(column.type)) {
      tuple += helpers::DatabaseHelper::value_literal(column.type, *field, quoted);
    } else {
      tuple += quoted(*field);
    }
  }
  return tuple + ")";
}

}  // namespace orvandel::vossa::supports::data::extractors
