/*
 * Allocates a zeroed progress record under shared ownership, with nothing reported yet.
 */
#include "vossa/contracts/thread_progress.hpp"

namespace orvandel::vossa::contracts {

std::shared_ptr<ThreadProgress> ThreadProgress::create() { return std::make_shared<ThreadProgress>(); }

}  // namespace orvandel::vossa::contracts
