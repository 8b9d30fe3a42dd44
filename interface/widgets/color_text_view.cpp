#include "interface/widgets/color_text_view.hpp"

#include <cstdarg>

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
  char* valid = g_utf8_make_valid(message.c_str(), static_cast<gssize>(message.size()));
  std::string line = stamp + "   " + valid + "\n";
  g_free(valid);

  auto buffer = editor.get_buffer();
  auto end = buffer->end();
  gtk_text_buffer_insert_with_tags(buffer->gobj(), end.gobj(), line.c_str(), static_cast<int>(line.size()),
                                   level_tag(level), nullptr);
  auto mark = buffer->create_mark(buffer->end(), false);
  editor.scroll_to(mark, 0);
  buffer->delete_mark(mark);
}

GtkTextTag* ColorTextView::level_tag(LogLevel level) {
  // One tag per colour for the whole log: a log a day long holds tens of thousands of lines, and a
  // tag of their own (as marked-up text gets) would cost each line far more than its text.
  const std::string color = vossa::contracts::log::to_color(level);
  const std::string name = "log-" + color;
  GtkTextTagTable* table = gtk_text_buffer_get_tag_table(editor.get_buffer()->gobj());
  if (GtkTextTag* tag = gtk_text_tag_table_lookup(table, name.c_str())) return tag;
  return gtk_text_buffer_create_tag(editor.get_buffer()->gobj(), name.c_str(), "foreground", color.c_str(), nullptr);
}

void ColorTextView::clear() { editor.get_buffer()->set_text(""); }

void ColorTextView::linewrap_changed_handler(Gtk::ToggleButton& sender) {
  editor.set_wrap_mode(sender.get_active() ? Gtk::WrapMode::WORD : Gtk::WrapMode::NONE);
}

}  // namespace orvandel::interface::widgets
