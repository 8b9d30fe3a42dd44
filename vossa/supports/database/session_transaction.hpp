#pragma once

#include <cstdint>
#include <string>

#include <glib.h>

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::database {

// The transaction a session holds open for its user: one begun in a worksheet (START TRANSACTION,
// BEGIN), or any statement run while autocommit is off. A workspace's pages, its object tree and the
// wizards opened on its profile share the worksheets' session, so their writes must not end that
// transaction: no START TRANSACTION, COMMIT or ROLLBACK of their own, and no statement the server
// commits before it runs (DDL, account changes, TRUNCATE).
struct SessionTransaction {
  // What error domain and code a refusal carries.
  static GQuark quark();
  enum Code { OPEN = 1, UNKNOWN = 2 };

  // @@in_transaction: a transaction is open now.
  bool open = false;
  // @@autocommit: off, every statement joins a transaction that only COMMIT or ROLLBACK ends.
  bool autocommit = true;

  // Whether what is written now is the user's to commit or undo.
  bool is_users() const { return open || !autocommit; }

  // The session's state as the server last reported it (IConnection::transaction_status). Throws a
  // Glib::Error of this domain (UNKNOWN), saying why, when it cannot be known.
  static SessionTransaction read(contracts::database::IConnection& connection);
  // Throws a Glib::Error of this domain, saying why, when the session has a transaction open (a
  // statement the server commits first would commit it, the user's changes with it) or when that is
  // not known.
  static void refuse_implicit_commit(contracts::database::IConnection& connection);
  // Runs `sql`, a statement the server commits before it runs, unless refuse_implicit_commit refuses;
  // no other thread's statement comes between the question and the statement.
  static std::int64_t execute_committing(contracts::database::IConnection& connection, const std::string& sql);
};

}  // namespace orvandel::vossa::supports::database
