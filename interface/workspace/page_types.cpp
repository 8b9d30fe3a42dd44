#include "interface/workspace/page_registry.hpp"

namespace orvandel::interface::workspace {

// One line per page class: PageType::of<QueryView>("QueryView"). The names are written into
// layout files, so a name never changes once shipped.
void register_page_types(PageRegistry& registry) { (void)registry; }

}  // namespace orvandel::interface::workspace
