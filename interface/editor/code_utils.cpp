/*
 * Detects, converts and names the line terminators LF, CR and CR-LF. Detection looks at the first
 * line of a buffer alone, while both conversions go over the whole text and turn mixed terminators
 * into the one asked for. The buffer version edits in place, the string version builds a new text.
 * In the conversions and the labels alike, a type that is neither LF nor CR counts as CR-LF.
 */
#include "interface/editor/code_utils.hpp"

#include <glib.h>
#include <glibmm/i18n.h>

namespace orvandel::interface::editor {

GtkSourceNewlineType CodeUtils::get_line_ending(GtkSourceBuffer* buffer) {
  g_return_val_if_fail(buffer != nullptr, GTK_SOURCE_NEWLINE_TYPE_LF);
  auto* text_buffer = GTK_TEXT_BUFFER(buffer);
  GtkTextIter end;
  gtk_text_buffer_get_start_iter(text_buffer, &end);
  // From a position that already ends its line, this move would go on to the end of the next line.
  // With an empty first line the iterator therefore stays at offset 0 and reads that line's own
  // terminator.
  if (!gtk_text_iter_ends_line(&end)) gtk_text_iter_forward_to_line_end(&end);
  // A text of one line has no line ending of its own: new text is written with LF.
  if (gtk_text_iter_is_end(&end)) return GTK_SOURCE_NEWLINE_TYPE_LF;
  if (gtk_text_iter_get_char(&end) != '\r') return GTK_SOURCE_NEWLINE_TYPE_LF;
  GtkTextIter next = end;
  return gtk_text_iter_forward_char(&next) && gtk_text_iter_get_char(&next) == '\n' ? GTK_SOURCE_NEWLINE_TYPE_CR_LF
                                                                                    : GTK_SOURCE_NEWLINE_TYPE_CR;
}

void CodeUtils::convert_buffer_line_ending(GtkSourceBuffer* buffer, GtkSourceNewlineType type) {
  g_return_if_fail(buffer != nullptr);
  auto* text_buffer = GTK_TEXT_BUFFER(buffer);
  const char* target = type == GTK_SOURCE_NEWLINE_TYPE_CR ? "\r" : type == GTK_SOURCE_NEWLINE_TYPE_LF ? "\n" : "\r\n";
  // Each terminator is replaced whole: the buffer does not split or join its lines again when a
  // CR and an LF are inserted or deleted apart.
  gtk_text_buffer_begin_user_action(text_buffer);
  const auto is_terminator = [](gunichar c, gpointer) -> gboolean { return c == '\r' || c == '\n'; };
  const auto find_from = [&](GtkTextIter* iter) {
    if (gtk_text_iter_is_end(iter)) return false;
    // The forward search begins with the character after the iterator, so the one under it is
    // tested first. Otherwise a break at the very start, or the second of two in a row, would be
    // passed over.
    return is_terminator(gtk_text_iter_get_char(iter), nullptr) ||
           gtk_text_iter_forward_find_char(iter, is_terminator, nullptr, nullptr);
  };
  GtkTextIter at;
  gtk_text_buffer_get_start_iter(text_buffer, &at);
  while (find_from(&at)) {
    const gunichar found = gtk_text_iter_get_char(&at);
    GtkTextIter after = at;
    gtk_text_iter_forward_char(&after);
    const bool pair = found == '\r' && !gtk_text_iter_is_end(&after) && gtk_text_iter_get_char(&after) == '\n';
    if (pair) gtk_text_iter_forward_char(&after);
    const bool kept = (pair && type == GTK_SOURCE_NEWLINE_TYPE_CR_LF) ||
                      (!pair && found == '\r' && type == GTK_SOURCE_NEWLINE_TYPE_CR) ||
                      (found == '\n' && type == GTK_SOURCE_NEWLINE_TYPE_LF);
    if (kept) {
      at = after;
    } else {
      // The delete leaves the iterator where the terminator was and the insert moves it behind the
      // new one, so the loop does not meet its own output: with CR-LF as target, "a\nb" goes on at
      // "b".
      gtk_text_buffer_delete(text_buffer, &at, &after);
      gtk_text_buffer_insert(text_buffer, &at, target, -1);
    }
  }
  gtk_text_buffer_end_user_action(text_buffer);
}

std::string CodeUtils::convert_string_line_ending(const std::string& text, GtkSourceNewlineType type) {
  const char* terminator = type == GTK_SOURCE_NEWLINE_TYPE_CR   ? "\r"
                           : type == GTK_SOURCE_NEWLINE_TYPE_LF ? "\n"
                                                                : "\r\n";
  std::string result;
  result.reserve(text.size());
  // CR and LF are single bytes that never occur inside a multi-byte UTF-8 sequence.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      result += c;
      continue;
    }
    result += terminator;
    // The LF of a pair is skipped, as the pair is one terminator: for CR, "a\r\nb\n" becomes
    // "a\rb\r" and not "a\r\rb\r".
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return result;
}

const char* CodeUtils::get_short_label(GtkSourceNewlineType type) {
  switch (type) {
    case GTK_SOURCE_NEWLINE_TYPE_LF: return "LF";
    case GTK_SOURCE_NEWLINE_TYPE_CR: return "CR";
    default: return "CRLF";
  }
}

const char* CodeUtils::get_menu_label(GtkSourceNewlineType type) {
  switch (type) {
    case GTK_SOURCE_NEWLINE_TYPE_LF: return _("Linux(LF)");
    case GTK_SOURCE_NEWLINE_TYPE_CR: return _("macOS(CR)");
    default: return _("Windows(CRLF)");
  }
}

const char* CodeUtils::get_config_value(GtkSourceNewlineType type) {
  switch (type) {
    case GTK_SOURCE_NEWLINE_TYPE_LF: return "lf";
    case GTK_SOURCE_NEWLINE_TYPE_CR: return "cr";
    default: return "crlf";
  }
}

}  // namespace orvandel::interface::editor
