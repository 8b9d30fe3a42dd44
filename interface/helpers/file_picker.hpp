#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <giomm/file.h>
#include <glib.h>
#include <glibmm/refptr.h>

namespace Gtk {
class FileFilter;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::helpers {

// File and folder pickers on GtkFileChooserNative, with the outcomes a file dialog reports:
// a chosen file, dismissed by the user, or failed. Every picker of the application goes through
// `open`, so that one opener can stand in for the native dialog (tests answer through it).
class FilePicker {
public:
  enum class Mode { OPEN, SAVE, SELECT_FOLDER };
  enum class Outcome { CHOSEN, DISMISSED, FAILED };

  struct Filter {
    Filter(std::string name, std::vector<std::string> patterns, std::vector<std::string> mime_types = {})
        : name(std::move(name)), patterns(std::move(patterns)), mime_types(std::move(mime_types)) {}
    std::string name;
    std::vector<std::string> patterns;  // "*.pem"; "*.*" stands for every file
    std::vector<std::string> mime_types;
  };
  struct Request {
    // Callers list the leading fields they need; the rest stay empty.
    Request(Mode mode = Mode::OPEN, std::string title = {}, std::string accept_label = {},
            std::vector<Filter> filters = {}, std::string folder = {}, std::string name = {})
        : mode(mode),
          title(std::move(title)),
          accept_label(std::move(accept_label)),
          filters(std::move(filters)),
          folder(std::move(folder)),
          name(std::move(name)) {}
    Mode mode = Mode::OPEN;
    std::string title;
    std::string accept_label;
    std::vector<Filter> filters;  // the first is the default
    std::string folder;           // where the picker starts; empty: its own choice
    std::string name;             // the file name a save picker offers
  };
  struct Answer {
    Outcome outcome = Outcome::DISMISSED;
    Glib::RefPtr<Gio::File> file;  // with CHOSEN
    std::string message;           // why, with DISMISSED and FAILED
  };
  using Callback = std::function<void(const Answer&)>;
  using Opener = std::function<void(const Request&, Callback)>;

  FilePicker() = delete;

  // Shows the picker over the window of `parent` (none: on its own) and calls back once from the
  // main loop. A chosen file without a local path fails: the callers store paths.
  static void open(Gtk::Widget* parent, const Request& request, Callback callback);
  // Replaces the native dialog for every later `open`; an empty opener restores it.
  static void set_opener(Opener opener);

  // The user's special folder, or the home folder when the desktop has none.
  static std::string special_dir(GUserDirectory directory);
  // The folder of the earliest-added recently used file, or the special folder `fallback`.
  static std::string recent_or(GUserDirectory fallback);
  // The folder of the earliest-added recently used file; empty when there is none.
  static std::string recent_folder();
  static void add_recent(const Glib::RefPtr<Gio::File>& file);

  // "SQL script file" (*.sql), then "All files": the filters of the application's SQL file dialogs.
  static std::vector<Filter> sql_filters();
  // The toolkit filter for `filter`, matched as the pickers match it.
  static Glib::RefPtr<Gtk::FileFilter> make_filter(const Filter& filter);
};

}  // namespace orvandel::interface::helpers
