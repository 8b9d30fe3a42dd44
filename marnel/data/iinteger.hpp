#pragma once

#include <cstdint>

namespace orvandel::model::data {

// A value that reads as a signed 64-bit integer (integers and booleans).
class IInteger {
public:
  virtual ~IInteger() = default;
  virtual std::int64_t to_integer() const = 0;
};

}  // namespace orvandel::model::data
