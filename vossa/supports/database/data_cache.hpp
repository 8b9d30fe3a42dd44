#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "marnel/core/object.hpp"
#include "vossa/contracts/database/icachable.hpp"

namespace orvandel::vossa::supports::database {

// The text cache a connection hands out. Every call takes the cache's own lock, so any thread may
// use it; the connection clears it under its own lock when it closes (connection lock first, then
// this one; the cache never takes the connection's).
class DataCache : public model::core::Object, public contracts::database::ICachable {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<DataCache> create();

  void append(const std::string& key, const std::string& value) override;
  std::optional<std::string> lookup(const std::string& key) const override;
  void clear() override;

private:
  mutable std::recursive_mutex m_lock;
  std::unordered_map<std::string, std::string> m_values;
};

}  // namespace orvandel::vossa::supports::database
