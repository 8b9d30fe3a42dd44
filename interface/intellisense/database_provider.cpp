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

namespace orvandel::interface::intellisense {

namespace {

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

}  // namespace

void DatabaseProvider::initialize(const std::string& uuid_conn) {
  g_return_if_fail(!uuid_conn.empty());
  m_host = DataHostManager::get_singleton().get_datahost(uuid_conn);
}

std::string DatabaseProvider::get_title() const { return _("Database schema, keyword and functions"); }

std::pair<std::string, std::string> DatabaseProvider::resolve_alias(const std::string& text, const std::string& alias) {
  if (alias.empty()) return {};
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
    std::erase_if(full, [](char c) { return c == '`' || c == '\'' || c == '"'; });
    const auto dot = full.find('.');
    result = dot == std::string::npos ? std::make_pair(std::string(), full)
                                      : std::make_pair(full.substr(0, dot), full.substr(dot + 1));
  }
  g_match_info_free(info);
  g_regex_unref(regex);
  return result;
}

DataHost::Members DatabaseProvider::lookup(const DataHost& host, const std::string& word, std::size_t limit,
                                           const std::string& text) {
  DataHost::Members members;
  auto parts = split_dots(word);
  if (parts.size() == 1) {
    host.get_members(members, word, limit);
    return members;
  }
  if (parts.size() == 2) {
    if (host.get_members_by_table(members, parts[0], parts[1], limit) ||
        host.get_members_by_schema(members, parts[0], parts[1], limit))
      return members;
    const auto [schema, table] = resolve_alias(text, parts[0]);
    if (!table.empty()) {
      if (!schema.empty() ? host.get_members_by_fullname(members, schema, table, parts[1], limit)
                          : host.get_members_by_table(members, table, parts[1], limit))
        return members;
    }
    host.get_members(members, parts[1], limit);
    return members;
  }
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
  std::set<std::string> seen;
  std::vector<gpointer> proposals;
  for (const auto& member : members) {
    if (!seen.insert(member->get_name()).second) continue;
    std::string icon = "orvandel-object-keyword";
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
        type = Glib::Markup::escape_text(member->get_type_name());
        break;
      case MemberType::FUNCTION:
        icon = "orvandel-object-function";
        type = Glib::Markup::escape_text(member->get_type_name());
        break;
      case MemberType::VARIABLE:
        icon = "orvandel-object-variable";
        type = Glib::Markup::escape_text(member->get_type_name());
        break;
      default: type = kind_label(_("KEYWORD")); break;
    }
    proposals.push_back(Proposal::create(icon, schema, member->get_name(), type,
                                         Glib::Markup::escape_text(member->get_signature()),
                                         Glib::Markup::escape_text(member->get_comment())));
  }
  g_list_store_splice(m_store, 0, 0, proposals.data(), static_cast<guint>(proposals.size()));
  for (gpointer proposal : proposals) g_object_unref(proposal);
}

void DatabaseProvider::fill_for(GtkSourceCompletionContext* context, const std::string& context_word) {
  std::string word = context_word;
  std::erase_if(word, [](char c) { return c == '`' || c == '\'' || c == '"'; });
  std::string text;
  GtkTextBuffer* buffer = GTK_TEXT_BUFFER(gtk_source_completion_context_get_buffer(context));
  if (m_host && buffer && std::count(word.begin(), word.end(), '.') == 1) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* all = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    text = all ? all : "";
    g_free(all);
  }
  auto members = m_host ? lookup(*m_host, word, LIMIT, text) : DataHost::Members();
  GtkTextIter begin, end;
  if (buffer && word.find('.') == std::string::npos &&
      gtk_source_completion_context_get_bounds(context, &begin, &end)) {
    GtkTextIter first;
    gtk_text_buffer_get_start_iter(buffer, &first);
    gchar* before = gtk_text_buffer_get_text(buffer, &first, &begin, TRUE);
    if (starts_statement(before ? before : "")) put_statement_words_first(members);
    g_free(before);
  }
  fill(members);
}

bool DatabaseProvider::starts_statement(const std::string& before) {
  if (vossa::helpers::SqlSplitter::ends_in_literal_or_comment(before)) return false;
  std::size_t end = before.size();
  while (end > 0 && g_ascii_isspace(before[end - 1])) --end;
  if (end == 0 || before[end - 1] == ';') return true;
  std::size_t start = end;
  while (start > 0 && (g_ascii_isalnum(before[start - 1]) || before[start - 1] == '_')) --start;
  const std::string last = before.substr(start, end - start);
  for (const char* opener : {"BEGIN", "THEN", "ELSE", "DO", "LOOP", "REPEAT"})
    if (g_ascii_strcasecmp(last.c_str(), opener) == 0 && (start == 0 || before[start - 1] != '.')) return true;
  // After a statement ended by another delimiter (a DELIMITER line's), the splitter says so.
  const auto pieces = vossa::helpers::SqlSplitter::split_pieces(before + " x");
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
    if (member->get_category() != MemberType::KEYWORD) return false;
    std::string name = member->get_name();
    for (auto& c : name) c = g_ascii_toupper(c);
    return openers.count(name) > 0;
  };
  const auto rest = std::stable_partition(members.begin(), members.end(), opens);
  std::sort(members.begin(), rest, [](const DataHost::Member& a, const DataHost::Member& b) {
    return g_ascii_strcasecmp(a->get_name().c_str(), b->get_name().c_str()) < 0;
  });
}

}  // namespace orvandel::interface::intellisense
