#pragma once

#include <optional>
#include <string>

namespace orvandel::vossa::contracts::database {

// A thread-safe map of texts that lives as long as its connection and is emptied whenever the
// connection closes. Keys are exact texts (letter case counts).
class ICachable {
public:
  virtual ~ICachable() = default;

  // Stores the pair, replacing the value of an existing key.
  virtual void append(const std::string& key, const std::string& value) = 0;
  // A copy of the stored value, or nothing when the key is absent.
  virtual std::optional<std::string> lookup(const std::string& key) const = 0;
  virtual void clear() = 0;
};

}  // namespace orvandel::vossa::contracts::database
