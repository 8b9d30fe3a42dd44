#pragma once

#include <string>

#include <giomm/inputstream.h>

#include "vossa/contracts/data/option_map.hpp"

namespace orvandel::vossa::supports::data::extractors {

// The file named by the option "FILENAME", open for reading. Throws Glib::Error when the option is
// missing or the file cannot be opened.
Glib::RefPtr<Gio::InputStream> open_option_file(const contracts::data::OptionMap& options);

// A stream over a copy of the text.
Glib::RefPtr<Gio::InputStream> open_text(const std::string& text);

}  // namespace orvandel::vossa::supports::data::extractors
