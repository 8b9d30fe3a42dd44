#pragma once

#include <memory>

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::intellisense {

class DataHost;

// Fills a connection's completion dictionary from the vendor lists and the server's catalogue.
class ICollector {
public:
  virtual ~ICollector() = default;
  virtual void collect(DataHost& data_host, vossa::contracts::database::IConnection& connection) = 0;
};

}  // namespace orvandel::interface::intellisense
