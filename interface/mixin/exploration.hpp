#pragma once

#include "interface/mixin/iexploration.hpp"

namespace orvandel::interface::mixin {

// The object operations on a connection, for callers that are not a view of their own (the
// object tree's menus, commands).
class Exploration : public IExploration {
public:
  explicit Exploration(Connection connection) : m_connection(std::move(connection)) {}

  Connection get_dbclient() const override { return m_connection; }

private:
  Connection m_connection;
};

}  // namespace orvandel::interface::mixin
