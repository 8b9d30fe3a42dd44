#include "vossa/supports/database/session_transaction.hpp"

#include <glibmm/error.h>
#include <glibmm/i18n.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/value_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::vossa::supports::database {

namespace {

bool is_on(const model::data::TableModel& rows, std::size_t column) {
  auto text = rows.get_text_at(column, 0);
  return text && (*text == "1" || *text == "ON");
}

}  // namespace

GQuark SessionTransaction::quark() { return g_quark_from_static_string("SessionTransaction"); }

SessionTransaction SessionTransaction::read(contracts::database::IConnection& connection) {
  SessionTransaction state;
  Glib::RefPtr<model::data::TableModel> rows;
  try {
    rows = connection.execute_as_model("SELECT @@in_transaction, @@autocommit", 1);
  } catch (const Glib::Error& error) {
    // 1193: the server has no such variable; any other failure is the session's own.
    if (error.code() != 1193) throw;
  }
  if (rows && rows->get_n_rows() == 1 && rows->get_n_columns() == 2) {
    state.open = is_on(*rows, 0);
    state.autocommit = is_on(*rows, 1);
    return state;
  }
  auto autocommit = connection.execute_as_scalar("SELECT @@autocommit", 1);
  state.autocommit = !autocommit || autocommit->get_is_null() || autocommit->to_string() != "0";
  try {
    auto open = connection.execute_as_scalar(
        "SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_mysql_thread_id = CONNECTION_ID()", 1);
    state.open = open && !open->get_is_null() && open->to_string() != "0";
  } catch (const Glib::Error&) {
    // Only an account with the PROCESS privilege reads that table.
  }
  return state;
}

void SessionTransaction::refuse_implicit_commit(contracts::database::IConnection& connection) {
  if (!read(connection).open) return;
  throw Glib::Error(quark(), OPEN,
                    _("This session has a transaction open (begun in a worksheet, or autocommit is off), and the "
                      "server would commit it before this change. End it with COMMIT or ROLLBACK in the worksheet "
                      "first."));
}

std::int64_t SessionTransaction::execute_committing(contracts::database::IConnection& connection,
                                                    const std::string& sql) {
  auto hold = connection.hold();
  refuse_implicit_commit(connection);
  return connection.execute_no_query(sql);
}

}  // namespace orvandel::vossa::supports::database
