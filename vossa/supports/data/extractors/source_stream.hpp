#pragma once

#include <string>

#include <giomm/cancellable.h>
#include <giomm/inputstream.h>

#include "vossa/contracts/data/option_map.hpp"

namespace orvandel::vossa::supports::data::extractors {

// The file named by the option "FILENAME", open for reading. Throws Glib::Error when the option is
// missing or the file cannot be opened. With `stop`, a read that waits on the file (a pipe, a
// writer that stalls) ends as at the end of the file within a fraction of a second of `stop` being
// cancelled, and so does the open of a pipe that no writer has opened yet.
Glib::RefPtr<Gio::InputStream> open_option_file(const contracts::data::OptionMap& options,
                                                const Glib::RefPtr<Gio::Cancellable>& stop = {});

// A stream over a copy of the text.
Glib::RefPtr<Gio::InputStream> open_text(const std::string& text);

}  // namespace orvandel::vossa::supports::data::extractors
