#pragma once

#include <vector>

#include <glibmm/error.h>

#include "qandro/contracts/statement_result.hpp"

namespace orvandel::providers::contracts {

// The failure of one statement of a script: a Glib::Error like every provider failure (the server's
// code; the message names the statement), which also carries the results of the statements that
// ran before it, since their changes have taken effect.
class ScriptError : public Glib::Error {
public:
  ScriptError(int code, const Glib::ustring& message, int statement, std::vector<StatementResult> results);

  // 1-based position of the failed statement in the script.
  int get_statement() const { return m_statement; }
  const std::vector<StatementResult>& get_results() const { return m_results; }

private:
  int m_statement;
  std::vector<StatementResult> m_results;
};

}  // namespace orvandel::providers::contracts
