#include "interface/executor/sql_file_chooser.hpp"

#include <memory>
#include <utility>

#include <giomm/file.h>
#include <giomm/liststore.h>
#include <glibmm/i18n.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "interface/app/o_application.hpp"
#include "interface/helpers/file_picker.hpp"

namespace orvandel::interface::executor {

namespace {

using Done = std::function<void(const std::string&)>;

void response_handler(GtkNativeDialog* dialog, int response, gpointer data) {
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  std::string path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
      if (char* chosen = g_file_get_path(file)) {
        path = chosen;
        g_free(chosen);
      }
      g_object_unref(file);
    }
  }
  g_object_unref(dialog);
  (*done)(path);
}

}  // namespace

void SqlFileChooser::choose(Gtk::Widget& parent, bool save, const std::string& title, const std::string& folder,
                            const std::string& name, Done done) {
  auto* window = dynamic_cast<Gtk::Window*>(parent.get_root());
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), window ? window->gobj() : nullptr,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? _("Save") : _("Open"), nullptr);
  // The application's filters ("SQL script file", then "All files"), made at its start-up.
  auto filters = app::OApplication::get_singleton().get_filters();
  for (guint i = 0; filters && i < filters->get_n_items(); ++i)
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filters->get_item(i)->gobj());
  if (filters && filters->get_n_items() > 0)
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filters->get_item(0)->gobj());
  if (!folder.empty())
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), Gio::File::create_for_path(folder)->gobj(), nullptr);
  if (save && !name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), true);
  g_signal_connect(chooser, "response", G_CALLBACK(response_handler), new Done(std::move(done)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

std::string SqlFileChooser::initial_folder(const std::string& fallback) {
  std::string folder = helpers::FilePicker::recent_folder();
  return folder.empty() ? fallback : folder;
}

void SqlFileChooser::add_recent(const std::string& path) {
  helpers::FilePicker::add_recent(Gio::File::create_for_path(path));
}

}  // namespace orvandel::interface::executor
