/*
 * Settles an open transaction before a session closes, in up to three asynchronous steps: the
 * connection is asked for its transaction status, the user is asked what to do, and the answer is
 * run as SQL. Each path ends in one call of `done`, with true when the close may go on. The
 * connection's status is checked again after each wait, since the session may have gone in the
 * meantime.
 */
#include "interface/workspace/session_end.hpp"

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <gtkmm/widget.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/error_message.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::workspace {

namespace {

using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

// What the session says before the question: a transaction open, none, or why it cannot say.
struct State {
  // With `open` false and `unknown` empty there is nothing to end; a filled `unknown` leads to the
  // question just as an open transaction does.
  bool open = false;
  std::string unknown;
};

// Runs the chosen statement and reports through `done`. Only "commit" and "rollback" reach it, so
// whatever is not "commit" is a rollback.
void end_as_answered(Gtk::Widget& parent, const Connection& connection, const std::string& answer,
                     std::function<void(bool)> done) {
  const bool commit = answer == "commit";
  auto* raw = connection.get();
  // The work uses the bare pointer; this copy, captured by the completion handler, keeps the
  // connection alive until the handler has run.
  auto keep = connection;
  // Whatever completion_type the user set: the session is to close, not to end or chain here.
  const std::string sql = commit ? "COMMIT AND NO CHAIN NO RELEASE" : "ROLLBACK AND NO CHAIN NO RELEASE";
  connection->run_async<bool>(
      [raw, sql] {
        raw->execute_no_query(sql);
        return true;
      },
      [&parent, keep, commit, done](const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result) {
        try {
          // An error from the statement is thrown again here, so `done(true)` is reached only when
          // it succeeded.
          result->get();
          done(true);
        } catch (...) {
          const std::string message = helpers::error_message(std::current_exception());
          if (!commit) {
            // The close rolls it back all the same.
            vossa::foundation::LoggingService::warning(nullptr, "Failed to roll back at close: %s", message.c_str());
            return done(true);
          }
          // A failed commit must stop the close, or the work the user chose to keep would be
          // rolled back with the session.
          dialogs::MessageBox::error(parent, Glib::ustring::compose(_("Failed to commit: %1"), message),
                                     _("The session stays open with its transaction."));
          done(false);
        }
      });
}

}  // namespace

void SessionEnd::ask_async(Gtk::Widget& parent, Connection connection, const std::string& title,
                           std::function<void(bool)> done) {
  // Without an opened connection there is no transaction to ask about, and `done` runs at once,
  // before ask_async returns.
  if (!connection || connection->get_status() != vossa::contracts::database::DBStatus::Opened) return done(true);
  auto* raw = connection.get();
  connection->run_async<State>(
      [raw] {
        State state;
        // A failed status query is no reason to close silently: its message goes into `unknown`,
        // and the user is asked with the other wording.
        try {
          state.open = raw->transaction_status().open;
        } catch (...) {
          state.unknown = helpers::error_message(std::current_exception());
        }
        return state;
      },
      [&parent, connection, title, done](const std::shared_ptr<vossa::foundation::AsyncResult<State>>& result) {
        State state;
        try {
          state = result->get();
        } catch (...) {
          // A failure of the asynchronous call itself is treated like a failed query.
          state.unknown = helpers::error_message(std::current_exception());
        }
        // A session gone has nothing left to end: the server rolled it back.
        if (connection->get_status() != vossa::contracts::database::DBStatus::Opened) return done(true);
        if (!state.open && state.unknown.empty()) return done(true);
        const std::string body =
            state.unknown.empty()
                ? Glib::ustring::compose(_("The session of %1 has a transaction open: what was written in it (by a "
                                           "worksheet, or saved by a data page) is not stored until it is "
                                           "committed. Closing the session rolls it back."),
                                         title)
                      .raw()
                : Glib::ustring::compose(_("Whether the session of %1 has a transaction open is not known (%2). "
                                           "Closing the session rolls back one that is open."),
                                         title, state.unknown)
                      .raw();
        // Enter keeps the session: its end is a choice of its own.
        dialogs::MessageBox::ask_async(
            parent, _("Commit the open transaction?"), body,
            {{"cancel", _("_Cancel")}, {"rollback", _("_Roll Back"), true}, {"commit", _("C_ommit")}}, "cancel",
            "cancel", [&parent, connection, done](const dialogs::MessageBox::AnswerResult& answered) {
              const std::string answer = dialogs::MessageBox::ask_save_finish(answered);
              // Cancelling, or any answer other than the two actions, keeps the session.
              if (answer != "commit" && answer != "rollback") return done(false);
              // The question may stay up for long; if the session ended meanwhile, no statement is
              // sent and the close goes on.
              if (connection->get_status() != vossa::contracts::database::DBStatus::Opened) return done(true);
              end_as_answered(parent, connection, answer, done);
            });
      });
}

}  // namespace orvandel::interface::workspace
