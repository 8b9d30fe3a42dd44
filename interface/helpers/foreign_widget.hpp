#pragma once

#include <adwaita.h>
#include <libpanel.h>

#include <glibmm/class.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

// Bases for C++ classes that *are* widgets of libadwaita and libpanel, which have no gtkmm binding.
//
// Each base registers, once, a gtkmm-style GType derived from the library's type (for example
// "gtkmm__PanelWidget" below PanelWidget), so that a C++ subclass constructed through it is a real
// instance of the library's type: the library's functions take `gobj()`, .ui-free code treats it
// like any gtkmm widget (Gtk::make_managed, signals, vfuncs), and Glib::wrap of its C pointer gives
// the C++ object back. A subclass that names its own type with Glib::ObjectBase("OrvandelSomething")
// gets a GType of its own below that one, as with any gtkmm custom widget.
namespace orvandel::interface::helpers {

namespace detail {
// The gtkmm class record of one foreign type: `GtkmmClass` (Gtk::Widget_Class, Gtk::Window_Class ...)
// installs gtkmm's vfunc trampolines, chaining to the foreign type's own implementations.
template <class GtkmmClass> class ForeignClass : public Glib::Class {
public:
  explicit ForeignClass(GType (*parent_type)()) : m_parent_type(parent_type) {}
  const Glib::Class& init() {
    if (!gtype_) {
      class_init_func_ = &GtkmmClass::class_init_function;
      register_derived_type(m_parent_type());
    }
    return *this;
  }

private:
  GType (*m_parent_type)();
};

// Loads the libraries' types before the first foreign base is constructed.
void ensure_foreign_types();
}  // namespace detail

// AdwApplication: the application object.
class AdwApplicationBase : public Gtk::Application {
public:
  AdwApplication* adw_gobj() { return ADW_APPLICATION(gobj()); }

protected:
  AdwApplicationBase(const Glib::ustring& application_id, Gio::Application::Flags flags);
};

// AdwApplicationWindow: the main window.
class AdwApplicationWindowBase : public Gtk::ApplicationWindow {
public:
  AdwApplicationWindow* adw_gobj() { return ADW_APPLICATION_WINDOW(gobj()); }
  // AdwApplicationWindow has no titlebar: its content is the whole window.
  void set_content(Gtk::Widget& content) { adw_application_window_set_content(adw_gobj(), content.gobj()); }

protected:
  AdwApplicationWindowBase();
};

// AdwWindow: dialogs and tool windows (modal when the caller makes them so).
class AdwWindowBase : public Gtk::Window {
public:
  AdwWindow* adw_gobj() { return ADW_WINDOW(gobj()); }
  void set_content(Gtk::Widget& content) { adw_window_set_content(adw_gobj(), content.gobj()); }

protected:
  AdwWindowBase();
};

// AdwPreferencesWindow: preference pages and rows.
class AdwPreferencesWindowBase : public Gtk::Window {
public:
  AdwPreferencesWindow* adw_gobj() { return ADW_PREFERENCES_WINDOW(gobj()); }

protected:
  AdwPreferencesWindowBase();
};

// AdwMessageDialog: questions and messages with responses.
class AdwMessageDialogBase : public Gtk::Window {
public:
  AdwMessageDialog* adw_gobj() { return ADW_MESSAGE_DIALOG(gobj()); }

protected:
  AdwMessageDialogBase();
};

// AdwBin: a widget with one child; editor pages and composite widgets.
class AdwBinBase : public Gtk::Widget {
public:
  AdwBin* adw_gobj() { return ADW_BIN(gobj()); }
  void set_child(Gtk::Widget& child) { adw_bin_set_child(adw_gobj(), child.gobj()); }
  Gtk::Widget* get_child();

protected:
  AdwBinBase();
};

// AdwPreferencesPage: a page of the preferences window.
class AdwPreferencesPageBase : public Gtk::Widget {
public:
  AdwPreferencesPage* adw_gobj() { return ADW_PREFERENCES_PAGE(gobj()); }

protected:
  AdwPreferencesPageBase();
};

// PanelWidget: a page of the workspace's document grid, or a pane of a dock.
class PanelWidgetBase : public Gtk::Widget {
public:
  PanelWidget* panel_gobj() { return PANEL_WIDGET(gobj()); }
  void set_child(Gtk::Widget& child) { panel_widget_set_child(panel_gobj(), child.gobj()); }
  Gtk::Widget* get_child();

protected:
  PanelWidgetBase();
};

}  // namespace orvandel::interface::helpers
