#include "qandro/contracts/iprovider.hpp"

#include "qandro/contracts/provider_error.hpp"

namespace orvandel::providers::contracts {

IProvider::LoadResult IProvider::execute_load(const std::string&, std::string_view) {
  throw make_provider_error(PROVIDER_ERROR_UNKNOWN, "This provider cannot load local data");
}

}  // namespace orvandel::providers::contracts
