#pragma once

#include <string>

namespace orvandel::vossa::contracts::data {

// What a schema document says about itself; every field may be empty. A plain value: copies are
// independent.
struct Configuration {
  std::string title;
  std::string version;
  std::string description;
  std::string organization;
  std::string website;
};

}  // namespace orvandel::vossa::contracts::data
