#include "interface/intellisense/database_provider.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtksourceview/gtksource.h>

#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/proposal.hpp"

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
  if (m_host && std::count(word.begin(), word.end(), '.') == 1) {
    GtkTextBuffer* buffer = GTK_TEXT_BUFFER(gtk_source_completion_context_get_buffer(context));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* all = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    text = all ? all : "";
    g_free(all);
  }
  fill(m_host ? lookup(*m_host, word, LIMIT, text) : DataHost::Members());
}

}  // namespace orvandel::interface::intellisense
