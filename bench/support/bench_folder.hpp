#pragma once

#include <cstdint>
#include <string>

namespace orvandel::bench {

// A folder of the benchmark's own under $TMPDIR (or /tmp), made the process's temporary folder so
// that every file a run writes (server temporary logs included) lands in it. Call before anything
// asks GLib for the temporary folder. A failing bench removes it; fails the bench when it cannot be
// made.
std::string make_bench_folder(const std::string& name);

// The bytes of the files directly in `folder` whose names begin with `prefix`.
std::int64_t folder_bytes(const std::string& folder, const std::string& prefix);

// Removes `folder` with everything below it.
void remove_folder(const std::string& folder);

}  // namespace orvandel::bench
