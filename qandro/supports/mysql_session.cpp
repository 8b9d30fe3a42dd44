/*
 * Sits between the client library's C interface and the rest of the provider. It turns a result's
 * field metadata into column models and its rows into table rows, answers the server's requests
 * for local files from memory, and escapes text for SQL literals. A Session owns the handle, and
 * note_status copies the server's backslash mode from it into the shared EscapeMode. The escaping
 * functions take the mode and character set as arguments and touch no handle. Code that uses the
 * handle needs ensure_thread to have run on its thread, and one result must be freed before
 * drain_results moves on to the next.
 */
#include "qandro/supports/mysql_session.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>

#include <errmsg.h>
#include <glib.h>

#include "marnel/data/table_rows.hpp"
#include "qandro/contracts/provider_error.hpp"

namespace orvandel::providers::supports::detail {

using model::data::ColumnModel;
using model::data::DataType;

namespace {

// Held as a thread_local in ensure_thread, so the constructor runs on a thread's first call there
// and the destructor at that thread's exit.
struct ThreadInit {
  ThreadInit() { mysql_thread_init(); }
  ~ThreadInit() { mysql_thread_end(); }
};

// A field with this character set number holds bytes, not text: its type becomes a binary one, and
// its length is not divided by a character width.
constexpr unsigned binary_charset = 63;
constexpr int type_vector = 242;  // a newer server's VECTOR, not in this client's header

DataType integer_type(bool is_unsigned, DataType signed_type, DataType unsigned_type) {
  return is_unsigned ? unsigned_type : signed_type;
}

// MariaDB sends a JSON column as a text blob and tells it apart with a format name attribute. The
// name comes with a length, so it is compared as a view and not as a terminated string. A field
// without the attribute counts as not JSON.
bool has_json_format(const MYSQL_FIELD& field) {
  MARIADB_CONST_STRING format{nullptr, 0};
  if (mariadb_field_attr(&format, &field, MARIADB_FIELD_ATTR_FORMAT_NAME) != 0 || !format.str) return false;
  return std::string_view(format.str, format.length) == "json";
}

DataType data_type_of(const MYSQL_FIELD& field) {
  const bool is_unsigned = field.flags & UNSIGNED_FLAG;
  const bool binary = field.charsetnr == binary_charset;
  // The cast to int lets type_vector stand as a case, since the client's enum has no such
  // enumerator.
  switch (static_cast<int>(field.type)) {
    case MYSQL_TYPE_TINY: return integer_type(is_unsigned, DataType::TINYINT, DataType::UTINYINT);
    case MYSQL_TYPE_SHORT: return integer_type(is_unsigned, DataType::SMALLINT, DataType::USMALLINT);
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG: return integer_type(is_unsigned, DataType::INT, DataType::UINT);
    case MYSQL_TYPE_LONGLONG: return integer_type(is_unsigned, DataType::BIGINT, DataType::UBIGINT);
    // YEAR ignores the unsigned flag: its largest value, 2155, fits a signed 16-bit integer.
    case MYSQL_TYPE_YEAR: return DataType::SMALLINT;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return DataType::DECIMAL;
    case MYSQL_TYPE_FLOAT: return DataType::FLOAT;
    case MYSQL_TYPE_DOUBLE: return DataType::DOUBLE;
    case MYSQL_TYPE_BIT: return DataType::BIT;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return DataType::DATE;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2: return DataType::TIME;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2: return DataType::DATETIME;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2: return DataType::TIMESTAMP;
    case MYSQL_TYPE_NULL: return DataType::NULL_TYPE;
    case MYSQL_TYPE_ENUM: return DataType::ENUM;
    case MYSQL_TYPE_SET: return DataType::SET;
    case MYSQL_TYPE_JSON: return DataType::JSON;
    case MYSQL_TYPE_GEOMETRY: return DataType::GEOMETRY;
    case type_vector: return DataType::VECTOR;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
      // ENUM and SET columns arrive with a string type and are known by their flags, so these
      // tests must come before the choice between binary and text.
      if (field.flags & ENUM_FLAG) return DataType::ENUM;
      if (field.flags & SET_FLAG) return DataType::SET;
      return binary ? DataType::BINARY : DataType::STRING;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      // Asked before the character set, otherwise a JSON column would end as a plain STRING or
      // LARGE_BINARY.
      if (has_json_format(field)) return DataType::JSON;
      return binary ? DataType::LARGE_BINARY : DataType::STRING;
    default: return DataType::UNKNOWN;
  }
}

unsigned flags_of(const MYSQL_FIELD& field) {
  unsigned flags = 0;
  if (field.flags & NOT_NULL_FLAG) flags |= model::data::COLUMN_NOT_NULL;
  if (field.flags & PRI_KEY_FLAG) flags |= model::data::COLUMN_PRIMARY_KEY;
  if (field.flags & UNIQUE_KEY_FLAG) flags |= model::data::COLUMN_UNIQUE_KEY;
  if (field.flags & MULTIPLE_KEY_FLAG) flags |= model::data::COLUMN_MULTIPLE_KEY;
  if (field.flags & UNSIGNED_FLAG) flags |= model::data::COLUMN_UNSIGNED;
  if (field.flags & ZEROFILL_FLAG) flags |= model::data::COLUMN_ZEROFILL;
  if (field.flags & AUTO_INCREMENT_FLAG) flags |= model::data::COLUMN_AUTO_INCREMENT;
  if (field.charsetnr == binary_charset) flags |= model::data::COLUMN_BINARY;
  // data_type_of maps both INT24 and LONG to INT, so this flag is what still tells a MEDIUMINT
  // from an INT.
  if (field.type == MYSQL_TYPE_INT24) flags |= model::data::COLUMN_MEDIUM_INT;
  return flags;
}

// A null pointer gives an empty string; building a std::string from null with a length would be
// undefined.
std::string text_of(const char* text, unsigned length) { return text ? std::string(text, length) : std::string(); }

}  // namespace

// The last owner may be a reader on another thread, so the client library is made ready for the
// current thread before the handle is closed.
Session::~Session() {
  if (!mysql) return;
  ensure_thread();
  mysql_close(mysql);
}

// The mode object is shared and outlives the handle, so without a handle the last known value
// simply stays.
void Session::note_status() const {
  if (mysql) mode->no_backslash_escapes = (mysql->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
}

namespace {

// One request of the server for a local file.
struct LocalRead {
  std::string_view data;
  std::size_t position = 0;
  bool refused = false;
};

// The file name the server asks for is ignored: the answer depends on local_data alone. The state
// is stored before either return because the client library hands it to local_end after a refusal
// too, where it is deleted.
int local_init(void** state, const char*, void* userdata) {
  auto* session = static_cast<Session*>(userdata);
  auto* read = new LocalRead();
  *state = read;
  if (!session->local_data) {
    read->refused = true;
    // A result other than 0 makes the client library fetch the message from local_error instead of
    // calling local_read.
    return 1;
  }
  // Copies the view, not the bytes, so the caller's buffer must stay alive until the statement has
  // ended.
  read->data = *session->local_data;
  return 0;
}

// Hands out the data in pieces of at most size bytes; a return of 0 tells the client library that
// the data has ended. With 10 bytes and a size of 4, the calls return 4, 4, 2 and then 0.
int local_read(void* state, char* buffer, unsigned int size) {
  auto* read = static_cast<LocalRead*>(state);
  const std::size_t count = std::min<std::size_t>(size, read->data.size() - read->position);
  std::memcpy(buffer, read->data.data() + read->position, count);
  read->position += count;
  return static_cast<int>(count);
}

void local_end(void* state) { delete static_cast<LocalRead*>(state); }

int local_error(void*, char* buffer, unsigned int size) {
  g_strlcpy(buffer, "Reading local files is not allowed", size);
  return CR_UNKNOWN_ERROR;
}

}  // namespace

// The handle keeps the session's raw address, so the session must stay in place as long as the
// handle does. That holds for a handle the session itself owns, since a Session cannot be copied
// and closes the handle in its destructor.
void serve_local_files(MYSQL* mysql, Session& session) {
  mysql_set_local_infile_handler(mysql, local_init, local_read, local_end, local_error, &session);
}

bool is_connection_lost(int code) {
  constexpr int connection_killed = 1927;  // the server's ER_CONNECTION_KILLED
  return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SERVER_LOST_EXTENDED ||
         code == connection_killed;
}

void ensure_thread() {
  static std::once_flag library;
  // mysql_library_init must not run on two threads at once; call_once makes later callers wait
  // until the first has finished.
  std::call_once(library, [] { mysql_library_init(0, nullptr, nullptr); });
  thread_local ThreadInit thread;
  (void)thread;
}

// Must run before another client call on the handle, which could reset the error. A null handle
// gives CR_UNKNOWN_ERROR with the prefix alone as message.
void throw_error(MYSQL* mysql, const std::string& prefix) {
  int code = mysql ? static_cast<int>(mysql_errno(mysql)) : 0;
  std::string message = mysql ? mysql_error(mysql) : "";
  throw contracts::make_provider_error(code ? code : CR_UNKNOWN_ERROR, prefix + message);
}

// mysql_next_result returns 0 for another result, -1 for none and a positive number for an error,
// which is thrown. The current result must already be freed.
void drain_results(MYSQL* mysql) {
  while (mysql_more_results(mysql)) {
    int status = mysql_next_result(mysql);
    if (status > 0) throw_error(mysql);
    if (status < 0) break;
    // A statement without rows, such as an INSERT, gives null here. For the others, freeing the
    // unbuffered result reads its remaining rows off the connection.
    if (MYSQL_RES* result = mysql_use_result(mysql)) mysql_free_result(result);
  }
}

model::data::ColumnPtr column_from_field(const MYSQL_FIELD& field) {
  auto column = ColumnModel::create_full(text_of(field.name, field.name_length), data_type_of(field));
  std::int64_t size = static_cast<std::int64_t>(field.length);
  // The server counts a text column's size in bytes of its widest character.
  if (field.charsetnr != binary_charset && model::data::is_text_type(column->get_data_type())) {
    // A VARCHAR(50) in utf8mb4 is reported with length 200; divided by char_maxlen 4, that gives
    // 50 characters. With an unknown character set the size stays in bytes.
    if (const MARIADB_CHARSET_INFO* charset = mariadb_get_charset_by_nr(field.charsetnr))
      if (charset->char_maxlen > 1) size /= charset->char_maxlen;
  }
  column->set_data_size(size);
  column->set_scale(static_cast<int>(field.decimals));
  column->set_flags(flags_of(field));
  column->set_database(text_of(field.db, field.db_length));
  // For "SELECT a.x AS y FROM t a" the table is t, its alias a, the original name x and the
  // column's own name y.
  column->set_table(text_of(field.org_table, field.org_table_length));
  column->set_original_name(text_of(field.org_name, field.org_name_length));
  column->set_table_alias(text_of(field.table, field.table_length));
  return column;
}

// The field array belongs to the result, but the names are copied into strings, so the columns
// stay valid after the result is freed.
std::vector<model::data::ColumnPtr> columns_of(MYSQL_RES* result) {
  std::vector<model::data::ColumnPtr> columns;
  unsigned count = mysql_num_fields(result);
  MYSQL_FIELD* fields = mysql_fetch_fields(result);
  columns.reserve(count);
  for (unsigned i = 0; i < count; ++i) columns.push_back(column_from_field(fields[i]));
  return columns;
}

void read_into(MYSQL* mysql, MYSQL_RES* result, model::data::TableModel& model) {
  static_assert(std::is_same_v<unsigned long, std::size_t>, "row lengths are passed on as they are");
  model.get_columns() = columns_of(result);
  // A result from one table names it, so that its rows can be written back.
  model::data::name_by_columns(model);
  while (MYSQL_ROW row = mysql_fetch_row(result)) model.append_text_row(row, mysql_fetch_lengths(result));
  // mysql_fetch_row returns null both at the end and on a failure, so the error number decides.
  // Rows read before a failure stay in the model.
  if (mysql_errno(mysql)) throw_error(mysql);
}

}  // namespace orvandel::providers::supports::detail

namespace orvandel::providers::supports {

// Returns the escaped text without surrounding quotes. The 8 spare bytes let a few escapes fit
// without a new allocation.
std::string escape_literal(std::string_view text, bool no_backslash_escapes, const MARIADB_CHARSET_INFO* charset) {
  std::string escaped;
  escaped.reserve(text.size() + 8);
  append_escaped_literal(escaped, text, no_backslash_escapes, charset);
  return escaped;
}

namespace {

// `text` appended to `escaped` with each character `replacement` gives a text for replaced by it (two
// bytes); a multi-byte character of `charset` passes whole.
template <class Replacement>
void append_replaced(std::string& escaped, std::string_view text, const MARIADB_CHARSET_INFO* charset,
                     Replacement replacement_of) {
  const bool multi_byte = charset && charset->char_maxlen > 1 && charset->mb_valid;
  const char* end = text.data() + text.size();
  // Runs of bytes that need nothing are copied whole.
  const char* run = text.data();
  for (const char* p = text.data(); p < end; ++p) {
    // A byte below 0x80 is a character of its own in every client character set: only the others
    // may begin a character whose later bytes look like a quote or a backslash.
    if (multi_byte && static_cast<unsigned char>(*p) >= 0x80) {
      // In Shift JIS the bytes 0x95 0x5C form one character whose second byte looks like a
      // backslash. The length is 2, so p moves by 1 here and by 1 in the loop, and both bytes stay
      // in the run. An invalid or cut-off sequence falls through and is treated as a single byte.
      if (unsigned length = charset->mb_valid(p, end); length > 1) {
        p += length - 1;
        continue;
      }
    }
    const char* replacement = replacement_of(*p);
    if (!replacement) continue;
    // For "a'b" this appends "a", then the replacement, and the new run starts at "b", which the
    // append after the loop adds.
    escaped.append(run, static_cast<std::size_t>(p - run));
    escaped.append(replacement, 2);
    run = p + 1;
  }
  escaped.append(run, static_cast<std::size_t>(end - run));
}

// Every text returned must be exactly two characters, as the callers copy two bytes. Quotes are
// left out because each mode writes them differently. '\032' is octal for byte 26, Control-Z.
const char* backslash_escape(char c) {
  switch (c) {
    case '\0': return "\\0";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    case '\032': return "\\Z";
    default: return nullptr;
  }
}

// A script's escaping: the quote doubled reads the same in every mode.
const char* script_escape(char c) { return c == '\'' ? "''" : backslash_escape(c); }

}  // namespace

// With NO_BACKSLASH_ESCAPES a backslash is an ordinary character, so only the single quote is
// doubled: it's becomes it''s. Otherwise it becomes it\'s, and double quotes, backslashes and the
// control characters of backslash_escape are escaped too.
void append_escaped_literal(std::string& escaped, std::string_view text, bool no_backslash_escapes,
                            const MARIADB_CHARSET_INFO* charset) {
  if (no_backslash_escapes) {
    append_replaced(escaped, text, charset, [](char c) { return c == '\'' ? "''" : nullptr; });
    return;
  }
  append_replaced(escaped, text, charset, [](char c) {
    if (c == '\'') return "\\'";
    if (c == '"') return "\\\"";
    return backslash_escape(c);
  });
}

void append_script_literal(std::string& escaped, std::string_view text, const MARIADB_CHARSET_INFO* charset) {
  append_replaced(escaped, text, charset, script_escape);
}

// Needs room for twice the text's length at out, since each character may become two; a'b takes 4
// bytes. Returns the position after the last byte written and adds no terminator. It knows no
// character set, so the text must be ASCII.
char* write_script_literal_ascii(char* out, std::string_view text) {
  for (char c : text) {
    if (const char* replacement = script_escape(c)) {
      *out++ = replacement[0];
      *out++ = replacement[1];
    } else {
      *out++ = c;
    }
  }
  return out;
}

}  // namespace orvandel::providers::supports
