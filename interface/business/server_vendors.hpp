#pragma once

#include <array>
#include <string_view>

namespace orvandel::interface::business {

// The provider names the system knows, grouped by what it does with them. Names compare exactly.
class ServerVendors {
public:
  ServerVendors() = delete;

  // The products the system connects to; the first is the provider of every new connection.
  static constexpr std::array<std::string_view, 1> ARRAY_SUPPORT{"MySQL"};
  // Client-server products.
  static constexpr std::array<std::string_view, 5> ARRAY_STRUCTURE{"MariaDB", "MySQL", "Oracle", "PostgreSQL",
                                                                   "SQLServer"};
  // Every product name the system knows.
  static constexpr std::array<std::string_view, 8> ARRAY_DATABASE{"Access", "Excel",      "MariaDB", "MySQL",
                                                                  "Oracle", "PostgreSQL", "SQLite",  "SQLServer"};
  // Products whose database is a local file.
  static constexpr std::array<std::string_view, 3> ARRAY_LOCAL{"Access", "Excel", "SQLite"};
};

}  // namespace orvandel::interface::business
