/*
 * Gives the provider interface its fallbacks: loading local data throws, and script escaping works
 * without a character set.
 */
#include "qandro/contracts/iprovider.hpp"

#include "qandro/contracts/provider_error.hpp"
#include "qandro/supports/literal_escape.hpp"

namespace orvandel::providers::contracts {

IProvider::LoadResult IProvider::execute_load(const std::string&, std::string_view) {
  throw make_provider_error(PROVIDER_ERROR_UNKNOWN, "This provider cannot load local data");
}

// Leaves the charset argument null, so text is escaped byte by byte; MySQLProvider overrides this
// to pass its connection's charset.
void IProvider::append_escaped_script(std::string& out, std::string_view text) const {
  supports::append_script_literal(out, text);
}

}  // namespace orvandel::providers::contracts
