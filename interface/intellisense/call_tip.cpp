/*
 * Shows a popover at the text cursor with the signature of the function being called, and
 * highlights the argument being typed. open_for_cursor cuts the called name out of the text before
 * the cursor, asks the DataHost for its signature and passes that to show_calltip, which stores
 * it. While the tip is open, update_calltip moves it and formats the stored signature again
 * without asking the host. The popover hangs on the view's parent, but the tip holds its own
 * reference to it.
 */
#include "interface/intellisense/call_tip.hpp"

#include <vector>

#include <glibmm/markup.h>
#include <glibmm/ustring.h>

#include "interface/helpers/popover_parent.hpp"
#include "interface/intellisense/data_host.hpp"

namespace orvandel::interface::intellisense {

namespace {

// Empty pieces are kept, and there is at least one piece: "" gives one and "a," gives two. format
// counts on this, since a comma just typed must move the highlight to the next argument.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // `first` was found, so the search from the end finds a character too and the length is at least
  // 1.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

CallTip::CallTip(GtkWidget* text_view) : m_view(text_view) {
  m_popover = gtk_popover_new();
  // An autohiding popover would grab the input; this one has to stay open while the user goes on
  // typing in the view.
  gtk_popover_set_autohide(GTK_POPOVER(m_popover), FALSE);
  gtk_popover_set_has_arrow(GTK_POPOVER(m_popover), FALSE);
  gtk_popover_set_position(GTK_POPOVER(m_popover), GTK_POS_TOP);
  gtk_widget_set_can_focus(m_popover, FALSE);
  gtk_widget_add_css_class(m_popover, "calltip");
  m_label = GTK_LABEL(gtk_label_new(nullptr));
  gtk_widget_add_css_class(GTK_WIDGET(m_label), "calltip");
  gtk_label_set_justify(m_label, GTK_JUSTIFY_LEFT);
  gtk_label_set_use_markup(m_label, TRUE);
  // Names hold underscores (DATE_FORMAT): they are text, never mnemonics.
  gtk_label_set_use_underline(m_label, FALSE);
  gtk_label_set_xalign(m_label, 0.05f);
  gtk_popover_set_child(GTK_POPOVER(m_popover), GTK_WIDGET(m_label));
  // A text view takes away only its own children (and loops on any other one): the tip hangs on
  // the view's parent, which lets it go when destroyed.
  g_object_ref_sink(m_popover);
  // A view with no parent yet carries the popover itself.
  GtkWidget* owner = gtk_widget_get_parent(m_view);
  helpers::attach_popover(m_popover, owner ? owner : m_view);
}

CallTip::~CallTip() {
  // The parent may be gone already and have let the popover go. The reference taken in the
  // constructor keeps the pointer valid for this check.
  if (gtk_widget_get_parent(m_popover)) gtk_widget_unparent(m_popover);
  g_object_unref(m_popover);
}

bool CallTip::is_visible() const { return gtk_widget_get_visible(m_popover); }

// Cuts the signature into a head up to "(", the arguments and a tail from ")" on. For
// "LEFT(str,len)" with "a," typed these are "LEFT(", "str,len" and ")"; the count is 2, so "len"
// is highlighted.
std::string CallTip::format(const std::string& signature, const std::string& typed) {
  const std::size_t count = typed.empty() ? 0 : split(typed, ',').size();
  const auto open = signature.find('(');
  const std::size_t p = open == std::string::npos ? 0 : open + 1;
  const auto close = signature.find(')', p);
  std::string arguments;
  std::string tail;
  if (close == std::string::npos) {
    arguments =
        signature.empty() || p >= signature.size() ? std::string() : signature.substr(p, signature.size() - 1 - p);
    tail = signature.empty() ? std::string() : signature.substr(signature.size() - 1);
    if (p >= signature.size()) tail.clear();
  } else {
    arguments = signature.substr(p, close - p);
    tail = signature.substr(close);
  }
  // The label reads markup, so each part of the signature is escaped; a bare "<" or "&" would make
  // the whole text invalid.
  std::string markup = Glib::Markup::escape_text(signature.substr(0, p));
  if (!arguments.empty()) {
    const auto pieces = split(arguments, ',');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      // With nothing typed the first argument is highlighted; with more arguments typed than the
      // signature has, none is.
      const bool current = (i + 1 == count) || (count == 0 && i == 0);
      if (i) markup += ",";  // pieces keep their own blanks: the signature reads as stored
      const std::string piece = Glib::Markup::escape_text(pieces[i]);
      markup += current ? "<span foreground=\"red\" underline=\"single\">" + piece + "</span>" : piece;
    }
  }
  return markup + Glib::Markup::escape_text(tail);
}

std::string CallTip::callee_word(const std::string& before) {
  const auto paren = before.rfind('(');
  if (paren == std::string::npos) return {};
  // In "SELECT LEFT(" the parenthesis is at 11 and the blank at 6, so the word is characters 7 to
  // 10, "LEFT". The tests for 0 keep `paren - 1` from wrapping around.
  const auto space = before.rfind(' ', paren == 0 ? 0 : paren - 1);
  const std::size_t start = (space == std::string::npos || paren == 0) ? 0 : space + 1;
  if (paren == 0) return {};
  return before.substr(start, paren - start);
}

// The parts are schema, table and name: "db.f" gives {"db", "", "f"} and "db.t.f" fills all three.
// Parts after the third are dropped.
std::tuple<std::string, std::string, std::string> CallTip::lookup_parts(const std::string& word) {
  const auto parts = split(word, '.');
  if (parts.size() == 1) return {"", "", word};
  if (parts.size() == 2) return {parts[0], "", parts[1]};
  return {parts[0], parts[1], parts[2]};
}

std::string CallTip::text_before_cursor(GtkTextBuffer* buffer, int limit) {
  GtkTextIter cursor, start;
  gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
  start = cursor;
  // Stops at the start of the buffer when fewer than `limit` characters come before the cursor.
  gtk_text_iter_backward_chars(&start, limit);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &cursor, TRUE);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

std::string CallTip::typed_arguments(const std::string& before) {
  // The last parenthesis is also the one callee_word uses, so the name and the arguments belong to
  // the same call.
  const auto paren = before.rfind('(');
  return paren == std::string::npos ? before : before.substr(paren + 1);
}

bool CallTip::open_for_cursor(const DataHost* host) {
  if (!host) return false;
  auto* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_view));
  const auto [schema, table, name] = lookup_parts(callee_word(text_before_cursor(buffer)));
  std::string signature;
  host->get_member_signature(schema, table, name, signature);
  signature = trim(signature);
  // Without a signature the tip is left as it was, neither opened nor hidden.
  if (signature.empty()) return false;
  show_calltip(signature);
  return true;
}

void CallTip::show_calltip(const std::string& signature) {
  m_signature = signature;
  auto* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_view));
  gtk_label_set_markup(m_label, format(m_signature, typed_arguments(text_before_cursor(buffer))).c_str());
  // The popover is placed before it pops up, so that it opens at the cursor.
  update_location();
  gtk_popover_popup(GTK_POPOVER(m_popover));
  // Keeps the keyboard in the view, so typing continues there.
  gtk_widget_grab_focus(m_view);
}

void CallTip::update_calltip() {
  if (!is_visible()) return;
  update_location();
  auto* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_view));
  gtk_label_set_markup(m_label, format(m_signature, typed_arguments(text_before_cursor(buffer))).c_str());
}

void CallTip::hide_calltip() { gtk_popover_popdown(GTK_POPOVER(m_popover)); }

// The cursor's rectangle goes from buffer to view coordinates and then to those of the popover's
// parent, which gtk_popover_set_pointing_to expects. The target keeps the height of the cursor's
// line, so the tip is placed clear of the text being typed.
void CallTip::update_location() {
  auto* view = GTK_TEXT_VIEW(m_view);
  auto* buffer = gtk_text_view_get_buffer(view);
  GtkTextIter cursor;
  gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
  GdkRectangle rect;
  gtk_text_view_get_iter_location(view, &cursor, &rect);
  int x = 0, y = 0;
  gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_WIDGET, rect.x, rect.y, &x, &y);
  double owner_x = x, owner_y = y;
  if (GtkWidget* owner = gtk_widget_get_parent(m_popover))
    gtk_widget_translate_coordinates(m_view, owner, x, y, &owner_x, &owner_y);
  GdkRectangle target{static_cast<int>(owner_x), static_cast<int>(owner_y), 1, rect.height};
  gtk_popover_set_pointing_to(GTK_POPOVER(m_popover), &target);
}

}  // namespace orvandel::interface::intellisense
