#pragma once

// The order in which the server's catalogue sorts object names, kept on the client so that a name
// list read without ORDER BY shows as the catalogue query used to list it.

#include <cstddef>
#include <string>
#include <vector>

namespace orvandel::vossa::supports::database::mysql {

// The positions of `names` (UTF-8) in the order ORDER BY name, CAST(name AS BINARY) gives them in
// the catalogue's utf8mb3_general_ci: case and the accents of Latin letters aside, trailing spaces
// ignored, then byte by byte, so that names equal but for case keep one order.
std::vector<std::size_t> catalogue_order(const std::vector<std::string>& names);

// Whether `a` sorts before `b` in that order.
bool catalogue_name_less(const std::string& a, const std::string& b);

// Whether two of `names` are equal in that collation (they differ in case or accents only).
bool catalogue_names_collide(const std::vector<std::string>& names);

}  // namespace orvandel::vossa::supports::database::mysql
