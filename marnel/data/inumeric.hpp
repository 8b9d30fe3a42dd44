#pragma once

namespace orvandel::model::data {

// A value that reads as a double (floating point, decimals and integers).
class INumeric {
public:
  virtual ~INumeric() = default;
  virtual double to_double() const = 0;
};

}  // namespace orvandel::model::data
