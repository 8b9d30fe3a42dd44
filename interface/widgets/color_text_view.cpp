#include "interface/widgets/color_text_view.hpp"

#include <cstdarg>

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/widgets/toolbar.hpp"
#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::interface::widgets {

ColorTextView::ColorTextView() : ColorTextView(helpers::create_builder("/app/gtk/Widgets/color_text_view.ui")) {}

ColorTextView::ColorTextView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      editor(helpers::get_widget<Gtk::TextView>(builder, "editor")),
      toolbar(helpers::get_derived_widget<Toolbar>(builder, "toolbar", ToolbarStyle::BOTH, Gtk::IconSize::NORMAL)) {
  append(helpers::get_widget<Gtk::Box>(builder, "root"));
  helpers::get_widget<Gtk::Button>(builder, "button_clear").signal_clicked().connect([this] { clear(); });
  auto& wrap = helpers::get_widget<Gtk::ToggleButton>(builder, "button_wrap");
  wrap.signal_toggled().connect([this, &wrap] { linewrap_changed_handler(wrap); });
}

void ColorTextView::append_colored_text(LogLevel level, const char* format, ...) {
  g_return_if_fail(format != nullptr);
  va_list args;
  va_start(args, format);
  char* message = g_strdup_vprintf(format, args);
  va_end(args);
  append_text(level, message);
  g_free(message);
}

void ColorTextView::append_text(LogLevel level, const std::string& message) {
  std::string stamp = vossa::helpers::DateTimeHelper::datetime_as_string_ms("%H:%M:%S", "%03lli");
  std::string color = vossa::contracts::log::to_color(level);
  char* valid = g_utf8_make_valid(message.c_str(), static_cast<gssize>(message.size()));
  // Messages carry SQL and server texts: "<", ">" and "&" must show as they are.
  std::string escaped = Glib::Markup::escape_text(valid);
  g_free(valid);
  std::string line = "<span foreground=\"" + color + "\">" + stamp + "   " + escaped + "\n</span>";

  auto buffer = editor.get_buffer();
  auto end = buffer->end();
  gtk_text_buffer_insert_markup(buffer->gobj(), end.gobj(), line.c_str(), static_cast<int>(line.size()));
  auto mark = buffer->create_mark(buffer->end(), false);
  editor.scroll_to(mark, 0);
  buffer->delete_mark(mark);
}

void ColorTextView::clear() { editor.get_buffer()->set_text(""); }

void ColorTextView::linewrap_changed_handler(Gtk::ToggleButton& sender) {
  editor.set_wrap_mode(sender.get_active() ? Gtk::WrapMode::WORD : Gtk::WrapMode::NONE);
}

}  // namespace orvandel::interface::widgets
