#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace orvandel::vossa::contracts::data {

// What an export, an import or a document reports while it runs, on the thread that runs it: the
// rows of the source when they are known (0 when not), the rows handled so far, and the text of the
// last row handled where the format has one (empty otherwise). It is called once per batch of rows
// and once after the last row, never once per row, so a caller may queue what it receives. An empty
// function is not called.
using ProgressCallback = std::function<void(std::uint64_t total, std::uint64_t current, std::string_view text)>;

// Rows between two progress calls.
inline constexpr std::uint64_t PROGRESS_BATCH_ROWS = 1000;

}  // namespace orvandel::vossa::contracts::data
