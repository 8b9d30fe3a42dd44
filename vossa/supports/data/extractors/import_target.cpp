#include "vossa/supports/data/extractors/import_target.hpp"

#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::vossa::supports::data::extractors {

ImportTarget ImportTarget::for_connection(const std::shared_ptr<contracts::database::IConnection>& connection) {
  ImportTarget target;
  target.runner = [connection](const std::string& sql, std::function<void(std::exception_ptr)> done) {
    connection->execute_no_query_async(sql, [connection, done = std::move(done)](
                                                const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) {
      try {
        connection->execute_no_query_finish(result);
      } catch (...) {
        return done(std::current_exception());
      }
      done(nullptr);
    });
  };
  target.escape = [connection](std::string_view text) { return connection->escape_string(text); };
  return target;
}

}  // namespace orvandel::vossa::supports::data::extractors
