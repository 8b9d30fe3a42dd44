/*
 * Keeps a dictionary of named database members behind a lock and answers exact lookups and prefix
 * scans over it. Writers store, replace and erase entries under a key built from database, schema,
 * table and name, and the exact lookups build the same kind of key from the current default
 * database. The prefix scans differ in scope and share one routine, which collects matches under
 * the lock and sorts them after releasing it. Results are reference-counted pointers, so a member
 * that a caller has received outlives its removal from the map.
 */
#include "interface/intellisense/data_host.hpp"

#include <algorithm>

#include <glib.h>

namespace orvandel::interface::intellisense {

namespace {

// The length check rules out names shorter than the prefix, then just the first prefix.size()
// bytes are compared. An empty prefix matches any name. Only ASCII letters fold, so the bytes of
// other letters must be equal.
bool has_prefix(const std::string& name, const std::string& prefix) {
  return name.size() >= prefix.size() && g_ascii_strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

std::shared_ptr<DataHost> DataHost::create(const std::string& database_default) {
  return std::make_shared<DataHost>(database_default);
}

DataHost::DataHost(std::string database_default) : m_database_default(std::move(database_default)) {
  // The collector creates entries on its own thread: register the type here, on the creator's.
  MemberDetail::create();
}

// The key is taken before the lock, so the lock covers only the insertion. A second member with
// the same key replaces the first, and null is refused with a GLib critical message.
void DataHost::append(const Member& member) {
  g_return_if_fail(member);
  std::string key = member->key();
  std::lock_guard lock(m_lock);
  m_members.insert_or_assign(std::move(key), member);
}

// The member ends up under the names passed in and replaces what stood there. delete_with_object
// goes by the member's own key, so delete_with_args with these same names is the sure way to
// remove the entry again.
void DataHost::update(const std::string& database, const std::string& schema, const std::string& table,
                      const std::string& member_name, const Member& member) {
  g_return_if_fail(member);
  std::lock_guard lock(m_lock);
  m_members.insert_or_assign(MemberDetail::make_key(database, schema, table, member_name), member);
}

void DataHost::delete_with_args(const std::string& database, const std::string& schema, const std::string& table,
                                const std::string& member_name) {
  std::lock_guard lock(m_lock);
  m_members.erase(MemberDetail::make_key(database, schema, table, member_name));
}

void DataHost::delete_with_object(const MemberDetail& member) {
  std::lock_guard lock(m_lock);
  m_members.erase(member.key());
}

void DataHost::clean(int target_mask, const std::string& tablename) {
  std::lock_guard lock(m_lock);
  for (auto it = m_members.begin(); it != m_members.end();) {
    const int target = static_cast<int>(it->second->get_target());
    // An entry qualifies when its target has no bit outside the mask. With mask 3 (KEYWORDS and
    // STANDARD) a STANDARD entry gives 2 & ~3 = 0 and goes, while a STRUCTURE entry gives 4 & ~3 =
    // 4 and stays.
    const bool inside = (target & ~target_mask) == 0;
    // erase returns the next iterator, so the loop advances by itself only past an entry it keeps.
    if (inside && (tablename.empty() || it->second->get_entity() == tablename)) it = m_members.erase(it);
    else ++it;
  }
}

void DataHost::clear() {
  std::lock_guard lock(m_lock);
  m_members.clear();
}

std::size_t DataHost::size() const {
  std::lock_guard lock(m_lock);
  return m_members.size();
}

std::string DataHost::get_database_default() const {
  std::lock_guard lock(m_lock);
  return m_database_default;
}

void DataHost::set_database_default(const std::string& database_default) {
  std::lock_guard lock(m_lock);
  m_database_default = database_default;
}

DataHost::Member DataHost::find_default(const std::string& schema, const std::string& table,
                                        const std::string& member_name) const {
  std::lock_guard lock(m_lock);
  auto it = m_members.find(MemberDetail::make_key(m_database_default, schema, table, member_name));
  // With an empty default the second key would equal the first, so the retry is skipped.
  if (it == m_members.end() && !m_database_default.empty())
    it = m_members.find(MemberDetail::make_key("", schema, table, member_name));
  return it == m_members.end() ? Member() : it->second;
}

DataHost::Member DataHost::query(const std::string& schema, const std::string& table,
                                 const std::string& member_name) const {
  return find_default(schema, table, member_name);
}

bool DataHost::get_member_signature(const std::string& schema, const std::string& table, const std::string& member_name,
                                    std::string& signature) const {
  const Member member = find_default(schema, table, member_name);
  // A miss overwrites the caller's string too; the return value tells a missing member from one
  // whose signature is empty.
  signature = member ? member->get_signature() : std::string();
  return static_cast<bool>(member);
}

int DataHost::get_member_location(const std::string& schema, const std::string& table,
                                  const std::string& member_name) const {
  const Member member = find_default(schema, table, member_name);
  return member ? member->get_index() : 0;
}

std::size_t DataHost::scan(Members& members, Scope scope, const std::string& schema, const std::string& table,
                           const std::string& prefix, std::size_t limit) const {
  // Matches gather in a local list so that the sort leaves entries already in `members` where they
  // are.
  Members found;
  {
    std::lock_guard lock(m_lock);
    // Entries the caller brought along count towards the limit: with 10 held and a limit of 50 the
    // loop ends at 40 matches. The map has no defined order, so the cut comes before the sort and
    // not by name.
    const std::size_t held = members.size();
    for (const auto& [key, member] : m_members) {
      bool in_scope = true;
      switch (scope) {
        case Scope::ALL: break;
        case Scope::SCHEMA: in_scope = member->get_schema() == schema; break;
        case Scope::TABLE: in_scope = member->get_entity() == table; break;
        case Scope::FULLNAME: in_scope = member->get_schema() == schema && member->get_entity() == table; break;
      }
      if (!in_scope) continue;
      const bool matches = has_prefix(member->get_name(), prefix);
      if (matches) found.push_back(member);
      // The plain scan counts matches; the scoped ones count every entry in scope.
      if (scope == Scope::ALL && !matches) continue;
      if (held + found.size() >= limit) break;
    }
  }
  if (scope == Scope::TABLE) {
    // Entries of one table follow their index; a stable sort leaves equal indexes as collected.
    std::stable_sort(found.begin(), found.end(),
                     [](const Member& a, const Member& b) { return a->get_index() < b->get_index(); });
  } else {
    // The `> 0` puts the greater name first, so `user_id` comes before `user`.
    std::sort(found.begin(), found.end(), [](const Member& a, const Member& b) {
      return g_ascii_strcasecmp(a->get_name().c_str(), b->get_name().c_str()) > 0;
    });
  }
  members.insert(members.end(), found.begin(), found.end());
  return found.size();
}

std::size_t DataHost::get_members(Members& members, const std::string& prefix, std::size_t limit) const {
  // An empty prefix matches any name and would pour the dictionary into the list up to the limit.
  // The scoped scans do accept one, which lets a bare `orders.` list what belongs to that table.
  if (prefix.empty()) return 0;
  return scan(members, Scope::ALL, "", "", prefix, limit);
}

std::size_t DataHost::get_members_by_schema(Members& members, const std::string& schema, const std::string& prefix,
                                            std::size_t limit) const {
  return scan(members, Scope::SCHEMA, schema, "", prefix, limit);
}

std::size_t DataHost::get_members_by_table(Members& members, const std::string& table, const std::string& prefix,
                                           std::size_t limit) const {
  return scan(members, Scope::TABLE, "", table, prefix, limit);
}

std::size_t DataHost::get_members_by_fullname(Members& members, const std::string& schema, const std::string& table,
                                              const std::string& prefix, std::size_t limit) const {
  return scan(members, Scope::FULLNAME, schema, table, prefix, limit);
}

void DataHost::print() const {
  std::lock_guard lock(m_lock);
  for (const auto& [key, member] : m_members)
    g_warning("%s.%s.%s.%s -> %s", member->get_database().c_str(), member->get_schema().c_str(),
              member->get_entity().c_str(), member->get_name().c_str(), member->get_signature().c_str());
}

}  // namespace orvandel::interface::intellisense
