/*
 * Loads and registers the resource bundle on the first call, reporting a failed load to the test
 * running then.
 */
#include "tests/support/resources.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

namespace orvandel::tests {

void register_resource_bundle() {
  // A failed load is remembered as null too, so later calls neither retry nor report again.
  static GResource* bundle = [] {
    GError* error = nullptr;
    GResource* resource =
        g_resource_load((std::string(ORVANDEL_BINARY_DIR) + "/interface/orvandel.gresource").c_str(), &error);
    if (!resource) {
      ADD_FAILURE() << "resource bundle: " << error->message;
      g_error_free(error);
      return static_cast<GResource*>(nullptr);
    }
    g_resources_register(resource);
    return resource;
  }();
  (void)bundle;
}

}  // namespace orvandel::tests
