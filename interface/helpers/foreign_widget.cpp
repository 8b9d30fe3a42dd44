#include "interface/helpers/foreign_widget.hpp"

#include <gtkmm/init.h>
#include <gtkmm/private/application_p.h>
#include <gtkmm/private/applicationwindow_p.h>
#include <gtkmm/private/widget_p.h>
#include <gtkmm/private/window_p.h>

#include "interface/helpers/ui_builder.hpp"

namespace orvandel::interface::helpers {

namespace detail {
void ensure_foreign_types() { ensure_widget_types(); }

namespace {
// One record per foreign type (the parent type is part of the instantiation, so types that share a
// gtkmm class record type still get a record each).
template <class GtkmmClass, GType (*parent_type)(), bool needs_widgets = true> const Glib::Class& foreign_class() {
  // The application object is made before its options are read: opening the display then would
  // keep --help and --version from answering on a terminal without one.
  if constexpr (needs_widgets) ensure_foreign_types();
  else Gtk::init_gtkmm_internals();
  static ForeignClass<GtkmmClass> record(parent_type);
  return record.init();
}
}  // namespace
}  // namespace detail

using detail::foreign_class;

AdwApplicationBase::AdwApplicationBase(const Glib::ustring& application_id, Gio::Application::Flags flags)
    : Glib::ObjectBase(nullptr),
      Gtk::Application(Glib::ConstructParams(foreign_class<Gtk::Application_Class, adw_application_get_type, false>(),
                                             "application-id",
                                             application_id.empty() ? nullptr : application_id.c_str(), "flags",
                                             static_cast<GApplicationFlags>(flags), nullptr)) {}

AdwApplicationWindowBase::AdwApplicationWindowBase()
    : Glib::ObjectBase(nullptr),
      Gtk::ApplicationWindow(
          Glib::ConstructParams(foreign_class<Gtk::ApplicationWindow_Class, adw_application_window_get_type>())) {}

AdwWindowBase::AdwWindowBase()
    : Glib::ObjectBase(nullptr),
      Gtk::Window(Glib::ConstructParams(foreign_class<Gtk::Window_Class, adw_window_get_type>())) {}

AdwPreferencesWindowBase::AdwPreferencesWindowBase()
    : Glib::ObjectBase(nullptr),
      Gtk::Window(Glib::ConstructParams(foreign_class<Gtk::Window_Class, adw_preferences_window_get_type>())) {}

AdwMessageDialogBase::AdwMessageDialogBase()
    : Glib::ObjectBase(nullptr),
      Gtk::Window(Glib::ConstructParams(foreign_class<Gtk::Window_Class, adw_message_dialog_get_type>())) {}

AdwBinBase::AdwBinBase()
    : Glib::ObjectBase(nullptr),
      Gtk::Widget(Glib::ConstructParams(foreign_class<Gtk::Widget_Class, adw_bin_get_type>())) {}

Gtk::Widget* AdwBinBase::get_child() { return Glib::wrap(adw_bin_get_child(adw_gobj())); }

AdwPreferencesPageBase::AdwPreferencesPageBase()
    : Glib::ObjectBase(nullptr),
      Gtk::Widget(Glib::ConstructParams(foreign_class<Gtk::Widget_Class, adw_preferences_page_get_type>())) {}

PanelWidgetBase::PanelWidgetBase()
    : Glib::ObjectBase(nullptr),
      Gtk::Widget(Glib::ConstructParams(foreign_class<Gtk::Widget_Class, panel_widget_get_type>())) {}

Gtk::Widget* PanelWidgetBase::get_child() { return Glib::wrap(panel_widget_get_child(panel_gobj())); }

}  // namespace orvandel::interface::helpers
