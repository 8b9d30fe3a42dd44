/*
 * Writes log lines into a text buffer in colour, by two routes. append_text() stamps a plain
 * message, colours the whole line by its level and scrolls to it; append_log_markup() takes a line
 * already marked up, inserts its bare text and lays the colours over it, without scrolling. Apart
 * from the insert_markup() fallback, both get their tags from color_tag(), so a buffer holds one
 * for each colour string, not for each line.
 */
#include "interface/widgets/color_text_view.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include <pango/pango.h>

#include <gtkmm/button.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/widgets/toolbar.hpp"
#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::interface::widgets {

namespace {

// One tag per colour for a whole log: a log a day long holds tens of thousands of lines, and a tag
// of their own (as marked-up text gets) would cost each line far more than its text.
GtkTextTag* color_tag(GtkTextBuffer* buffer, const std::string& color) {
  // The name is the lookup key and the spelling counts: "red" and "#ffff00000000" give two tags of
  // the same colour.
  const std::string name = "log-" + color;
  if (GtkTextTag* tag = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer), name.c_str())) return tag;
  return gtk_text_buffer_create_tag(buffer, name.c_str(), "foreground", color.c_str(), nullptr);
}

}  // namespace

// Delegates so that the builder exists before the initializer list binds the reference members to
// its widgets.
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
  // GtkTextBuffer accepts valid UTF-8 alone, so bad bytes are replaced before the insert.
  char* valid = g_utf8_make_valid(message.c_str(), static_cast<gssize>(message.size()));
  std::string line = stamp + "   " + valid + "\n";
  g_free(valid);

  auto buffer = editor.get_buffer();
  auto end = buffer->end();
  gtk_text_buffer_insert_with_tags(buffer->gobj(), end.gobj(), line.c_str(), static_cast<int>(line.size()),
                                   color_tag(buffer->gobj(), vossa::contracts::log::to_color(level)), nullptr);
  // Scrolling to a mark works even while the new line's height is not yet computed, which an
  // iterator does not promise.
  auto mark = buffer->create_mark(buffer->end(), false);
  editor.scroll_to(mark, 0);
  buffer->delete_mark(mark);
}

void append_log_markup(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const std::string& markup) {
  PangoAttrList* attributes = nullptr;
  char* text = nullptr;
  bool plain =
      pango_parse_markup(markup.c_str(), static_cast<int>(markup.size()), 0, &attributes, &text, nullptr, nullptr);
  GSList* runs = plain ? pango_attr_list_get_attributes(attributes) : nullptr;
  // An attribute other than a foreground colour, such as bold, sends the whole line to
  // insert_markup(), as does markup that fails to parse.
  for (GSList* run = runs; run; run = run->next)
    if (static_cast<PangoAttribute*>(run->data)->klass->type != PANGO_ATTR_FOREGROUND) plain = false;
  if (!plain) {
    buffer->insert_markup(buffer->end(), markup);
  } else {
    GtkTextBuffer* target = buffer->gobj();
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(target, &end);
    // Taken before the insert: the character offset where the new text will begin.
    const int first = gtk_text_iter_get_offset(&end);
    const std::size_t length = std::strlen(text);
    gtk_text_buffer_insert(target, &end, text, static_cast<int>(length));
    for (GSList* run = runs; run; run = run->next) {
      auto* attribute = static_cast<PangoAttribute*>(run->data);
      gchar* color = pango_color_to_string(&reinterpret_cast<PangoAttrColor*>(attribute)->color);
      GtkTextTag* tag = color_tag(target, color);
      g_free(color);
      // Pango counts bytes, the buffer characters: in "é ok" byte 2 is character 1, so with first
      // at 100 the offset is 101. The clamp covers an end index past the text, which Pango uses to
      // mean "to the end".
      auto offset = [&](guint index) {
        return first + static_cast<int>(g_utf8_pointer_to_offset(text, text + std::min<std::size_t>(index, length)));
      };
      GtkTextIter from;
      GtkTextIter to;
      gtk_text_buffer_get_iter_at_offset(target, &from, offset(attribute->start_index));
      gtk_text_buffer_get_iter_at_offset(target, &to, offset(attribute->end_index));
      gtk_text_buffer_apply_tag(target, tag, &from, &to);
    }
  }
  // pango_attr_list_get_attributes() returned copies, so they are freed apart from the list.
  g_slist_free_full(runs, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
  if (attributes) pango_attr_list_unref(attributes);
  g_free(text);
}

void ColorTextView::clear() { editor.get_buffer()->set_text(""); }

void ColorTextView::linewrap_changed_handler(Gtk::ToggleButton& sender) {
  editor.set_wrap_mode(sender.get_active() ? Gtk::WrapMode::WORD : Gtk::WrapMode::NONE);
}

}  // namespace orvandel::interface::widgets
