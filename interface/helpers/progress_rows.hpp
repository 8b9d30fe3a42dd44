#pragma once

typedef struct _AdwActionRow AdwActionRow;

namespace orvandel::vossa::contracts {
class ThreadProgress;
}

namespace orvandel::interface::helpers {

// Shows a worker's counters and elapsed time in the subtitles of a progress panel's four rows. The
// caller holds the lock that guards the record.
void show_progress(AdwActionRow* total, AdwActionRow* processed, AdwActionRow* error, AdwActionRow* time,
                   const vossa::contracts::ThreadProgress& progress);

}  // namespace orvandel::interface::helpers
