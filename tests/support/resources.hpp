#pragma once

namespace orvandel::tests {

// Registers the application's resource bundle (built beside the GUI library) in this process, for
// core tests that read "/app/..." resources without loading the GUI library. Safe to call twice.
void register_resource_bundle();

}  // namespace orvandel::tests
