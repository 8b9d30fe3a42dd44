/*
 * Opens file and folder pickers and keeps the desktop's recently used files list in use for start
 * folders. A request goes either to a replacement opener held in one process-wide slot or to a
 * native GTK dialog, and both report through the same callback. The native path returns as soon as
 * the dialog is shown; its response handler later builds the answer, calls back and releases the
 * dialog. Filters are translated to GTK in one place, so pickers and separately made filters match
 * alike.
 */
#include "interface/helpers/file_picker.hpp"

#include <memory>

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/widget.h>

#include "interface/helpers/signal_guard.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::interface::helpers {

namespace {

// The function-local static is built on first use, so the slot is ready however early a caller
// asks for it. It starts empty, which selects the native dialog.
FilePicker::Opener& opener() {
  static FilePicker::Opener instance;
  return instance;
}

// Returns a new reference that the caller owns. For a plain suffix pattern the leading "*." is
// skipped: "*.pem" becomes the suffix "pem" and "*.tar.gz" becomes "tar.gz". A further wildcard,
// as in "*.p?m", keeps the text a glob pattern, since a suffix is taken literally.
GtkFileFilter* new_filter(const FilePicker::Filter& each) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, each.name.c_str());
  for (const auto& pattern : each.patterns) {
    if (pattern == "*.*" || pattern == "*") {
      // Key files and the like often have no extension at all.
      gtk_file_filter_add_pattern(filter, "*");
    } else if (pattern.rfind("*.", 0) == 0 && pattern.find_first_of("*?[", 2) == std::string::npos) {
      // Suffixes match in any letter case: "SERVER.PEM" is offered too.
      gtk_file_filter_add_suffix(filter, pattern.c_str() + 2);
    } else {
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
  }
  for (const auto& type : each.mime_types) gtk_file_filter_add_mime_type(filter, type.c_str());
  return filter;
}

void add_filter(GtkFileChooser* chooser, const FilePicker::Filter& each, bool is_default) {
  GtkFileFilter* filter = new_filter(each);
  gtk_file_chooser_add_filter(chooser, filter);
  if (is_default) gtk_file_chooser_set_filter(chooser, filter);
  // The chooser holds its own reference, so the one from new_filter is dropped here.
  g_object_unref(filter);
}

void open_native(Gtk::Widget* parent, const FilePicker::Request& request, FilePicker::Callback callback) {
  GtkWindow* window = nullptr;
  if (parent) {
    if (auto* root = gtk_widget_get_root(parent->gobj()); root && GTK_IS_WINDOW(root)) window = GTK_WINDOW(root);
  }
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  if (request.mode == FilePicker::Mode::SAVE) action = GTK_FILE_CHOOSER_ACTION_SAVE;
  if (request.mode == FilePicker::Mode::SELECT_FOLDER) action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  // The null cancel label leaves GTK's default text in place.
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(request.title.c_str(), window, action, request.accept_label.c_str(), nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), window != nullptr);
  auto* chooser = GTK_FILE_CHOOSER(native);
  for (std::size_t i = 0; i < request.filters.size(); ++i) add_filter(chooser, request.filters[i], i == 0);
  if (!request.folder.empty()) {
    GFile* folder = g_file_new_for_path(request.folder.c_str());
    // The null error argument means a folder that cannot be set is ignored and the picker still
    // opens.
    gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
    g_object_unref(folder);
  }
  if (request.mode == FilePicker::Mode::SAVE && !request.name.empty())
    gtk_file_chooser_set_current_name(chooser, request.name.c_str());
  // The callback moves to the heap because this function returns before the user answers; the
  // response handler takes it back and frees it.
  auto* pending = new FilePicker::Callback(std::move(callback));
  SignalGuard::connect(
      native, "response",
      [](GtkNativeDialog* dialog, int response, gpointer data) {
        // Taking ownership first frees the callback on every way out of the handler, which must
        // therefore run only once per dialog.
        std::unique_ptr<FilePicker::Callback> done(static_cast<FilePicker::Callback*>(data));
        FilePicker::Answer answer;
        if (response == GTK_RESPONSE_ACCEPT) {
          GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
          // The chooser hands over a reference and the wrapper takes it, so no unref follows.
          if (file) answer.file = Glib::wrap(file);
          if (answer.file && !answer.file->get_path().empty()) {
            answer.outcome = FilePicker::Outcome::CHOSEN;
          } else {
            answer.outcome = FilePicker::Outcome::FAILED;
            answer.message = _("The chosen file is not a local file");
            // Clearing the file keeps the rule that an answer carries one only with CHOSEN.
            answer.file.reset();
          }
        } else {
          // The outcome needs no assignment, as a new Answer starts out as DISMISSED.
          answer.message = _("Dismissed by user");
        }
        vossa::foundation::detail::call_guarded([&] { (*done)(answer); }, "answering a file picker");
        // Drops the reference from gtk_file_chooser_native_new, which kept the dialog alive while
        // it was shown; it comes after the callback.
        g_object_unref(dialog);
      },
      pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

void FilePicker::open(Gtk::Widget* parent, const Request& request, Callback callback) {
  // An empty std::function tests false. A replacement opener receives the request and callback but
  // not the parent widget.
  if (opener()) {
    opener()(request, std::move(callback));
    return;
  }
  open_native(parent, request, std::move(callback));
}

void FilePicker::set_opener(Opener replacement) { opener() = std::move(replacement); }

std::vector<FilePicker::Filter> FilePicker::sql_filters() {
  // The order matters: open_native preselects the first filter.
  return {Filter(_("SQL script file"), {"*.sql"}), Filter(_("All files"), {"*.*"})};
}

// The wrapper takes over the reference that new_filter returns.
Glib::RefPtr<Gtk::FileFilter> FilePicker::make_filter(const Filter& filter) { return Glib::wrap(new_filter(filter)); }

std::string FilePicker::special_dir(GUserDirectory directory) {
  const char* dir = g_get_user_special_dir(directory);
  return dir && *dir ? dir : Glib::get_home_dir();
}

std::string FilePicker::recent_or(GUserDirectory fallback) {
  std::string folder = recent_folder();
  return folder.empty() ? special_dir(fallback) : folder;
}

std::string FilePicker::recent_folder() {
  // Through the C calls: the time an item was added belongs to the item.
  GList* items = gtk_recent_manager_get_items(gtk_recent_manager_get_default());
  GtkRecentInfo* earliest = nullptr;
  gint64 earliest_added = 0;
  // Keeps the smallest time seen. With times 300, 100 and 100 the second item wins, because the
  // third is not strictly smaller. An item without a time counts as 0.
  for (GList* each = items; each; each = each->next) {
    auto* info = static_cast<GtkRecentInfo*>(each->data);
    GDateTime* added = gtk_recent_info_get_added(info);
    const gint64 when = added ? g_date_time_to_unix(added) : 0;
    // Equal times keep the manager's order.
    if (!earliest || when < earliest_added) {
      earliest = info;
      earliest_added = when;
    }
  }
  // The result stays empty when the list is empty, the file has no parent, or the parent has no
  // local path; recent_or then uses its fallback.
  std::string folder;
  if (earliest) {
    GFile* file = g_file_new_for_uri(gtk_recent_info_get_uri(earliest));
    if (GFile* parent = g_file_get_parent(file)) {
      if (gchar* path = g_file_get_path(parent)) {
        folder = path;
        g_free(path);
      }
      g_object_unref(parent);
    }
    g_object_unref(file);
  }
  // Frees the items only now, since `earliest` points into this list.
  g_list_free_full(items, reinterpret_cast<GDestroyNotify>(gtk_recent_info_unref));
  return folder;
}

void FilePicker::add_recent(const Glib::RefPtr<Gio::File>& file) {
  if (!file) return;
  // Registered at once with what the list needs, rather than after an asynchronous type query.
  const std::string uri = file->get_uri();
  // The type is guessed from the name alone; no file content is passed.
  gchar* type = g_content_type_guess(file->get_basename().c_str(), nullptr, 0, nullptr);
  gchar* mime = g_content_type_get_mime_type(type);
  const char* name = g_get_application_name();
  const std::string exec = std::string(g_get_prgname() ? g_get_prgname() : "orvandel") + " %u";
  GtkRecentData data{};
  // The record only borrows its strings, so the MIME type, name and command line must live until
  // the add call below returns.
  data.mime_type = mime ? mime : const_cast<gchar*>("application/octet-stream");
  data.app_name = const_cast<gchar*>(name ? name : "Orvandel");
  data.app_exec = const_cast<gchar*>(exec.c_str());
  gtk_recent_manager_add_full(gtk_recent_manager_get_default(), uri.c_str(), &data);
  g_free(mime);
  g_free(type);
}

}  // namespace orvandel::interface::helpers
