/*
 * Proposes database names, keywords and functions for the word at the cursor and inserts the
 * accepted one. fill_for strips quotes from the word, has lookup search the connection's
 * dictionary, reorders the result by what the surrounding SQL expects, and passes it to fill,
 * which turns members into proposals. The ranking works on a small token list and on the
 * splitter's view of statements, not on a full parse. Order matters up to the end, because fill
 * keeps the first member of each name. activate later uses the identifier mark that fill has set
 * to decide about backquotes.
 */
#include "interface/intellisense/database_provider.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtksourceview/gtksource.h>

#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/proposal.hpp"
#include "vossa/helpers/sql_splitter.hpp"
#include "vossa/supports/database/mysql/mysql_names.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::interface::intellisense {

namespace {

// Cuts at each dot and keeps empty parts, so the result has at least one element: `orders.` gives
// `orders` and an empty prefix, and an empty word gives one empty part.
std::vector<std::string> split_dots(const std::string& word) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto dot = word.find('.', start);
    parts.push_back(word.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// A statement's text as the words, names, literals and marks the ranking reads; comments are
// left out.
struct Token {
  enum Kind { WORD, NAME, LITERAL, MARK } kind;
  std::string text;  // a word as written, a name without its quotes, a mark's character
};

// Reads the text byte by byte in one pass, and each branch moves `i` past what it has consumed.
// Unclosed comments run to the end of the text, so a statement still being typed can be read.
std::vector<Token> tokens_of(const std::string& sql) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  // Bytes from 0x80 up count as word characters, which keeps UTF-8 names in one piece.
  auto word_char = [](unsigned char c) { return g_ascii_isalnum(c) || c == '_' || c == '$' || c >= 0x80; };
  while (i < n) {
    const unsigned char c = sql[i];
    if (g_ascii_isspace(c)) {
      ++i;
    } else if (c == '#' || (c == '-' && sql.compare(i, 3, "-- ") == 0) ||
               (c == '-' && i + 2 == n && sql[i + 1] == '-')) {
      // Two dashes open a comment only before a space or as the last two characters of the text;
      // `a--b` yields two marks between two words.
      const auto end = sql.find('\n', i);
      i = end == std::string::npos ? n : end + 1;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const auto end = sql.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == '`') {
      const std::size_t end = vossa::supports::database::SqlText::quoted_end(sql, i, false);
      // The closing backquote is cut off only if there is one. A name still being typed has none
      // and would otherwise lose its last character; `end > i + 1` keeps the opening quote from
      // passing as the closing one.
      std::string name = sql.substr(i + 1, (end > i + 1 && end <= n && sql[end - 1] == '`' ? end - 1 : end) - i - 1);
      // A doubled backquote inside a name stands for one. The search goes on behind the one kept,
      // so four in a row become two.
      for (std::size_t at = name.find("``"); at != std::string::npos; at = name.find("``", at + 1)) name.erase(at, 1);
      tokens.push_back({Token::NAME, std::move(name)});
      i = end;
    } else if (c == '\'' || c == '"') {
      i = vossa::supports::database::SqlText::quoted_end(sql, i, true);
      // The content is dropped, but the token stays as a placeholder so that the words on either
      // side of a literal do not look adjacent.
      tokens.push_back({Token::LITERAL, {}});
    } else if (word_char(c)) {
      const std::size_t start = i;
      while (i < n && word_char(static_cast<unsigned char>(sql[i]))) ++i;
      tokens.push_back({Token::WORD, sql.substr(start, i - start)});
    } else {
      tokens.push_back({Token::MARK, std::string(1, static_cast<char>(c))});
      ++i;
    }
  }
  return tokens;
}

// Only unquoted words are compared, so a table named `from` in backquotes is never mistaken for
// the keyword.
bool is_word(const Token& token, const char* word) {
  return token.kind == Token::WORD && g_ascii_strcasecmp(token.text.c_str(), word) == 0;
}

bool is_mark(const Token& token, char mark) { return token.kind == Token::MARK && token.text[0] == mark; }

// A word or a quoted name that can name a table or an alias; a reserved word cannot.
bool is_name(const Token& token) {
  return token.kind == Token::NAME ||
         (token.kind == Token::WORD && !vossa::supports::database::mysql::MySQLNames::is_reserved(
                                           token.text, vossa::supports::database::mysql::MySQLNames::Dialect::ANY));
}

bool same_name(const std::string& a, const std::string& b) { return g_ascii_strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// When no dictionary is registered under the uuid, m_host is null, and fill_for then offers an
// empty list.
void DatabaseProvider::initialize(const std::string& uuid_conn) {
  g_return_if_fail(!uuid_conn.empty());
  m_host = DataHostManager::get_singleton().get_datahost(uuid_conn);
}

std::string DatabaseProvider::get_title() const { return _("Database schema, keyword and functions"); }

// Searches the text for a table name that follows FROM, JOIN, UPDATE, INTO or a comma and is
// itself followed by the alias, with or without AS. For alias `o`, `FROM shop.orders AS o` gives
// {"shop", "orders"} and `FROM orders o` gives {"", "orders"}. The first match in the text counts;
// without one both strings are empty.
std::pair<std::string, std::string> DatabaseProvider::resolve_alias(const std::string& text, const std::string& alias) {
  if (alias.empty()) return {};
  // The alias goes into the pattern literally, so a character such as `$` must not act as an
  // operator. The lookahead after it stops `o` from matching the start of `orders`.
  gchar* quoted = g_regex_escape_string(alias.c_str(), -1);
  const std::string pattern = std::string(
                                  "(?:\\bFROM|\\bJOIN|\\bUPDATE|\\bINTO|,)\\s+"
                                  "((?:[`'\"]?[\\w$]+[`'\"]?\\.)?[`'\"]?[\\w$]+[`'\"]?)"
                                  "\\s+(?:AS\\s+)?[`'\"]?") +
                              quoted + "[`'\"]?(?![\\w$])";
  g_free(quoted);
  GRegex* regex = g_regex_new(pattern.c_str(), static_cast<GRegexCompileFlags>(G_REGEX_CASELESS | G_REGEX_OPTIMIZE),
                              static_cast<GRegexMatchFlags>(0), nullptr);
  if (!regex) return {};
  GMatchInfo* info = nullptr;
  std::pair<std::string, std::string> result;
  if (g_regex_match(regex, text.c_str(), static_cast<GRegexMatchFlags>(0), &info)) {
    gchar* name = g_match_info_fetch(info, 1);
    std::string full = name ? name : "";
    g_free(name);
    // Quotes go before the split, so `shop`.`orders` written with backquotes divides at its dot
    // like the plain form.
    std::erase_if(full, [](char c) { return c == '`' || c == '\'' || c == '"'; });
    const auto dot = full.find('.');
    result = dot == std::string::npos ? std::make_pair(std::string(), full)
                                      : std::make_pair(full.substr(0, dot), full.substr(dot + 1));
  }
  // g_regex_match fills `info` even when nothing matches, so it is freed on both paths.
  g_match_info_free(info);
  g_regex_unref(regex);
  return result;
}

// Tries the narrowest reading of a dotted word first and widens it only while nothing is found.
// Each scan returns how many members it appended, so a zero means the list is still empty for the
// next attempt.
DataHost::Members DatabaseProvider::lookup(const DataHost& host, const std::string& word, std::size_t limit,
                                           const std::string& text) {
  DataHost::Members members;
  auto parts = split_dots(word);
  if (parts.size() == 1) {
    host.get_members(members, word, limit);
    return members;
  }
  if (parts.size() == 2) {
    // For `o.cu` the part before the dot is tried as a table, then as a schema, and only then as
    // an alias in the text, so a real table named `o` wins over an alias `o`.
    if (host.get_members_by_table(members, parts[0], parts[1], limit) ||
        host.get_members_by_schema(members, parts[0], parts[1], limit))
      return members;
    const auto [schema, table] = resolve_alias(text, parts[0]);
    if (!table.empty()) {
      if (!schema.empty() ? host.get_members_by_fullname(members, schema, table, parts[1], limit)
                          : host.get_members_by_table(members, table, parts[1], limit))
        return members;
    }
    // As a last resort the qualifier is ignored. With nothing typed after the dot this adds
    // nothing, because get_members returns early on an empty prefix.
    host.get_members(members, parts[1], limit);
    return members;
  }
  // Only the last three parts count: `a.b.c.d` is read as schema `b`, table `c` and prefix `d`.
  const auto n = parts.size();
  const std::string& schema = parts[n - 3];
  const std::string& table = parts[n - 2];
  const std::string& prefix = parts[n - 1];
  if (!host.get_members_by_fullname(members, schema, table, prefix, limit) &&
      !host.get_members_by_table(members, table, prefix, limit))
    host.get_members(members, prefix, limit);
  return members;
}

void DatabaseProvider::fill(const DataHost::Members& members) {
  g_list_store_remove_all(m_store);
  const auto dialect = m_host ? m_host->get_dialect() : DataHost::Dialect::ANY;
  std::set<std::string> seen;
  std::vector<gpointer> proposals;
  for (const auto& member : members) {
    // The first member of a name wins and later ones are dropped, letter case included in the
    // comparison. A column `id` found in several tables is therefore shown once, with the details
    // of whichever member the ranking put in front.
    if (!seen.insert(member->get_name()).second) continue;
    std::string icon = "orvandel-object-keyword";
    // This field shows what the entry belongs to: the schema by default, nothing for a database,
    // the database for a schema and the table for a column.
    std::string schema = member->get_schema();
    std::string type;
    switch (member->get_category()) {
      case MemberType::DATABASE:
        icon = "orvandel-object-database";
        schema.clear();
        type = kind_label(_("DATABASE"));
        break;
      case MemberType::SCHEMA:
        icon = "orvandel-object-schema";
        schema = member->get_database();
        type = kind_label(_("SCHEMA"));
        break;
      case MemberType::TABLE:
        icon = "orvandel-object-table";
        type = kind_label(_("TABLE"));
        break;
      case MemberType::VIEW:
        icon = "orvandel-object-view";
        type = kind_label(_("VIEW"));
        break;
      case MemberType::COLUMN:
        icon = "orvandel-object-column";
        schema = member->get_entity();
        // The type is shown as markup, so a `<` or `&` in server text has to be escaped; signature
        // and comment get the same treatment below.
        type = Glib::Markup::escape_text(member->get_type_name());
        break;
      case MemberType::FUNCTION:
        icon = "orvandel-object-function";
        type = Glib::Markup::escape_text(member->get_type_name());
        break;
      case MemberType::PROCEDURE:
        icon = "orvandel-object-procedure";
        type = Glib::Markup::escape_text(member->get_type_name());
        break;
      case MemberType::VARIABLE:
        icon = "orvandel-object-variable";
        type = Glib::Markup::escape_text(member->get_type_name());
        break;
      default: type = kind_label(_("KEYWORD")); break;
    }
    // Keywords and built-in functions go in as listed; the server's own names as it reads them back.
    const auto category = member->get_category();
    const bool named = category == MemberType::DATABASE || category == MemberType::SCHEMA ||
                       category == MemberType::TABLE || category == MemberType::VIEW ||
                       category == MemberType::COLUMN ||
                       ((category == MemberType::FUNCTION || category == MemberType::PROCEDURE) &&
                        member->get_target() == DataTarget::CUSTOMIZE);
    auto* proposal = Proposal::create(
        icon, schema, member->get_name(), type, Glib::Markup::escape_text(member->get_signature()),
        Glib::Markup::escape_text(member->get_comment()),
        named ? vossa::supports::database::mysql::MySQLNames::written(member->get_name(), dialect) : std::string());
    // activate adapts the backquotes only for proposals marked here; keywords and built-in
    // functions are inserted as they are.
    Proposal::set_identifier(proposal, named);
    proposals.push_back(proposal);
  }
  // One splice adds the whole batch to the emptied store, so its watchers hear of a single change.
  // The store takes its own references, and the loop below releases those from creation.
  g_list_store_splice(m_store, 0, 0, proposals.data(), static_cast<guint>(proposals.size()));
  for (gpointer proposal : proposals) g_object_unref(proposal);
}

void DatabaseProvider::fill_for(GtkSourceCompletionContext* context, const std::string& context_word) {
  std::string word = context_word;
  // Dictionary names carry no quotes, so a context word such as `'shop'.'ord` has to become
  // `shop.ord` before the lookup.
  std::erase_if(word, [](char c) { return c == '`' || c == '\'' || c == '"'; });
  std::string text;
  GtkTextBuffer* buffer = GTK_TEXT_BUFFER(gtk_source_completion_context_get_buffer(context));
  // Only a two-part word can start with an alias, so the buffer is copied for the lookup just when
  // there is exactly one dot.
  if (m_host && buffer && std::count(word.begin(), word.end(), '.') == 1) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* all = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    text = all ? all : "";
    g_free(all);
  }
  auto members = m_host ? lookup(*m_host, word, LIMIT, text) : DataHost::Members();
  GtkTextIter begin, end;
  // A dotted word already says where to look, so only plain words are ranked by their place in the
  // statement.
  if (buffer && word.find('.') == std::string::npos &&
      gtk_source_completion_context_get_bounds(context, &begin, &end)) {
    GtkTextIter first, last;
    gtk_text_buffer_get_bounds(buffer, &first, &last);
    // Ends where the typed word begins, so the word itself does not influence the decision about
    // what may stand there.
    gchar* before = gtk_text_buffer_get_text(buffer, &first, &begin, TRUE);
    const std::string head = before ? before : "";
    g_free(before);
    if (starts_statement(head)) {
      put_statement_words_first(members);
    } else {
      gchar* all = gtk_text_buffer_get_text(buffer, &first, &last, TRUE);
      // Both copies start at the beginning of the buffer and include hidden text, so the byte
      // length of `head` is a valid offset into `all`.
      const auto [up_to, after] = statement_at(all ? all : "", head.size());
      g_free(all);
      // Where a table is expected the order stays as found. Elsewhere the part after the cursor is
      // read as well, since in `SELECT id FROM orders` the table comes after the word being typed.
      if (!takes_table(up_to)) put_columns_first(members, statement_tables(up_to + after));
    }
  }
  fill(members);
}

void DatabaseProvider::activate(GtkSourceCompletionContext* context, GtkSourceCompletionProposal* proposal) {
  g_return_if_fail(context != nullptr && proposal != nullptr);
  auto* item = reinterpret_cast<OrvandelProposal*>(proposal);
  std::string text = Proposal::get_insert(item);
  GtkSourceBuffer* source = gtk_source_completion_context_get_buffer(context);
  if (source && Proposal::is_identifier(item)) {
    auto* buffer = GTK_TEXT_BUFFER(source);
    GtkTextIter begin, end;
    // A backquote is a word delimiter, so one that was typed in front of the name lies just before
    // `begin` and is not part of what gets replaced.
    get_proposal_range(buffer, &begin, &end);
    GtkTextIter line = begin;
    gtk_text_iter_set_line_offset(&line, 0);
    gchar* before = gtk_text_iter_get_text(&line, &begin);
    const std::string head = before ? before : "";
    g_free(before);
    // An odd backquote count: the name is being typed inside one.
    if (!head.empty() && head.back() == '`' && std::count(head.begin(), head.end(), '`') % 2 == 1) {
      // Starts from the bare name because the insert text may already be quoted. The opening
      // backquote is in the buffer and is dropped here, the closing one only if it already
      // follows: typing a backquote and `ord` and accepting `orders` inserts `orders` plus a
      // closing backquote, or just `orders` when that one is there.
      text = vossa::supports::database::SqlText::quote_identifier(Proposal::get_name(item));
      text = text.substr(1);
      if (gtk_text_iter_get_char(&end) == '`') text.pop_back();
    }
  }
  replace_range(context, text);
}

// Decides from the text before the word whether a new statement may begin there: at the start,
// after a semicolon, after a word that opens a block, or after another delimiter the splitter
// knows. The cheap checks come first, because the last one splits the whole text.
bool DatabaseProvider::starts_statement(const std::string& before) {
  if (vossa::helpers::SqlSplitter::ends_in_literal_or_comment(before)) return false;
  std::size_t end = before.size();
  while (end > 0 && g_ascii_isspace(before[end - 1])) --end;
  if (end == 0 || before[end - 1] == ';') return true;
  // Walks back over the last word; if the text ends in another character, the word is empty and
  // matches none of the openers.
  std::size_t start = end;
  while (start > 0 && (g_ascii_isalnum(before[start - 1]) || before[start - 1] == '_')) --start;
  const std::string last = before.substr(start, end - start);
  // These words are followed by statements inside a block. One right after a dot, as in `t.do`, is
  // a name and does not count.
  for (const char* opener : {"BEGIN", "THEN", "ELSE", "DO", "LOOP", "REPEAT"})
    if (g_ascii_strcasecmp(last.c_str(), opener) == 0 && (start == 0 || before[start - 1] != '.')) return true;
  // After a statement ended by another delimiter (a DELIMITER line's), the splitter says so.
  const auto pieces = vossa::helpers::SqlSplitter::split_pieces(before + " x");
  // The added `x` forms a piece of its own only where a statement starts; after `SELECT 1` it
  // would be the tail of a longer piece.
  return !pieces.empty() && pieces.back().text == "x";
}

void DatabaseProvider::put_statement_words_first(DataHost::Members& members) {
  static const std::set<std::string> openers = {
      "ALTER",    "ANALYZE", "BEGIN",      "BINLOG",   "CALL",      "CHANGE", "CHECK",    "CHECKSUM", "CLOSE",
      "COMMIT",   "CREATE",  "DEALLOCATE", "DECLARE",  "DELETE",    "DESC",   "DESCRIBE", "DO",       "DROP",
      "EXECUTE",  "EXPLAIN", "FETCH",      "FLUSH",    "GET",       "GRANT",  "HANDLER",  "HELP",     "IF",
      "INSERT",   "INSTALL", "ITERATE",    "KILL",     "LEAVE",     "LOAD",   "LOCK",     "LOOP",     "OPEN",
      "OPTIMIZE", "PREPARE", "PURGE",      "RELEASE",  "RENAME",    "REPAIR", "REPEAT",   "REPLACE",  "RESET",
      "RESIGNAL", "RETURN",  "REVOKE",     "ROLLBACK", "SAVEPOINT", "SELECT", "SET",      "SHOW",     "SHUTDOWN",
      "SIGNAL",   "START",   "TABLE",      "TRUNCATE", "UNINSTALL", "UNLOCK", "UPDATE",   "USE",      "VALUES",
      "WHILE",    "WITH",    "XA"};
  auto opens = [](const DataHost::Member& member) {
    // A table or column that happens to be called `start` stays with the rest.
    if (member->get_category() != MemberType::KEYWORD) return false;
    std::string name = member->get_name();
    for (auto& c : name) c = g_ascii_toupper(c);
    return openers.count(name) > 0;
  };
  // Members that open no statement keep their order behind the keywords, and `rest` marks where
  // they begin.
  const auto rest = std::stable_partition(members.begin(), members.end(), opens);
  // The scan delivered names in descending order; the keywords moved to the front are put in
  // ascending order, so SELECT comes before SET.
  std::sort(members.begin(), rest, [](const DataHost::Member& a, const DataHost::Member& b) {
    return g_ascii_strcasecmp(a->get_name().c_str(), b->get_name().c_str()) < 0;
  });
}

// Collects schema and table pairs in the order they are written. `FROM shop.orders o, items JOIN
// users AS u` gives {"shop", "orders"}, {"", "items"} and {"", "users"}; aliases are skipped.
std::vector<DatabaseProvider::TableName> DatabaseProvider::statement_tables(const std::string& statement) {
  const auto tokens = tokens_of(statement);
  std::vector<TableName> tables;
  const std::size_t n = tokens.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A comma continues the list only after FROM and UPDATE; JOIN and INTO take a single table.
    const bool list = is_word(tokens[i], "FROM") || is_word(tokens[i], "UPDATE");
    if (!list && !is_word(tokens[i], "JOIN") && !is_word(tokens[i], "INTO")) continue;
    std::size_t j = i + 1;
    // In `FROM (SELECT ...` the parenthesis is no name, so nothing is taken here, and the outer
    // loop reaches the inner FROM by itself.
    while (j < n && is_name(tokens[j])) {
      TableName table{std::string(), tokens[j].text};
      ++j;
      // After a dot even a reserved word is accepted as the table name, and the name read before
      // it turns out to be the schema.
      if (j + 1 < n && is_mark(tokens[j], '.') &&
          (tokens[j + 1].kind == Token::WORD || tokens[j + 1].kind == Token::NAME)) {
        table = {table.second, tokens[j + 1].text};
        j += 2;
      }
      tables.push_back(std::move(table));
      if (j < n && is_word(tokens[j], "AS")) ++j;
      // is_name refuses reserved words, so in `FROM orders WHERE` the WHERE is not swallowed as an
      // alias.
      if (j < n && is_name(tokens[j])) ++j;
      if (!list || j >= n || !is_mark(tokens[j], ',')) break;
      ++j;
    }
  }
  return tables;
}

// Reads the tokens backwards, and the nearest clause word decides. `SELECT a FROM orders, `
// reaches FROM and expects a table; with `WHERE ` added at the end, WHERE is met first and the
// answer is no.
bool DatabaseProvider::takes_table(const std::string& before) {
  const auto tokens = tokens_of(before);
  // Back to the clause the word is in; a parenthesis opened after a table name is a column list.
  for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
    if (is_mark(*it, '(')) return false;
    for (const char* opens : {"FROM", "JOIN", "UPDATE", "INTO", "TABLE"})
      if (is_word(*it, opens)) return true;
    for (const char* clause : {"SELECT", "WHERE", "ON", "USING", "HAVING", "SET", "BY", "VALUES", "VALUE", "WHEN",
                               "THEN", "ELSE", "AND", "OR", "XOR", "NOT", "RETURNING", "LIMIT"})
      if (is_word(*it, clause)) return false;
  }
  return false;
}

// Moves columns of the statement's tables to the front, grouped by table in the order written and
// by index within each. For `orders, customers` the columns of orders have place 0, those of
// customers 1, and other members 2, which leaves them behind in their previous order.
void DatabaseProvider::put_columns_first(DataHost::Members& members, const std::vector<TableName>& tables) {
  if (tables.empty()) return;
  // The table a member is a column of, by its place in the statement; tables.size() when none.
  auto place = [&](const DataHost::Member& member) {
    // The table count serves as "no match", being one more than the last valid place. A table
    // written without a schema matches its name in any schema.
    if (member->get_category() != MemberType::COLUMN) return tables.size();
    for (std::size_t k = 0; k < tables.size(); ++k)
      if (same_name(member->get_entity(), tables[k].second) &&
          (tables[k].first.empty() || same_name(member->get_schema(), tables[k].first)))
        return k;
    return tables.size();
  };
  const auto rest = std::stable_partition(members.begin(), members.end(),
                                          [&](const auto& member) { return place(member) < tables.size(); });
  std::stable_sort(members.begin(), rest, [&](const DataHost::Member& a, const DataHost::Member& b) {
    const auto pa = place(a), pb = place(b);
    return pa != pb ? pa < pb : a->get_index() < b->get_index();
  });
}

// Returns the statement around a byte offset, cut in two at that offset, or two empty strings when
// the offset lies in none. If a piece covers bytes 0 to 8 and its semicolon is at 9, offset 9
// still belongs to it, while offset 10 is past the semicolon and moves on to the next piece.
std::pair<std::string, std::string> DatabaseProvider::statement_at(const std::string& text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  for (const auto& piece : vossa::helpers::SqlSplitter::split_pieces(text)) {
    // Pieces come in text order, so once one starts behind the offset no later one can contain it.
    if (piece.offset > offset) break;
    const std::size_t end = piece.offset + piece.text.size();
    // Blanks after the statement's last word still belong to it; its delimiter does not.
    if (end < offset && text.find_first_not_of(" \t\r\n", end) < offset) continue;
    // With the offset in the blanks behind the statement, the first half includes those blanks and
    // the second is empty.
    return {text.substr(piece.offset, offset - piece.offset),
            offset < end ? text.substr(offset, end - offset) : std::string()};
  }
  return {};
}

}  // namespace orvandel::interface::intellisense
