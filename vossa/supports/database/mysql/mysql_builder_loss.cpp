// Tables: what an ALTER TABLE loses for good.
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"

namespace orvandel::vossa::supports::database::mysql {

using model::meta::MetaColumn;
using model::meta::MetaTable;
namespace text = builder_text;
using builder_text::one_of;

namespace {

// Coarse kinds that keeps(), text_width(), not_kept() and type_text() branch on. Spellings that
// store values alike share a family, and the size within it lives in Held's rank, length and
// scale. A word held_of() does not recognise stays OTHER, which is compared by its word alone.
enum class Family {
  INTEGER,
  DECIMAL,
  FLOATING,
  CHARS,
  TEXT,
  BYTES,
  BLOB,
  DATE,
  DATETIME,
  TIMESTAMP,
  TIME,
  YEAR,
  ENUM,
  SET,
  BIT,
  JSON,
  OTHER
};

// A column's type as far as its values go.
struct Held {
  // The leading word of the type in upper case, with synonyms folded, so INTEGER reads INT. It
  // also tells apart members of one family, such as CHAR and VARCHAR.
  std::string word;
  Family family = Family::OTHER;
  // Integers and floating point by size (1 the smallest); TEXT and BLOB by the bytes they hold.
  unsigned long long rank = 0;
  // The unit depends on the family: digits in total for DECIMAL, characters for CHARS, bytes for
  // BYTES, bits for BIT.
  long long length = 0;
  unsigned scale = 0;
  bool is_unsigned = false;
  std::string charset;
  std::vector<std::string> members;
};

// The bytes a TEXT or BLOB type holds, told by its size word.
unsigned long long bytes_held(const std::string& word) {
  // Matching by prefix serves the TEXT and the BLOB words alike: TINYTEXT and TINYBLOB both give
  // 255. Plain TEXT and BLOB have no size prefix and reach the last return.
  if (word.rfind("TINY", 0) == 0) return 255;
  if (word.rfind("MEDIUM", 0) == 0) return 16777215;
  if (word.rfind("LONG", 0) == 0 || word == "JSON") return 4294967295ULL;
  return 65535;
}

// Reads the column into one comparable form, in an order that matters: word, sizes, folding of
// synonyms, then the family with its defaults. Both sides of a comparison must come through here,
// as keeps() compares words and charsets exactly.
Held held_of(const MetaColumn& column, const std::string& fallback_type) {
  Held held;
  // The raw type wins; the fallback counts only when the column has none.
  std::string type = column.get_raw_type().empty() ? fallback_type : column.get_raw_type();
  std::size_t head = 0;
  while (head < type.size() && (g_ascii_isalnum(type[head]) || type[head] == '_')) ++head;
  // The word ends at the first character that is no letter, digit or underscore, so "int(10)
  // unsigned" gives INT.
  held.word = text::upper(std::string_view(type).substr(0, head));
  const std::string upper = text::upper(type);
  held.length = column.get_length();
  held.scale = column.get_scale();
  // A type written with its size ("decimal(10,2)") carries it.
  const std::size_t open = type.find('(');
  // The parentheses of ENUM and SET hold members, not sizes; those are read from the column's
  // value list further down.
  if (open != std::string::npos && !one_of(held.word, {"ENUM", "SET"})) {
    // For "decimal(10,2)" the brackets stand at 7 and 12, so 12 - 7 - 1 = 4 characters are taken:
    // "10,2".
    auto sizes = text::split_list(std::string_view(type).substr(open + 1, type.find(')', open) - open - 1));
    // Sizes written in the type replace the column's own. One that is missing or not a number
    // becomes 0, which some families below turn into their default.
    held.length = !sizes.empty() && text::is_number(sizes[0]) ? std::stoll(sizes[0]) : 0;
    held.scale = sizes.size() > 1 && text::is_number(sizes[1]) ? static_cast<unsigned>(std::stoul(sizes[1])) : 0;
  }
  held.is_unsigned = column.get_is_unsigned() || upper.find("UNSIGNED") != std::string::npos;
  held.charset = text::upper(column.get_charset());
  // A reference, not a copy: the rewrites below change what it reads. They must come before the
  // family tests, which know only the folded names.
  const std::string& word = held.word;
  const std::vector<std::string> integers = {"TINYINT", "SMALLINT", "MEDIUMINT", "INT", "BIGINT"};
  if (one_of(word, {"BOOL", "BOOLEAN"})) held.word = "TINYINT";
  if (word == "INTEGER") held.word = "INT";
  if (one_of(word, {"DEC", "NUMERIC", "FIXED"})) held.word = "DECIMAL";
  if (word == "REAL") held.word = "DOUBLE";
  for (std::size_t i = 0; i < integers.size(); ++i)
    if (held.word == integers[i]) {
      held.family = Family::INTEGER;
      // TINYINT is 1 and BIGINT 5. text_width() and not_kept() use this rank as an index into
      // their tables, so the order of the list must match theirs.
      held.rank = i + 1;
    }
  if (held.word == "DECIMAL") {
    held.family = Family::DECIMAL;
    // MySQL takes a DECIMAL without a size as ten digits.
    if (held.length <= 0) held.length = 10;
  } else if (one_of(held.word, {"FLOAT", "DOUBLE"})) {
    held.family = Family::FLOATING;
    held.rank = held.word == "FLOAT" ? 1 : 2;
  } else if (one_of(held.word, {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR"})) {
    held.family = Family::CHARS;
    // No length is the builder's 32.
    if (held.length <= 0 && column.get_attribute_or("ZERO_LENGTH") != "true") held.length = 32;
  } else if (one_of(held.word, {"BINARY", "VARBINARY"})) {
    held.family = Family::BYTES;
    // ZERO_LENGTH marks a length of 0 that is meant, so it is not replaced by the default.
    if (held.length <= 0 && column.get_attribute_or("ZERO_LENGTH") != "true") held.length = 32;
  } else if (one_of(held.word, {"TINYTEXT", "TEXT", "MEDIUMTEXT", "LONGTEXT", "LONG", "JSON"})) {
    held.family = held.word == "JSON" ? Family::JSON : Family::TEXT;
    // Here the rank is a number of bytes, not a place in an order, so it can be compared with the
    // byte counts of other types.
    held.rank = bytes_held(held.word);
  } else if (one_of(held.word, {"TINYBLOB", "BLOB", "MEDIUMBLOB", "LONGBLOB"})) {
    held.family = Family::BLOB;
    held.rank = bytes_held(held.word);
  } else if (held.word == "DATE") {
    held.family = Family::DATE;
  } else if (held.word == "DATETIME") {
    held.family = Family::DATETIME;
  } else if (held.word == "TIMESTAMP") {
    held.family = Family::TIMESTAMP;
  } else if (held.word == "TIME") {
    held.family = Family::TIME;
  } else if (held.word == "YEAR") {
    held.family = Family::YEAR;
  } else if (held.word == "BIT") {
    held.family = Family::BIT;
    if (held.length <= 0) held.length = 1;
  } else if (one_of(held.word, {"ENUM", "SET"})) {
    held.family = held.word == "ENUM" ? Family::ENUM : Family::SET;
    held.members = text::value_list(column.get_enum_values());
  }
  return held;
}

// The most bytes a character of the set takes; a set not known here counts as the widest.
unsigned long long widest(const std::string& charset) {
  if (one_of(charset, {"LATIN1",   "LATIN2", "LATIN5", "LATIN7",  "ASCII", "BINARY",   "CP1250",  "CP1251", "CP1256",
                       "CP1257",   "CP850",  "CP852",  "CP866",   "KOI8R", "KOI8U",    "GREEK",   "HEBREW", "SWE7",
                       "ARMSCII8", "DEC8",   "HP8",    "KEYBCS2", "MACCE", "MACROMAN", "GEOSTD8", "TIS620"}))
    return 1;
  if (one_of(charset, {"UCS2", "GBK", "BIG5", "SJIS", "EUCKR", "GB2312", "CP932"})) return 2;
  // In MySQL, UTF8 is the name of the three-byte form; UTF8MB4 falls through to 4.
  if (one_of(charset, {"UTF8", "UTF8MB3", "UJIS", "EUCJPMS"})) return 3;
  // An empty or unknown name lands here too. That overstates the bytes needed, so a doubtful
  // change is reported rather than passed over.
  return 4;
}

// Every character of `from` has one in `to`.
bool covers(const std::string& to, const std::string& from) {
  // With no set named on one side there is nothing to compare, and it counts as covered. The four
  // sets listed hold all of Unicode.
  if (to.empty() || from.empty() || to == from || one_of(to, {"UTF8MB4", "UTF16", "UTF16LE", "UTF32"})) return true;
  if (from == "ASCII") return true;
  // Two names of one set, which the comparison by name above does not see. Other pairs, LATIN1 to
  // UTF8 among them, count as not covered.
  return one_of(from, {"UTF8", "UTF8MB3"}) && one_of(to, {"UTF8", "UTF8MB3"});
}

// How many characters a value of the type may need as text.
unsigned long long text_width(const Held& held) {
  // Digits of the largest unsigned value, by rank: 255 has 3, 65535 has 5. The 0 in front only
  // fills rank 0.
  static const unsigned long long integer_digits[] = {0, 3, 5, 8, 10, 20};
  switch (held.family) {
    // A signed type needs room for the minus: INT takes 10 + 1 = 11, INT UNSIGNED 10.
    case Family::INTEGER: return integer_digits[held.rank] + (held.is_unsigned ? 0 : 1);
    // Two more for the sign and the point: DECIMAL(10,2) gives 12, as in "-12345678.90".
    case Family::DECIMAL: return static_cast<unsigned long long>(held.length) + 2;
    case Family::FLOATING: return 24;
    case Family::DATE: return 10;
    case Family::YEAR: return 4;
    case Family::TIME: return 10 + (held.scale ? held.scale + 1 : 0);
    case Family::DATETIME:
    case Family::TIMESTAMP: return 19 + (held.scale ? held.scale + 1 : 0);
    case Family::BIT: return static_cast<unsigned long long>(held.length) / 3 + 1;
    case Family::ENUM: {
      unsigned long long longest = 0;
      for (const auto& member : held.members) longest = std::max<unsigned long long>(longest, member.size());
      return longest;
    }
    case Family::SET: {
      unsigned long long all = 0;
      // A SET value may name all its members at once, joined by commas. Counting a comma after
      // each gives one too many, which only errs towards reporting.
      for (const auto& member : held.members) all += member.size() + 1;
      return all;
    }
    // Larger than any length or rank, so a type of unknown width never seems to fit.
    default: return ~0ULL;
  }
}

// The characters and the bytes a text or binary type holds.
unsigned long long chars_of(const Held& held) {
  // For TEXT, BLOB and JSON the bytes stand in for the characters: a character takes at least one
  // byte, so this is an upper bound.
  return held.family == Family::CHARS || held.family == Family::BYTES ? static_cast<unsigned long long>(held.length)
                                                                      : held.rank;
}
// The charset matters only for CHARS: VARCHAR(100) needs 400 bytes in UTF8MB4 and 100 in LATIN1.
// The other types are measured in bytes already, so keeps() may pass an empty set for them.
unsigned long long bytes_of(const Held& held, const std::string& charset) {
  if (held.family == Family::CHARS) return static_cast<unsigned long long>(held.length) * widest(charset);
  if (held.family == Family::BYTES) return static_cast<unsigned long long>(held.length);
  return held.rank;
}

// JSON counts as text, ENUM and SET do not; keeps() and not_kept() add those two where their
// characters matter.
bool is_text(Family family) { return family == Family::CHARS || family == Family::TEXT || family == Family::JSON; }
bool is_binary(Family family) { return family == Family::BYTES || family == Family::BLOB; }

// Whether every value of `was` is kept as it is under `now`.
bool keeps(const Held& was, const Held& now) {
  // A new type that names no set is taken to stay in the old one.
  const std::string charset = now.charset.empty() ? was.charset : now.charset;
  // Negative values have no place in an unsigned type.
  const bool signs = was.is_unsigned || !now.is_unsigned;
  const bool textual = is_text(was.family) || was.family == Family::ENUM || was.family == Family::SET;
  // Comes before the rules on size, since a column of the same type and length can still lose
  // characters through its set.
  if (textual && is_text(now.family) && !covers(charset, was.charset)) return false;
  if (was.family == now.family) {
    switch (was.family) {
      case Family::INTEGER:
        // A higher rank has room for the unsigned range below it: 255 of TINYINT UNSIGNED fits
        // SMALLINT. At equal rank the sign must match, as signed TINYINT ends at 127.
        return signs && (now.rank > was.rank || (now.rank == was.rank && was.is_unsigned == now.is_unsigned));
      // Neither side of the point may shrink. DECIMAL(10,2) to DECIMAL(10,4) fails: 10 - 4 = 6
      // digits are left before the point where there were 8.
      case Family::DECIMAL: return signs && now.scale >= was.scale && now.length - now.scale >= was.length - was.scale;
      case Family::FLOATING:
        if (!signs || now.rank < was.rank) return false;
        // A declared size rounds to it.
        return now.scale == 0 ||
               (was.scale > 0 && now.scale >= was.scale && now.length - now.scale >= was.length - was.scale);
      // CHAR drops the trailing spaces a VARCHAR keeps, BINARY pads with zero bytes.
      case Family::CHARS: return now.length >= was.length && !(was.word == "VARCHAR" && now.word == "CHAR");
      case Family::BYTES: return now.length >= was.length && !(was.word == "VARBINARY" && now.word == "BINARY");
      case Family::TEXT:
      case Family::BLOB: return now.rank >= was.rank;
      case Family::DATETIME:
      case Family::TIMESTAMP:
      case Family::TIME: return now.scale >= was.scale;
      case Family::BIT: return now.length >= was.length;
      case Family::ENUM:
      case Family::SET:
        // Members are matched by their text, so adding or reordering them loses nothing, while
        // removing or renaming one does.
        for (const auto& member : was.members)
          if (std::find(now.members.begin(), now.members.end(), member) == now.members.end()) return false;
        return true;
      case Family::OTHER: return now.word == was.word;
      // DATE, YEAR and JSON, which have no size to compare.
      default: return true;
    }
  }
  if (now.family == Family::CHARS || now.family == Family::TEXT) {
    // Bytes need not be characters of the set.
    if (is_binary(was.family)) return false;
    // Text is measured by its capacity, other types by how they print: a signed INT needs 11
    // characters, so VARCHAR(10) is too short.
    const unsigned long long chars = is_text(was.family) ? chars_of(was) : text_width(was);
    if (now.family == Family::CHARS) return static_cast<unsigned long long>(now.length) >= chars;
    // A TEXT holds bytes, as many characters as fit.
    unsigned long long bytes = chars * widest(charset);
    // The bytes of a JSON value are already capped by its rank. Without this, four bytes a
    // character would rule out even LONGTEXT.
    if (was.family == Family::JSON) bytes = std::min(bytes, was.rank);
    // VARCHAR(20000) in UTF8MB4 may need 80000 bytes, so TEXT with 65535 fails and MEDIUMTEXT
    // passes.
    return now.rank >= bytes;
  }
  if (is_binary(now.family)) {
    if (is_binary(was.family)) return bytes_of(now, "") >= bytes_of(was, "");
    // Measured in the old set, the one the stored bytes are in.
    if (is_text(was.family)) return bytes_of(now, "") >= bytes_of(was, was.charset);
    return bytes_of(now, "") >= text_width(was);
  }
  // Only the digits before the point count, and the sign takes none. A signed INT needs 11 - 1 =
  // 10: DECIMAL(10,0) keeps it, DECIMAL(10,2) with 8 does not.
  if (was.family == Family::INTEGER && now.family == Family::DECIMAL)
    return signs &&
           static_cast<unsigned long long>(now.length - now.scale) >= text_width(was) - (was.is_unsigned ? 0 : 1);
  // FLOAT holds integers of 24 bits exactly, DOUBLE of 53.
  if (was.family == Family::INTEGER && now.family == Family::FLOATING)
    return signs && now.scale == 0 && was.rank <= (now.rank == 1 ? 3u : 4u);
  if (was.family == Family::DATE && now.family == Family::DATETIME) return true;
  // The other direction is not listed and so counts as a loss: TIMESTAMP covers a shorter span of
  // years than DATETIME.
  if (was.family == Family::TIMESTAMP && now.family == Family::DATETIME) return now.scale >= was.scale;
  // A four-digit year needs at least SMALLINT, rank 2.
  if (was.family == Family::YEAR && now.family == Family::INTEGER) return now.rank >= 2;
  // A pair without a rule counts as lossy, so a new family is reported until it gets one.
  return false;
}

// The type as the user's message shows it, built from the folded form, so INTEGER is shown as INT.
std::string type_text(const Held& held) {
  std::string result = held.word;
  switch (held.family) {
    case Family::DECIMAL: result += "(" + std::to_string(held.length) + "," + std::to_string(held.scale) + ")"; break;
    case Family::FLOATING:
      if (held.scale > 0) result += "(" + std::to_string(held.length) + "," + std::to_string(held.scale) + ")";
      break;
    case Family::CHARS:
    case Family::BYTES:
    case Family::BIT: result += "(" + std::to_string(held.length) + ")"; break;
    case Family::DATETIME:
    case Family::TIMESTAMP:
    case Family::TIME:
      if (held.scale > 0) result += "(" + std::to_string(held.scale) + ")";
      break;
    case Family::ENUM:
    case Family::SET: result += "(" + text::join(held.members, ",") + ")"; break;
    default: break;
  }
  if (held.is_unsigned) result += " UNSIGNED";
  // Without the set, a change of charset alone would print the same type twice.
  if (!held.charset.empty() && (is_text(held.family) || held.family == Family::ENUM || held.family == Family::SET))
    result += " " + held.charset;
  return result;
}

// Trimmed, so an expression of blanks alone leaves the column an ordinary one.
bool is_generated(const MetaColumn& column) { return !text::trim(column.get_expression()).empty(); }

// A condition true for a value of column `q` of type `was` that `now` does not keep; any value
// where that cannot be told by a simple test.
std::string not_kept(const std::string& q, const Held& was, const Held& now) {
  // The fallback: each value that is not NULL counts as lost.
  const std::string any = q + " IS NOT NULL";
  const std::string charset = now.charset.empty() ? was.charset : now.charset;
  const bool textual = is_text(was.family) || was.family == Family::ENUM || was.family == Family::SET;
  // Length tells the whole loss only if the new set has all the characters; otherwise the fallback
  // applies.
  if (textual && now.family == Family::CHARS && covers(charset, was.charset)) {
    std::string test = "CHAR_LENGTH(" + q + ") > " + std::to_string(now.length);
    // CHAR drops the trailing spaces.
    if (now.word == "CHAR") test += " OR " + q + " LIKE '% '";
    return test;
  }
  // LENGTH counts bytes in the old set, so the test holds only if the set stays the same.
  if (textual && now.family == Family::TEXT && covers(charset, was.charset) && charset == was.charset)
    return "LENGTH(" + q + ") > " + std::to_string(now.rank);
  // BINARY is left out because padding changes values that are short enough, which a test of
  // length would miss.
  if (is_binary(was.family) && is_binary(now.family) && now.word != "BINARY")
    return "LENGTH(" + q + ") > " + std::to_string(bytes_of(now, ""));
  if (was.family == Family::INTEGER && now.family == Family::INTEGER) {
    static const int bits[] = {0, 8, 16, 24, 32, 64};
    const int width = bits[now.rank];
    // Shifting by 64 is undefined in C++, hence the separate case. MEDIUMINT UNSIGNED gives 2^24 -
    // 1 = 16777215.
    if (now.is_unsigned) return q + " < 0 OR " + q + " > " + std::to_string(width == 64 ? ~0ULL : (1ULL << width) - 1);
    // Signed TINYINT: 2^7 - 1 = 127, and -127 - 1 = -128 below, giving "< -128 OR > 127". The
    // lower bound is formed from the upper one, so nothing overflows at 64 bits.
    const long long top = width == 64 ? 0x7fffffffffffffffLL : (1LL << (width - 1)) - 1;
    return q + " < " + std::to_string(-top - 1) + " OR " + q + " > " + std::to_string(top);
  }
  if (was.family == Family::DECIMAL && now.family == Family::DECIMAL) {
    // For DECIMAL(6,2) this is 4: values from 10^4 up do not fit, nor do those that rounding to 2
    // places would change.
    const std::string digits = std::to_string(now.length - now.scale);
    std::string test =
        "ABS(" + q + ") >= POW(10, " + digits + ") OR " + q + " <> ROUND(" + q + ", " + std::to_string(now.scale) + ")";
    if (now.is_unsigned) test += " OR " + q + " < 0";
    return test;
  }
  return any;
}

}  // namespace

// Pairs a message with an SQL condition for each loss, in the order of the loaded columns, and
// runs nothing itself. The conditions use the loaded column names, so they fit the table as it
// stands before the ALTER. One column may give two entries.
std::vector<MySQLBuilder::LossyProbe> MySQLBuilder::lossy_probes(const model::meta::MetaObject& loaded,
                                                                 const model::meta::MetaObject& edited) const {
  const auto* before = dynamic_cast<const MetaTable*>(&loaded);
  const auto* after = dynamic_cast<const MetaTable*>(&edited);
  // Objects that are not both tables yield no probes.
  if (!before || !after) return {};
  // The inspector is asked only for a column without a raw type. With neither, the type stays
  // empty and ends as OTHER.
  auto type_of = [this](const MetaColumn& column) {
    return column.get_raw_type().empty() && inspector() ? inspector()->get_sql_type(column.get_data_type())
                                                        : column.get_raw_type();
  };
  std::vector<LossyProbe> lost;
  for (const auto& was : before->get_columns()) {
    // The editor keeps a loaded column's first name while it is renamed.
    const MetaColumn* now = nullptr;
    // The first name is tried before the current one. If a was renamed to b and a new a added, the
    // old a is matched to b, not to the newcomer.
    for (const auto& column : after->get_columns())
      if (!now && column->get_attribute_or("__name__") == was->get_name()) now = column.get();
    // Only columns without a first name may match here. If a was dropped and b renamed to a, the
    // old a is still reported as dropped.
    for (const auto& column : after->get_columns())
      if (!now && column->get_name() == was->get_name() && !column->get_attribute("__name__")) now = column.get();
    const std::string name = "`" + was->get_name() + "`";
    const std::string q = quote_id_names({was->get_name()}, "");
    // NULLs are no loss, so a column holding nothing else matches no row.
    const std::string held = q + " IS NOT NULL";
    // What a generated column holds is worked out again from its expression.
    if (is_generated(*was)) continue;
    if (!now) {
      lost.push_back({Glib::ustring::compose(_("column %1 dropped, with its values"), name), held});
      continue;
    }
    // Checked before the types, since the values are replaced even where the type stays the same.
    if (is_generated(*now)) {
      lost.push_back({Glib::ustring::compose(_("column %1 made generated: its values replaced"), name), held});
      continue;
    }
    const Held old_type = held_of(*was, type_of(*was));
    const Held new_type = held_of(*now, type_of(*now));
    if (!keeps(old_type, new_type))
      lost.push_back(
          {Glib::ustring::compose(_("column %1 from %2 to %3"), name, type_text(old_type), type_text(new_type)),
           not_kept(q, old_type, new_type)});
    // Apart from the type check, since the conditions on values are not true for NULL and would
    // not find these rows.
    if (!was->get_not_null() && now->get_not_null())
      lost.push_back(
          {Glib::ustring::compose(_("column %1 made NOT NULL: its NULL values replaced"), name), q + " IS NULL"});
  }
  return lost;
}

}  // namespace orvandel::vossa::supports::database::mysql
