/*
 * Writes one progress record into four rows, the counters as decimal numbers and the elapsed time
 * as a formatted span. Each temporary string lives until its statement ends, which is enough
 * because the row copies the text.
 */
#include "interface/helpers/progress_rows.hpp"

#include <string>

#include <adwaita.h>

#include "vossa/contracts/thread_progress.hpp"
#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::interface::helpers {

void show_progress(AdwActionRow* total, AdwActionRow* processed, AdwActionRow* error, AdwActionRow* time,
                   const vossa::contracts::ThreadProgress& progress) {
  adw_action_row_set_subtitle(total, std::to_string(progress.total).c_str());
  adw_action_row_set_subtitle(processed, std::to_string(progress.processed).c_str());
  adw_action_row_set_subtitle(error, std::to_string(progress.error).c_str());
  adw_action_row_set_subtitle(time, vossa::helpers::DateTimeHelper::format_time_span(progress.elapsed).c_str());
}

}  // namespace orvandel::interface::helpers
