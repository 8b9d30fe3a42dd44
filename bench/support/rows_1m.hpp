#pragma once

// The shared benchmark table `orvandel_bench`.`rows_1m`: 1,000,000 rows of an INT key, a VARCHAR(32),
// a DECIMAL(12,2), a DATETIME and a TEXT of 20 to 100 characters, all derived from the key (about
// 110 MB as tab-separated text). Made once and kept on the server for later runs.

#include "qandro/contracts/iprovider.hpp"

namespace orvandel::bench {

inline constexpr const char* rows_1m_database = "orvandel_bench";
inline constexpr const char* rows_1m_table = "rows_1m";
inline constexpr long long rows_1m_count = 1000000;

// Creates the table unless it is there with the right content version and row count; prints what it
// does.
void ensure_rows_1m(providers::contracts::IProvider& provider);

}  // namespace orvandel::bench
