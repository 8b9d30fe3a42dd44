#pragma once

#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace orvandel::interface::model {

// A dash pattern of outlines: dash and gap lengths in pixels, alternating, as cairo takes them. An
// empty pattern is a solid line. In model files it is written "7,3".
class LineDash {
public:
  LineDash() = default;
  explicit LineDash(std::vector<double> pattern) : m_pattern(std::move(pattern)) {}

  const std::vector<double>& get_pattern() const { return m_pattern; }
  void set_pattern(std::vector<double> pattern) { m_pattern = std::move(pattern); }

  // Sets the pattern on `cr` (offset 0); `reset` sets a solid line and keeps the pattern.
  void apply(cairo_t* cr) const;
  static void reset(cairo_t* cr);

  // Replaces the pattern from dash text: pieces between commas read as numbers, an unreadable
  // piece as 0; the empty text gives a solid line.
  void parse(const std::string& text);
  // Each value rounded to a whole number, joined by ",".
  std::string to_string() const;

private:
  std::vector<double> m_pattern;
};

}  // namespace orvandel::interface::model
