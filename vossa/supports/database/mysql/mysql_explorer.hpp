#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "vossa/contracts/database/iexplorable.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::database::mysql {

// Object lists of a MySQL or MariaDB server: one catalogue query per kind, with column titles, and
// the lock and unlock commands of user accounts.
class MySQLExplorer : public contracts::database::IExplorable {
public:
  explicit MySQLExplorer(const std::shared_ptr<contracts::database::IConnection>& conn);
  // An explorer of the connection that hands it out (no reference is held); null, with a critical
  // message, for a null connection.
  static std::shared_ptr<MySQLExplorer> create(const std::shared_ptr<contracts::database::IConnection>& conn);

  // Kinds listed: database and schema (both list the databases), event, external, function,
  // procedure, routine, index, role, table, tablespace, trigger, user and view. Only `schema` is read.
  Glib::RefPtr<model::data::TableModel> load_objects(DbObject kind, const std::string& database,
                                                     const std::string& schema, const std::string& extra_data) override;
  // Events that read ENABLED while the event scheduler is not ON are said to run not.
  std::string get_notice(DbObject kind, const model::data::TableModel& rows) override;
  // User accounts (`object` is user@host) take "lock" and "unlock".
  void exec_command(DbObject kind, const std::string& database, const std::string& schema, const std::string& object,
                    const std::string& extra_data, const std::string& command) override;

  // The query that lists `kind` on a server of `version` and the titles of its columns (untranslated);
  // none for a kind without a listing. `escape` escapes a string literal's content.
  struct Listing {
    std::string sql;
    std::vector<const char*> titles;
  };
  using Escape = std::function<std::string(std::string_view)>;
  static std::optional<Listing> listing(DbObject kind, std::string_view version, const std::string& schema,
                                        const Escape& escape);

private:
  std::shared_ptr<contracts::database::IConnection> connection() const;

  std::weak_ptr<contracts::database::IConnection> m_conn;
};

}  // namespace orvandel::vossa::supports::database::mysql
