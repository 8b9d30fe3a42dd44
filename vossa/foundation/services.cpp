/*
 * Keeps the one Container in a function-local static, which initialize fills and the accessors
 * read.
 */
#include "vossa/foundation/services.hpp"

#include <glib.h>

namespace orvandel::vossa::foundation {

namespace {
std::shared_ptr<Container>& instance() {
  static std::shared_ptr<Container> container;
  return container;
}
}  // namespace

void Services::initialize() {
  if (!instance()) instance() = Container::create();
}

contracts::container::IContainer* Services::container() { return instance().get(); }

// Logs a critical and gives null before initialize, so the header's templates skip their call.
contracts::container::IContainer* Services::checked() {
  auto* c = instance().get();
  g_return_val_if_fail(c != nullptr && "s_container != NULL", nullptr);
  return c;
}

}  // namespace orvandel::vossa::foundation
