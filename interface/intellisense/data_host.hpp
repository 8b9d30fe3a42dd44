#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <glibmm/refptr.h>

#include "interface/intellisense/member_detail.hpp"
#include "vossa/supports/database/mysql/mysql_names.hpp"

namespace orvandel::interface::intellisense {

// The completion dictionary of one connection: every name completion, call tips, hover help and
// the metadata search know about that server, keyed by database.schema.entity.name
// (case-sensitive). The "Intellisense" collector appends on its own thread while the main loop
// scans; one recursive mutex guards the map for the whole of each operation, so a scan sees a
// consistent map and callers never hold the lock themselves.
class DataHost {
public:
  using Member = Glib::RefPtr<MemberDetail>;
  using Members = std::vector<Member>;

  static std::shared_ptr<DataHost> create(const std::string& database_default);
  explicit DataHost(std::string database_default);

  void append(const Member& member);
  // Stores the member under the key of the four parts given (its own fields are not consulted).
  void update(const std::string& database, const std::string& schema, const std::string& table,
              const std::string& member_name, const Member& member);
  void delete_with_args(const std::string& database, const std::string& schema, const std::string& table,
                        const std::string& member_name);
  void delete_with_object(const MemberDetail& member);
  // Removes every entry whose target lies inside the mask (DataTarget flags); with a table name
  // only those among them owned by that table.
  void clean(int target_mask, const std::string& tablename);
  void clear();
  std::size_t size() const;

  // Lookups by schema, table and name in the default database. Keywords and built-in functions
  // live under an empty database, so a connection with an initial database falls back to them.
  Member query(const std::string& schema, const std::string& table, const std::string& member_name) const;
  bool get_member_signature(const std::string& schema, const std::string& table, const std::string& member_name,
                            std::string& signature) const;
  int get_member_location(const std::string& schema, const std::string& table, const std::string& member_name) const;

  // Prefix scans (ASCII case-insensitive). Each appends its matches to `members` and returns how
  // many it appended; the scan stops once the list would hold `limit` entries. get_members,
  // _by_schema and _by_fullname sort their matches by name, descending; _by_table by index.
  std::size_t get_members(Members& members, const std::string& prefix, std::size_t limit) const;
  std::size_t get_members_by_schema(Members& members, const std::string& schema, const std::string& prefix,
                                    std::size_t limit) const;
  std::size_t get_members_by_table(Members& members, const std::string& table, const std::string& prefix,
                                   std::size_t limit) const;
  std::size_t get_members_by_fullname(Members& members, const std::string& schema, const std::string& table,
                                      const std::string& prefix, std::size_t limit) const;

  // One GLib warning per entry (a debugging aid).
  void print() const;

  std::string get_database_default() const;
  void set_database_default(const std::string& database_default);
  // Whose reserved words the server has, which decides the names completion quotes; ANY until the
  // collector has asked the server.
  using Dialect = vossa::supports::database::mysql::MySQLNames::Dialect;
  Dialect get_dialect() const { return m_dialect.load(); }
  void set_dialect(Dialect dialect) { m_dialect.store(dialect); }
  bool get_thread_exited() const { return m_thread_exited.load(); }
  void set_thread_exited(bool exited) { m_thread_exited.store(exited); }

private:
  enum class Scope { ALL, SCHEMA, TABLE, FULLNAME };
  std::size_t scan(Members& members, Scope scope, const std::string& schema, const std::string& table,
                   const std::string& prefix, std::size_t limit) const;
  Member find_default(const std::string& schema, const std::string& table, const std::string& member_name) const;

  mutable std::recursive_mutex m_lock;
  std::unordered_map<std::string, Member> m_members;
  std::string m_database_default;
  std::atomic<bool> m_thread_exited{false};
  std::atomic<Dialect> m_dialect{Dialect::ANY};
};

}  // namespace orvandel::interface::intellisense
