#include "vossa/supports/data/extractors/import_target.hpp"

#include <set>

#include <glibmm/error.h>
#include <glibmm/i18n.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/value_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::vossa::supports::data::extractors {

namespace {

// What the server allows, asked once on the worker before the first batch.
struct Limits {
  bool known = false;
  std::size_t statement_bytes = 0;
  bool atomic = false;
};

void learn_limits(contracts::database::IConnection& connection, Limits& limits, const std::string& schema,
                  const std::string& table) {
  if (limits.known) return;
  limits.statement_bytes = BulkInsert::statement_bytes_of(connection);
  // Rows combine only where a failed statement leaves none of them behind.
  limits.atomic = BulkInsert::is_atomic(connection, schema, table);
  limits.known = true;
}

// Whether the server takes local data, and the session commits each statement on its own (a load
// runs in a transaction of its own, which must not end one of the user's).
bool allows_local_data(contracts::database::IConnection& connection) {
  try {
    const auto status = connection.transaction_status();
    if (status.open || !status.autocommit) return false;
    auto local = connection.execute_as_scalar("SELECT @@local_infile", 1);
    return local && !local->get_is_null() && (local->to_string() == "1" || local->to_string() == "ON");
  } catch (const Glib::Error&) {
    return false;
  }
}

// A server reads local data as if told IGNORE: what would fail a row of an INSERT (a repeated key, a
// missing reference, a NULL in a NOT NULL column, a failed check, and in strict mode any bad value)
// is only a warning there. Such a load is undone and sent as INSERTs.
bool would_fail_inserts(contracts::database::IConnection& connection, const model::data::TableModel& warnings) {
  static const std::set<std::string> refused = {"1048", "1062", "1216", "1217", "1364", "1451",
                                                "1452", "1557", "1586", "3819", "4025"};
  for (guint i = 0; i < warnings.get_n_rows(); ++i)
    if (refused.count(std::string(warnings.get_text_at(1, i).value_or("")))) return true;
  try {
    auto mode = connection.execute_as_scalar("SELECT @@sql_mode", 1);
    return !mode || mode->to_string().find("STRICT_") != std::string::npos;
  } catch (const Glib::Error&) {
    return true;
  }
}

// The row a server warning names ("... at row 3"), from 0, and the message without it.
std::pair<std::optional<std::size_t>, std::string> warning_row(const std::string& message) {
  const std::string marker = " at row ";
  const auto at = message.rfind(marker);
  if (at == std::string::npos) return {std::nullopt, message};
  const std::string number = message.substr(at + marker.size());
  char* end = nullptr;
  const unsigned long long row = std::strtoull(number.c_str(), &end, 10);
  if (row == 0 || end == number.c_str() || *end != '\0') return {std::nullopt, message};
  return {static_cast<std::size_t>(row - 1), message.substr(0, at)};
}

// Runs a batch of load lines; a load that failed is sent again as INSERTs, so that exactly the rows
// that fail fail.
std::vector<TableImport::Outcome> load_batch(contracts::database::IConnection& connection, const Limits& limits,
                                             const TableImport::Batch& batch, bool stop_on_error) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < batch.load_data.size();) {
    const std::size_t end = batch.load_data.find('\n', start);
    lines.push_back(std::string_view(batch.load_data).substr(start, end - start));
    start = end + 1;
  }
  std::vector<TableImport::Outcome> outcomes(lines.size());
  bool open = false;
  try {
    // The session may be a worksheet's, under its LOCK TABLES and completion_type: the connection's
    // own transaction keeps both.
    connection.transaction();
    open = true;
    const auto result = connection.execute_load(batch.load_sql, batch.load_data);
    if (result.warnings == 0) {
      connection.commit();
      for (auto& outcome : outcomes) outcome.ran = true;
      return outcomes;
    }
    auto warnings = connection.execute_as_model("SHOW WARNINGS", 1);
    if (would_fail_inserts(connection, *warnings)) {
      connection.rollback();
      open = false;
    } else {
      connection.commit();
      for (auto& outcome : outcomes) outcome.ran = true;
      const guint listed = warnings ? warnings->get_n_rows() : 0;
      for (guint i = 0; i < listed; ++i) {
        auto [row, message] = warning_row(std::string(warnings->get_text_at(2, i).value_or("")));
        auto& warning = outcomes[row && *row < outcomes.size() ? *row : 0].warning;
        warning += (warning.empty() ? "" : "; ") + message;
      }
      if (result.warnings > listed && !outcomes.empty())
        outcomes.back().warning += (outcomes.back().warning.empty() ? "" : "; ") +
                                   std::to_string(result.warnings - listed) + " more warnings of this load";
      return outcomes;
    }
  } catch (const Glib::Error&) {
    if (BulkInsert::is_connection_lost(std::current_exception())) {
      // Whether the rows were stored is unknown: they count as failed, and nothing is sent again.
      for (auto& outcome : outcomes) outcome = {true, std::current_exception(), {}};
      return outcomes;
    }
    if (open) try {
        connection.rollback();
      } catch (const Glib::Error&) {
      }
  }
  RowGroup rows{batch.rows.head, batch.rows.tail, {}};
  rows.rows.reserve(lines.size());
  for (auto line : lines) rows.rows.push_back(batch.statements->load_line_tuple(line));
  BulkInsert bulk([&connection](const std::string& sql) { return connection.execute_no_query(sql, 1); },
                  limits.statement_bytes, limits.atomic);
  return bulk.run(rows, stop_on_error);
}

// A row that an UPDATE or DELETE found nowhere changed nothing: the log says so, not that it was
// stored.
void tell_unmatched(const ImportStatements& statements, const std::vector<std::int64_t>& affected,
                    std::vector<TableImport::Outcome>& outcomes) {
  const auto action = statements.get_action();
  if (action != ImportStatements::Action::UPDATE && action != ImportStatements::Action::DELETE) return;
  for (std::size_t i = 0; i < outcomes.size() && i < affected.size(); ++i) {
    if (!outcomes[i].ran || outcomes[i].error || affected[i] != 0) continue;
    outcomes[i].warning += (outcomes[i].warning.empty() ? "" : "; ") +
                           std::string(action == ImportStatements::Action::DELETE
                                           ? _("no row of the table holds these values: nothing was deleted")
                                           : _("no row of the table was changed: none has this key, or it holds "
                                               "these values already"));
  }
}

}  // namespace

ImportTarget ImportTarget::for_connection(const std::shared_ptr<contracts::database::IConnection>& connection,
                                          bool load) {
  auto limits = std::make_shared<Limits>();
  ImportTarget target;
  if (load)
    target.prepare = [connection, limits](const ImportStatements& statements, std::function<void(bool)> done) {
      connection->run_async<bool>(
          [connection, limits, schema = statements.get_schema(), table = statements.get_table_name()] {
            learn_limits(*connection, *limits, schema, table);
            return limits->atomic && allows_local_data(*connection);
          },
          [done = std::move(done)](const std::shared_ptr<foundation::AsyncResult<bool>>& result) {
            done(!result->failed() && result->get());
          });
    };
  target.runner = [connection, limits](TableImport::Batch batch, bool stop_on_error,
                                       std::function<void(std::vector<TableImport::Outcome>)> done) {
    // The statements run under the connection's lock, logged like any other; the batch comes back
    // to the main loop once.
    connection->run_async<std::vector<TableImport::Outcome>>(
        [connection, limits, batch = std::move(batch), stop_on_error] {
          if (batch.rows.can_combine()) learn_limits(*connection, *limits, batch.schema, batch.table);
          if (batch.is_load()) return load_batch(*connection, *limits, batch, stop_on_error);
          // An UPDATE or DELETE runs one row each: what it affected is that row's.
          std::vector<std::int64_t> affected;
          BulkInsert bulk(
              [&connection, &affected](const std::string& sql) {
                affected.push_back(-1);
                return affected.back() = connection->execute_no_query(sql, 1);
              },
              limits->statement_bytes, limits->atomic);
          auto outcomes = bulk.run(batch.rows, stop_on_error);
          if (!batch.rows.can_combine() && batch.statements) tell_unmatched(*batch.statements, affected, outcomes);
          return outcomes;
        },
        [done = std::move(done)](
            const std::shared_ptr<foundation::AsyncResult<std::vector<TableImport::Outcome>>>& result) {
          done(result->get());
        });
  };
  target.escape = [connection](std::string_view text) { return connection->escape_string(text); };
  return target;
}

}  // namespace orvandel::vossa::supports::data::extractors
