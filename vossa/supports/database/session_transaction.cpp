/*
 * Keeps a statement that the server commits implicitly from ending a transaction the user still
 * has open. The session's state is asked first; an open transaction or a failed question becomes
 * an error, and the statement is sent only when neither was thrown.
 */
#include "vossa/supports/database/session_transaction.hpp"

#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::vossa::supports::database {

GQuark SessionTransaction::quark() { return g_quark_from_static_string("SessionTransaction"); }

SessionTransaction SessionTransaction::read(contracts::database::IConnection& connection) {
  try {
    const auto status = connection.transaction_status();
    SessionTransaction state;
    state.open = status.open;
    state.autocommit = status.autocommit;
    return state;
  } catch (const Glib::Error& error) {
    // Only a Glib::Error becomes UNKNOWN, its text kept in the message; an exception of another
    // type passes through unchanged.
    throw Glib::Error(quark(), UNKNOWN,
                      Glib::ustring::compose(_("Whether this session has a transaction open is not known, so nothing "
                                               "that could end or commit one is done: %1"),
                                             error.what()));
  }
}

void SessionTransaction::refuse_implicit_commit(contracts::database::IConnection& connection) {
  // Only `open` counts: with autocommit off but nothing open yet, there are no changes to commit
  // and the call passes.
  if (!read(connection).open) return;
  throw Glib::Error(quark(), OPEN,
                    _("This session has a transaction open (begun in a worksheet, or autocommit is off), and the "
                      "server would commit it before this change. End it with COMMIT or ROLLBACK in the worksheet "
                      "first."));
}

std::int64_t SessionTransaction::execute_committing(contracts::database::IConnection& connection,
                                                    const std::string& sql) {
  // Taken before the check and held until return, so the state just read still applies when the
  // statement runs.
  auto hold = connection.hold();
  refuse_implicit_commit(connection);
  return connection.execute_no_query(sql);
}

}  // namespace orvandel::vossa::supports::database
