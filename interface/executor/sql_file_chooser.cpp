#include "interface/executor/sql_file_chooser.hpp"

#include <memory>
#include <utility>

#include <giomm/file.h>
#include <giomm/liststore.h>
#include <glibmm/i18n.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/recentmanager.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "interface/app/o_application.hpp"

namespace orvandel::interface::executor {

namespace {

using Done = std::function<void(const std::string&)>;

Glib::RefPtr<Gio::ListStore<Gtk::FileFilter>> file_filters() {
  auto filters = app::OApplication::get_singleton().get_filters();
  if (filters && filters->get_n_items() > 0) return filters;
  filters = Gio::ListStore<Gtk::FileFilter>::create();
  auto sql = Gtk::FileFilter::create();
  sql->set_name(_("SQL script file"));
  sql->add_pattern("*.sql");
  filters->append(sql);
  auto all = Gtk::FileFilter::create();
  all->set_name(_("All files"));
  all->add_pattern("*");
  filters->append(all);
  return filters;
}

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
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), window ? window->gobj() : nullptr,
                                  save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                  save ? _("Save") : _("Open"), nullptr);
  auto filters = file_filters();
  for (guint i = 0; i < filters->get_n_items(); ++i)
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filters->get_item(i)->gobj());
  if (filters->get_n_items() > 0) gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filters->get_item(0)->gobj());
  if (!folder.empty())
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), Gio::File::create_for_path(folder)->gobj(), nullptr);
  if (save && !name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), true);
  g_signal_connect(chooser, "response", G_CALLBACK(response_handler), new Done(std::move(done)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

std::string SqlFileChooser::initial_folder(const std::string& fallback) {
  auto items = Gtk::RecentManager::get_default()->get_items();
  if (items.empty()) return fallback;
  auto earliest = items.front();
  for (const auto& item : items)
    if (item->get_added().compare(earliest->get_added()) < 0) earliest = item;
  auto parent = Gio::File::create_for_uri(earliest->get_uri())->get_parent();
  return parent ? parent->get_path() : fallback;
}

void SqlFileChooser::add_recent(const std::string& path) {
  Gtk::RecentManager::get_default()->add_item(Gio::File::create_for_path(path)->get_uri());
}

}  // namespace orvandel::interface::executor
