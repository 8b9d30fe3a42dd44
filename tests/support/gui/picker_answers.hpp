#pragma once

#include <string>
#include <vector>

#include <giomm/file.h>

#include "interface/helpers/file_picker.hpp"

namespace orvandel::tests {

// Makes every file picker answer at once with `path` chosen, keeping each request in `asked`.
// Undo with interface::helpers::FilePicker::set_opener({}).
inline void choose_in_pickers(const std::string& path, std::vector<interface::helpers::FilePicker::Request>& asked) {
  using interface::helpers::FilePicker;
  FilePicker::set_opener([path, &asked](const FilePicker::Request& request, FilePicker::Callback done) {
    asked.push_back(request);
    FilePicker::Answer answer;
    answer.outcome = FilePicker::Outcome::CHOSEN;
    answer.file = Gio::File::create_for_path(path);
    done(answer);
  });
}

}  // namespace orvandel::tests
