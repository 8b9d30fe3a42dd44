#pragma once

#include <memory>

#include "qandro/contracts/iprovider.hpp"

struct st_mysql;  // the client library's connection handle

namespace orvandel::providers::supports {

namespace detail {
struct Session;
}

// The MySQL and MariaDB provider, on one client connection handle. Results are read with the text
// protocol and streamed straight into the compact store of a table model. Multi-statement mode is on
// only inside execute_statements. Calls may come from any thread, one at a time.
class MySQLProvider : public contracts::IProvider {
public:
  MySQLProvider();
  ~MySQLProvider() override;
  static std::shared_ptr<MySQLProvider> create();

  void open(const model::setting::Server& server, const std::string& connection_text) override;
  bool get_is_opened() const override;
  void close() override;

  int transaction() override;
  void commit() override;
  void rollback() override;

  std::int64_t execute_affect(const std::string& sql, int flag = 0) override;
  Glib::RefPtr<model::data::TableModel> execute_model(const std::string& sql, int flag = 0) override;
  model::data::ValuePtr execute_scalar(const std::string& sql, int flag = 0) override;
  std::shared_ptr<contracts::IDataReader> execute_reader(const std::string& sql) override;
  std::vector<contracts::StatementResult> execute_statements(const std::string& script, int flag = 0) override;

  std::string escape_string(std::string_view text) const override;

private:
  // The open handle, ready for a new statement; throws when closed or while a reader streams.
  ::st_mysql* ready() const;
  void query(const std::string& sql);

  std::shared_ptr<detail::Session> m_session;
};

}  // namespace orvandel::providers::supports
