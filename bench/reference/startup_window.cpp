// The reference of the startup benchmark: the smallest gtkmm + libadwaita application that opens
// a titled window with a header bar and a status page.
#include <adwaita.h>

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>

int main(int argc, char** argv) {
  auto application =
      Gtk::Application::create("org.gnome.OrvandelStartupReference", Gio::Application::Flags::NON_UNIQUE);
  application->signal_startup().connect([] { adw_init(); });
  application->signal_activate().connect([application] {
    auto* window = new Gtk::ApplicationWindow();
    window->set_title("Startup reference");
    window->set_default_size(896, 600);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(box), adw_header_bar_new());
    GtkWidget* status = adw_status_page_new();
    adw_status_page_set_title(ADW_STATUS_PAGE(status), "Welcome");
    gtk_widget_set_vexpand(status, TRUE);
    gtk_box_append(GTK_BOX(box), status);
    gtk_window_set_child(GTK_WINDOW(window->gobj()), box);
    application->add_window(*window);
    window->present();
  });
  return application->run(argc, argv);
}
