#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvandel::vossa::supports::data::extractors::load_lines {

// The lines a LOAD DATA LOCAL INFILE statement reads: fields split by tabs, rows by line feeds,
// backslash escapes, \N for NULL.
inline constexpr std::string_view NULL_FIELD = "\\N";

// The clause that reads that format, its separators as hexadecimal literals, which read alike
// whatever the session's SQL mode.
inline constexpr std::string_view FORMAT =
    " FIELDS TERMINATED BY X'09' ENCLOSED BY '' ESCAPED BY X'5C' LINES TERMINATED BY X'0A' STARTING BY ''";

// A field: the bytes with the characters the line format uses escaped, the runs between them
// copied whole.
void append_field(std::string& line, std::string_view text);

// The fields of a line, escapes resolved; nullopt for \N.
std::vector<std::optional<std::string>> fields(std::string_view line);

}  // namespace orvandel::vossa::supports::data::extractors::load_lines
