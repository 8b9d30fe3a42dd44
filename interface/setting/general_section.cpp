/*
 * Binds the general page of the preferences to GeneralSetting and adds the behaviour that plain
 * rows lack. A theme choice is applied to the application at once, and the icon size scale updates
 * a sample image. Each background row gets a file button and a colour button, whose handlers turn
 * the choice into CSS and write it into the row. That text change takes the same path as typing:
 * once the dialog is built, it is sent out through signal_background_changed.
 */
#include "interface/setting/general_section.hpp"

#include <adwaita.h>

#include <gdkmm/rgba.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <gtkmm/window.h>

#include "interface/helpers/color_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/core/object.hpp"

namespace orvandel::interface::setting {

GeneralSection::GeneralSection() : PreferencesSection("/app/gtk/Dialogs/Preferences/general.ui") {}

void GeneralSection::bind(UserSetting& settings) {
  auto& general = *settings.get_general();
  bind_combo("combo_app_locale", general, "user-locale");
  GtkWidget* theme = bind_combo("combo_app_theme", general, "color-scheme");
  helpers::SignalGuard::connect(
      theme, "notify::selected",
      [](AdwComboRow* row, GParamSpec*, gpointer) {
        // The position in the list is used directly as the AdwColorScheme value, so the entries
        // must follow the order of that enum: position 0 is the default scheme and position 1
        // forces light.
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(),
                                           static_cast<AdwColorScheme>(adw_combo_row_get_selected(row)));
      },
      nullptr);
  add_background_buttons(bind_entry("entry_background_titlebar", general, "background-titlebar"));
  add_background_buttons(bind_entry("entry_background_welcome", general, "background-welcome"));
  add_background_buttons(bind_entry("entry_background_connections", general, "background-connections"));
  bind_switch("switch_toolbar_main_icon", general, "toolbar-main-icon");
  bind_switch("switch_toolbar_main_text", general, "toolbar-main-text");
  bind_switch("switch_toolbar_minor_text", general, "toolbar-minor-text");
  bind_combo("combo_starter_page", general, "starter-page");
  bind_icon_size(general);
  bind_combo("combo_snippet_mode", general, "snippet-mode");
  bind_spin("spin_favorite_limit", general, "favorite");
  bind_spin("spin_recent_limit", general, "recent");
  bind_switch("switch_check_version", general, "check-updates-on-startup");
  bind_switch("switch_usage_events", general, "usage-events");
}

// Loads the stored size into the scale, then lets each move of the scale resize the sample and
// store the new value.
void GeneralSection::bind_icon_size(model::core::Object& general) {
  GtkWidget* scale = widget("scale_icon_size");
  GtkWidget* sample = widget("image_sample");
  keep("scale_icon_size", scale);
  keep("image_sample", sample);
  // The sample shows the size chosen, as the connections page will at the next start.
  const char* icon =
      gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(gdk_display_get_default()), "orvandel-server-sqlite")
          ? "orvandel-server-sqlite"
          : "network-server-symbolic";
  // The icon name falls back to a generic symbolic server when the theme lacks the application's
  // own icon, so the sample has a picture to scale.
  gtk_image_set_from_icon_name(GTK_IMAGE(sample), icon);
  GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(scale));
  // Done before the handler below is connected, so loading the stored size is not reported as a
  // change that needs a restart.
  gtk_adjustment_set_value(adjustment, general.get_property("connecton-icon-size").get_double());
  // Read back from the adjustment because GTK clamps the value to its range. With an upper limit
  // of 128 and no page size, a stored 200 gives a sample of 128 pixels.
  gtk_image_set_pixel_size(GTK_IMAGE(sample), static_cast<int>(gtk_adjustment_get_value(adjustment)));
  // Carries what the handler needs, since a lambda without captures has only one data pointer. The
  // fields are borrowed; the struct itself is deleted when the signal closure goes.
  struct Sample {
    GeneralSection* section;
    model::core::Object* general;
    GtkWidget* image;
  };
  helpers::SignalGuard::connect(
      adjustment, "value-changed",
      [](GtkAdjustment* sender, Sample* sample) {
        const double value = gtk_adjustment_get_value(sender);
        // The cast drops the fraction: a scale value of 72.6 shows 72 pixels, while 72.6 is what
        // set_number receives.
        gtk_image_set_pixel_size(GTK_IMAGE(sample->image), static_cast<int>(value));
        set_number(*sample->general, "connecton-icon-size", value);
        sample->section->host().row_changed("RESTART", true);
      },
      new Sample{this, &general, sample}, +[](gpointer data, GClosure*) { delete static_cast<Sample*>(data); },
      GConnectFlags(0));
}

void GeneralSection::add_background_buttons(GtkWidget* row) {
  GtkWidget* image = gtk_button_new_from_icon_name("image-x-generic-symbolic");
  gtk_widget_set_tooltip_text(image, _("Open file"));
  GtkWidget* color = gtk_button_new_from_icon_name("applications-graphics-symbolic");
  gtk_widget_set_tooltip_text(color, _("Choose color"));
  for (GtkWidget* button : {image, color}) {
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    gtk_widget_add_css_class(button, "flat");
    // The click handlers find their row through this plain pointer. It takes no reference, as the
    // row is the ancestor that holds the button.
    g_object_set_data(G_OBJECT(button), "row", row);
  }
  adw_entry_row_add_prefix(ADW_ENTRY_ROW(row), image);
  // Prefixes are placed at the front, so this icon, added second, stands before the file button.
  adw_entry_row_add_prefix(ADW_ENTRY_ROW(row), gtk_image_new_from_icon_name("preferences-desktop-wallpaper-symbolic"));
  adw_entry_row_add_suffix(ADW_ENTRY_ROW(row), color);
  helpers::SignalGuard::connect(
      image, "clicked",
      [](GtkButton* sender, gpointer self) {
        static_cast<GeneralSection*>(self)->button_background_image_handler(
            GTK_WIDGET(g_object_get_data(G_OBJECT(sender), "row")));
      },
      this);
  helpers::SignalGuard::connect(
      color, "clicked",
      [](GtkButton* sender, gpointer self) {
        static_cast<GeneralSection*>(self)->button_background_color_handler(
            GTK_WIDGET(g_object_get_data(G_OBJECT(sender), "row")));
      },
      this);
  // The view restyles while the user types, as the row changes.
  helpers::SignalGuard::connect(
      row, "changed",
      [](GtkEditable* sender, gpointer self) {
        auto* section = static_cast<GeneralSection*>(self);
        // Text set while the dialog is still being built is not a user's change and must not
        // restyle the main window.
        if (!section->host().is_built()) return;
        // The widget name tells the receiver which background changed, so the names in the .ui
        // file are part of this signal's contract.
        section->m_signal_background_changed.emit(gtk_widget_get_name(GTK_WIDGET(sender)),
                                                  gtk_editable_get_text(sender));
      },
      this);
}

std::string GeneralSection::background_image_css(const std::string& path) {
  if (!path.empty() && path[0] == '/') {
    // The file URI escapes what would end the CSS string (quotes, parentheses, blanks).
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string escaped;
    // g_filename_to_uri already encodes blanks but leaves quotes and parentheses, which this loop
    // encodes. If the conversion fails, uri is null and the loop adds nothing.
    for (const char* c = uri ? uri : ""; *c; ++c) {
      switch (*c) {
        case '\'': escaped += "%27"; break;
        case '(': escaped += "%28"; break;
        case ')': escaped += "%29"; break;
        case '\\': escaped += "%5C"; break;
        default: escaped += *c;
      }
    }
    g_free(uri);
    return "background: no-repeat center/cover url('" + escaped + "');";
  }
  std::string forward = path;
  for (char& c : forward)
    if (c == '\\') c = '/';
  return "background: no-repeat center/cover url('file:///" + forward + "');";
}

std::string GeneralSection::background_color_css(const GdkRGBA& color) {
  // Gdk::RGBA is asked to copy, so the const_cast never leads to a change of the caller's colour.
  const std::string text =
      helpers::ColorHelper::color_text_from_rgba(Gdk::RGBA(const_cast<GdkRGBA*>(&color), true), false);
  return "background: " + Glib::ustring(text).uppercase() + ";";
}

void GeneralSection::button_background_image_handler(GtkWidget* row) {
  using helpers::FilePicker;
  // The first filter is the union of those after it, so a new image format has to be added in two
  // places.
  FilePicker::Request request{FilePicker::Mode::OPEN,
                              _("Open file"),
                              _("Open"),
                              {{_("All images files"), {"*.avif", "*.bmp", "*.png", "*.jpg", "*.jpeg", "*.svg"}},
                               {_("AVIF - AV1 image format"), {"*.avif"}},
                               {_("BMP - Windows Bitmap"), {"*.bmp"}},
                               {_("PNG - Portable Network Graphics"), {"*.png"}},
                               {_("JPG/JPEG - JPEG Images"), {"*.jpg", "*.jpeg"}},
                               {_("SVG - Scalable Vector Graphics"), {"*.svg"}}},
                              FilePicker::special_dir(G_USER_DIRECTORY_PICTURES)};
  FilePicker::open(&host().get_window(), request,
                   [this, closing = get_cancellable(), row](const FilePicker::Answer& answer) {
                     // The answer can arrive after the section has closed. The lambda holds its
                     // own handle to the cancellable, and this test must come before the row or
                     // the section is touched.
                     if (closing->is_cancelled()) return;
                     if (answer.outcome == FilePicker::Outcome::CHOSEN)
                       gtk_editable_set_text(GTK_EDITABLE(row), background_image_css(answer.file->get_path()).c_str());
                     else report_picker_failure(answer);
                   });
}

GtkWidget* GeneralSection::button_background_color_handler(GtkWidget* row) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* chooser = gtk_color_chooser_dialog_new(_("Choose color"), GTK_WINDOW(host().get_window().gobj()));
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(chooser), TRUE);
  // Without alpha the user can pick opaque colours only.
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(chooser), FALSE);
  g_object_set(chooser, "show-editor", FALSE, nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_set_data_full(G_OBJECT(chooser), "row", g_object_ref(row), g_object_unref);
  helpers::SignalGuard::connect(
      chooser, "response",
      [](GtkDialog* dialog, int response, gpointer) {
        if (response == GTK_RESPONSE_OK) {
          GdkRGBA color{};
          G_GNUC_BEGIN_IGNORE_DEPRECATIONS
          gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &color);
          G_GNUC_END_IGNORE_DEPRECATIONS
          auto* row = GTK_EDITABLE(g_object_get_data(G_OBJECT(dialog), "row"));
          // Setting the text fires the row's "changed" signal, so a picked colour restyles the
          // view just as typed text does.
          gtk_editable_set_text(row, background_color_css(color).c_str());
        }
        // Runs for every response, so cancelling closes the dialog too and leaves the row as it
        // was.
        gtk_window_destroy(GTK_WINDOW(dialog));
      },
      nullptr);
  gtk_window_present(GTK_WINDOW(chooser));
  return chooser;
}

}  // namespace orvandel::interface::setting
