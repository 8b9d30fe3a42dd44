#include "vossa/supports/data/extractors/import_target.hpp"

#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::vossa::supports::data::extractors {

ImportTarget ImportTarget::for_connection(const std::shared_ptr<contracts::database::IConnection>& connection) {
  ImportTarget target;
  target.runner = [connection](std::vector<std::string> statements, bool stop_on_error,
                               std::function<void(std::vector<TableImport::Outcome>)> done) {
    // Each statement runs on its own under the connection's lock, logged like any other; the batch
    // comes back to the main loop once.
    foundation::run_async<std::vector<TableImport::Outcome>>(
        [connection, statements = std::move(statements), stop_on_error] {
          std::vector<TableImport::Outcome> outcomes(statements.size());
          for (std::size_t i = 0; i < statements.size(); ++i) {
            outcomes[i].ran = true;
            try {
              connection->execute_no_query(statements[i], 1);
            } catch (...) {
              outcomes[i].error = std::current_exception();
              if (stop_on_error) break;
            }
          }
          return outcomes;
        },
        [done = std::move(done)](const std::shared_ptr<foundation::AsyncResult<std::vector<TableImport::Outcome>>>& result) {
          done(result->get());
        },
        G_PRIORITY_DEFAULT_IDLE);
  };
  target.escape = [connection](std::string_view text) { return connection->escape_string(text); };
  return target;
}

}  // namespace orvandel::vossa::supports::data::extractors
