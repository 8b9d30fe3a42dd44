#include "vossa/supports/data/extractors/import_target.hpp"

#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::vossa::supports::data::extractors {

ImportTarget ImportTarget::for_connection(const std::shared_ptr<contracts::database::IConnection>& connection) {
  // What the server allows is asked once, on the worker, before the first batch.
  struct Limits {
    bool known = false;
    std::size_t statement_bytes = 0;
    bool atomic = false;
  };
  auto limits = std::make_shared<Limits>();
  ImportTarget target;
  target.runner = [connection, limits](TableImport::Batch batch, bool stop_on_error,
                                       std::function<void(std::vector<TableImport::Outcome>)> done) {
    // The statements run under the connection's lock, logged like any other; the batch comes back
    // to the main loop once.
    connection->run_async<std::vector<TableImport::Outcome>>(
        [connection, limits, batch = std::move(batch), stop_on_error] {
          if (!limits->known && batch.rows.can_combine()) {
            limits->statement_bytes = BulkInsert::statement_bytes_of(*connection);
            // Rows combine only where a failed statement leaves none of them behind.
            limits->atomic = BulkInsert::is_atomic(*connection, batch.schema, batch.table);
            limits->known = true;
          }
          BulkInsert bulk([&connection](const std::string& sql) { return connection->execute_no_query(sql, 1); },
                          limits->statement_bytes, limits->atomic);
          return bulk.run(batch.rows, stop_on_error);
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
