/*
 * Builds the error of a failed script statement, taking over the earlier results; code and message
 * pass through unchanged, without make_provider_error's substitutes.
 */
#include "qandro/contracts/script_error.hpp"

#include "qandro/contracts/provider_error.hpp"

namespace orvandel::providers::contracts {

ScriptError::ScriptError(int code, const Glib::ustring& message, int statement, std::vector<StatementResult> results)
    : Glib::Error(provider_error_domain(), code, message), m_statement(statement), m_results(std::move(results)) {}

}  // namespace orvandel::providers::contracts
