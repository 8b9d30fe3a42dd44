#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include <giomm/menumodel.h>
#include <glibmm/refptr.h>
#include <gtkmm/builder.h>

namespace orvandel::interface::helpers {

// Widgets, pages and dialogs load their .ui file from the resource bundle ("/app/gtk/...") with
// create_builder and bind their parts in the constructor: a missing id fails at once, naming it.
// Our own widget classes stand in a .ui file as their GTK base class with an id and are bound with
// get_derived_widget.

Glib::RefPtr<Gtk::Builder> create_builder(const std::string& resource_path);

class MissingWidget : public std::runtime_error {
public:
  explicit MissingWidget(const std::string& what) : std::runtime_error(what) {}
};

template <class T> T& get_widget(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  auto* widget = builder->get_widget<T>(id);
  if (!widget) throw MissingWidget(std::string("missing widget '") + id + "' in the .ui file");
  return *widget;
}

template <class T> Glib::RefPtr<T> get_object(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  auto object = builder->get_object<T>(id);
  if (!object) throw MissingWidget(std::string("missing object '") + id + "' in the .ui file");
  return object;
}

// The menu `id` of the .ui file at `resource_path`, one for the whole process. A popover or menu
// button that shows a menu keeps a reference to each of its sections that GTK 4.8 never gives back,
// so a menu built anew for every page stayed behind when the page closed; a shared one stays the
// same few objects however many pages come and go. Nothing may change a shared menu.
Glib::RefPtr<Gio::MenuModel> shared_menu(const std::string& resource_path, const char* id);
// As above, taken from `builder` (made from `resource_path`) when the menu is first asked for.
Glib::RefPtr<Gio::MenuModel> shared_menu(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& resource_path,
                                         const char* id);
// A menu of the items of `lead` (may be null) then `sections`, made once for the process under
// `key` from the first `lead` (the same key, the same sections). For a text view's context-menu
// extra, `lead` is what the view put there itself (a source view's "Change Case").
Glib::RefPtr<Gio::MenuModel> shared_sections(const std::string& key, GMenuModel* lead,
                                             std::initializer_list<Glib::RefPtr<Gio::MenuModel>> sections);

// A widget of a library without a gtkmm binding (AdwComboRow, AdwEntryRow, ...), as its C type.
template <class T> T* get_c_widget(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  return reinterpret_cast<T*>(get_widget<Gtk::Widget>(builder, id).gobj());
}

template <class T, class... Args>
T& get_derived_widget(const Glib::RefPtr<Gtk::Builder>& builder, const char* id, Args&&... args) {
  auto* widget = Gtk::Builder::get_widget_derived<T>(builder, id, std::forward<Args>(args)...);
  if (!widget) throw MissingWidget(std::string("missing widget '") + id + "' in the .ui file");
  return *widget;
}

// Registers the libraries' widget types (libadwaita, libpanel, GtkSourceView) with the type system
// and gtkmm's wrappers, so that .ui files can name them. Safe to call more than once.
void ensure_widget_types();

}  // namespace orvandel::interface::helpers
