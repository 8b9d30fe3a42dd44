#pragma once

#include <string_view>

namespace orvandel::vossa::supports::data::extractors {

// Where an exporter writes its text: a string in memory or a file, written as the rows come.
class TextSink {
public:
  virtual ~TextSink() = default;
  // Throws Glib::Error when the text cannot be written.
  virtual void write(std::string_view text) = 0;
};

}  // namespace orvandel::vossa::supports::data::extractors
