/*
 * Gathers everything written into one string in memory; take moves that string out, so call it
 * once, after the last write.
 */
#pragma once

#include <string>
#include <utility>

#include "vossa/supports/data/extractors/text_sink.hpp"

namespace orvandel::vossa::supports::data::extractors {

// Collects the text in memory.
class StringSink : public TextSink {
public:
  void write(std::string_view text) override { m_text.append(text); }
  std::string take() { return std::move(m_text); }

private:
  std::string m_text;
};

}  // namespace orvandel::vossa::supports::data::extractors
