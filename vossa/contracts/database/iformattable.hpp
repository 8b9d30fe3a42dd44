#pragma once

#include <string>

namespace orvandel::vossa::contracts::database {

// Re-lays SQL text for reading or squeezes it onto as few lines as it allows. Any input gives a
// text back: on an internal failure the input comes back unchanged.
class IFormattable {
public:
  virtual ~IFormattable() = default;

  // Keeps a named option, replacing an earlier value of the same name.
  virtual void option(const std::string& name, const std::string& value) = 0;
  virtual std::string beautify(const std::string& statements) const = 0;
  virtual std::string minify(const std::string& statements) const = 0;
};

}  // namespace orvandel::vossa::contracts::database
