#pragma once

// Tables in a schema of their own beside a benchmark's, so that work whose cost grows with the
// whole server's catalogue, not with what is read, shows in the figures.

#include <string>

#include "bench/support/bench_server.hpp"

namespace orvandel::bench {

constexpr const char* FILLER_SCHEMA = "orvandel_bench_filler";
constexpr int FILLER_TABLES = 5000;

// Makes the filler schema with its FILLER_TABLES tables unless it is there whole, in one run of
// the client (a statement per table is what the server allows).
void ensure_filler(const BenchAccount& account);
// Drops the filler schema when it is there.
void drop_filler(const BenchAccount& account);
// The tables the server holds in all its schemas, its own catalogues included.
long long server_tables(const BenchAccount& account);

}  // namespace orvandel::bench
