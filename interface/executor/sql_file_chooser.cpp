/*
 * Fits the application's file picker to SQL scripts, turning its answers into plain paths and its
 * recent files into a starting folder.
 */
#include "interface/executor/sql_file_chooser.hpp"

#include <utility>

#include <giomm/file.h>
#include <glibmm/i18n.h>

#include "interface/helpers/file_picker.hpp"

namespace orvandel::interface::executor {

void SqlFileChooser::choose(Gtk::Widget& parent, bool save, const std::string& title, const std::string& folder,
                            const std::string& name, std::function<void(const std::string&)> done) {
  using helpers::FilePicker;
  const FilePicker::Request request(save ? FilePicker::Mode::SAVE : FilePicker::Mode::OPEN, title,
                                    save ? _("Save") : _("Open"), FilePicker::sql_filters(), folder, name);
  // `done` moves into the callback because the answer may come after choose() has returned.
  FilePicker::open(&parent, request, [done = std::move(done)](const FilePicker::Answer& answer) {
    // The file is read only for CHOSEN; other outcomes give an empty path.
    done(answer.outcome == FilePicker::Outcome::CHOSEN ? answer.file->get_path() : std::string());
  });
}

std::string SqlFileChooser::initial_folder(const std::string& fallback) {
  std::string folder = helpers::FilePicker::recent_folder();
  return folder.empty() ? fallback : folder;
}

void SqlFileChooser::add_recent(const std::string& path) {
  // Wrapping the path does no I/O, so a missing file goes unnoticed here.
  helpers::FilePicker::add_recent(Gio::File::create_for_path(path));
}

}  // namespace orvandel::interface::executor
