#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::database {

// Whether what is written to a table is undone by a ROLLBACK: its engine keeps transactions. A view
// writes its base tables, so it is judged by theirs, through views over views.
class TableEngine {
public:
  // How deep views over views are followed before the answer is unknown.
  static constexpr int DEEPEST = 8;

  // true: every table it writes keeps transactions; false: none does; none: not known (the object is
  // not found, a view's definition is not readable, its base tables differ, or the server fails).
  static std::optional<bool> transactional(contracts::database::IConnection& connection, const std::string& schema,
                                           const std::string& table);
  // The tables a view definition, as the server stores it, reads from: the names after FROM and JOIN,
  // in order, each once; a name without its schema is in `schema`.
  static std::vector<std::pair<std::string, std::string>> tables_of(const std::string& definition,
                                                                    const std::string& schema);
};

}  // namespace orvandel::vossa::supports::database
