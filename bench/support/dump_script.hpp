#pragma once

// A database dump of a given size written straight to a file, in the shape the server's dump tool
// gives it: conditional-comment session settings, per table a DROP and CREATE then its rows in
// extended INSERTs of about 1 MB under LOCK TABLES, a trigger and a function and a procedure in
// DELIMITER blocks, and a view made first as a stand-in table and then for real.

#include <cstdint>
#include <map>
#include <string>

namespace orvandel::bench {

struct DumpScript {
  std::string path;
  std::uint64_t bytes = 0;
  // Statements a client runs (what lies between delimiters, comments-only pieces left out).
  std::uint64_t statements = 0;
  std::map<std::string, std::uint64_t> rows;  // by table
};

// The dump of about `target_bytes` in `folder`, written on the first call and reused after while
// its description beside it still matches the file (size and seed).
DumpScript dump_script(const std::string& folder, std::uint64_t target_bytes, std::uint64_t seed);

}  // namespace orvandel::bench
