#include "interface/model/line_dash.hpp"

#include <cmath>

#include <cairo.h>
#include <glib.h>

namespace orvandel::interface::model {

void LineDash::apply(cairo_t* cr) const {
  g_return_if_fail(cr != nullptr);
  // cairo refuses a negative or all-zero pattern by putting the whole context into an error state,
  // which would stop every later drawing of the frame: such a pattern draws solid.
  bool drawable = false;
  for (double value : m_pattern) {
    if (value < 0 || !std::isfinite(value)) {
      drawable = false;
      break;
    }
    if (value > 0) drawable = true;
  }
  if (!drawable) {
    cairo_set_dash(cr, nullptr, 0, 0);
    return;
  }
  cairo_set_dash(cr, m_pattern.data(), static_cast<int>(m_pattern.size()), 0);
}

void LineDash::reset(cairo_t* cr) {
  g_return_if_fail(cr != nullptr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

void LineDash::parse(const std::string& text) {
  m_pattern.clear();
  if (text.empty()) return;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    m_pattern.push_back(g_ascii_strtod(piece.c_str(), nullptr));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

std::string LineDash::to_string() const {
  std::string text;
  char number[G_ASCII_DTOSTR_BUF_SIZE];
  for (double value : m_pattern) {
    g_snprintf(number, sizeof number, "%.0f,", value);
    text += number;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace orvandel::interface::model
