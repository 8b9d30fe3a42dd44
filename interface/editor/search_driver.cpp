/*
 * Runs search and replace over a source buffer through one search context, built on first need,
 * and connects these operations to a bar of entries and buttons. The buffer's selection is the
 * shared state: a found match becomes the selection, and stepping, replacing and the arrow states
 * all start from it. A change in the search entry goes into the settings, then into a search from
 * the cursor, then into the sensitivity of the buttons.
 */
#include "interface/editor/search_driver.hpp"

#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/widget.h>

namespace orvandel::interface::editor {

SearchDriver::SearchDriver(GtkSourceView* view, GtkSourceBuffer* buffer, GtkSourceSearchSettings* settings)
    : m_view(view), m_buffer(buffer), m_settings(settings) {
  // Only the settings gain a reference here; none is taken on the view or the buffer, so both must
  // stay valid while the driver is used.
  g_object_ref(m_settings);
}

SearchDriver::~SearchDriver() {
  release_context();
  g_object_unref(m_settings);
}

// Hands out a borrowed pointer, valid until release_context(). The remembered highlight flag is
// applied to each new context, so a choice made before it existed is kept.
GtkSourceSearchContext* SearchDriver::get_context() const {
  if (!m_context) {
    m_context = gtk_source_search_context_new(m_buffer, m_settings);
    gtk_source_search_context_set_highlight(m_context, m_highlight);
  }
  return m_context;
}

void SearchDriver::release_context() {
  if (m_context) g_object_unref(m_context);
  m_context = nullptr;
}

void SearchDriver::set_highlight(bool highlight) {
  m_highlight = highlight;
  if (m_context) gtk_source_search_context_set_highlight(m_context, highlight);
}

void SearchDriver::set_search_text(const std::string& text) {
  gtk_source_search_settings_set_search_text(m_settings, text.empty() ? nullptr : text.c_str());
  // A mixed-case text such as "Foo" switches case sensitivity on, while "foo" and "FOO" equal
  // their own lower- or uppercase form and stay insensitive. Settings that are already case
  // sensitive are left alone.
  if (!gtk_source_search_settings_get_case_sensitive(m_settings)) {
    const Glib::ustring value(text);
    const bool mixed = value != value.uppercase() && value != value.lowercase();
    gtk_source_search_settings_set_case_sensitive(m_settings, mixed);
  }
  // The matches show as soon as there is a text, as they would with the context always there.
  if (!text.empty()) get_context();
}

std::string SearchDriver::get_search_text() const {
  const char* text = gtk_source_search_settings_get_search_text(m_settings);
  return text ? text : "";
}

void SearchDriver::select_match(const GtkTextIter& start, const GtkTextIter& end) {
  // The cursor stays at the start of the match, so the next search begins at its end.
  gtk_text_buffer_select_range(GTK_TEXT_BUFFER(m_buffer), &start, &end);
  gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(m_view), const_cast<GtkTextIter*>(&start), 0.0, FALSE, 0.0, 0.0);
}

// Looks from the cursor, not from the end of the selection, so a text growing from "se" to "sel"
// can keep the match it is on. When nothing follows the cursor, a second pass from the start
// covers the text before it.
SearchDriver::Outcome SearchDriver::search() {
  set_highlight(false);
  auto* text_buffer = GTK_TEXT_BUFFER(m_buffer);
  const std::string text = get_search_text();
  if (gtk_text_buffer_get_char_count(text_buffer) == 0 || text.empty()) {
    g_debug("Can't search anything in an inexistant buffer and/or without anything to search.");
    return Outcome::NOTHING_TO_SEARCH;
  }
  set_highlight(true);
  GtkTextIter from, match_start, match_end;
  gtk_text_buffer_get_iter_at_mark(text_buffer, &from, gtk_text_buffer_get_insert(text_buffer));
  bool found = gtk_source_search_context_forward(get_context(), &from, &match_start, &match_end, nullptr);
  if (!found) {
    gtk_text_buffer_get_start_iter(text_buffer, &from);
    found = gtk_source_search_context_forward(get_context(), &from, &match_start, &match_end, nullptr);
  }
  if (!found) {
    g_debug("Not found: \"%s\"", text.c_str());
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(text_buffer, &end);
    // Placing the cursor also drops the selection, so an earlier match does not stay selected
    // after a failed search.
    gtk_text_buffer_place_cursor(text_buffer, &end);
    return Outcome::NOT_FOUND;
  }
  select_match(match_start, match_end);
  return Outcome::FOUND;
}

bool SearchDriver::search_next() { return move(true); }

bool SearchDriver::search_previous() { return move(false); }

// Steps over the current match: with characters 4 to 7 selected, forward starts at 7 and backward
// at 4. With wrap-around set, a miss is retried once from the opposite end of the text. The
// selection stays put when nothing is found.
bool SearchDriver::move(bool forward) {
  auto* text_buffer = GTK_TEXT_BUFFER(m_buffer);
  const auto find = forward ? &gtk_source_search_context_forward : &gtk_source_search_context_backward;
  GtkTextIter start, end, match_start, match_end;
  gtk_text_buffer_get_selection_bounds(text_buffer, &start, &end);
  bool found = find(get_context(), forward ? &end : &start, &match_start, &match_end, nullptr);
  if (!found && gtk_source_search_settings_get_wrap_around(m_settings)) {
    GtkTextIter from;
    forward ? gtk_text_buffer_get_start_iter(text_buffer, &from) : gtk_text_buffer_get_end_iter(text_buffer, &from);
    found = find(get_context(), &from, &match_start, &match_end, nullptr);
  }
  if (found) select_match(match_start, match_end);
  return found;
}

// Probes from the same starting points as move() but selects nothing. An empty text returns early,
// before a context would be created for it.
void SearchDriver::update_arrows(Gtk::Widget& previous, Gtk::Widget& next) const {
  if (get_search_text().empty()) {
    previous.set_sensitive(false);
    next.set_sensitive(false);
    return;
  }
  auto* text_buffer = GTK_TEXT_BUFFER(m_buffer);
  GtkTextIter start, end, match_start, match_end;
  gtk_text_buffer_get_selection_bounds(text_buffer, &start, &end);
  next.set_sensitive(!gtk_text_iter_is_end(&end) &&
                     gtk_source_search_context_forward(get_context(), &end, &match_start, &match_end, nullptr));
  previous.set_sensitive(!gtk_text_iter_is_start(&start) &&
                         gtk_source_search_context_backward(get_context(), &start, &match_start, &match_end, nullptr));
}

// Replaces the first match at or after the cursor; right after a search that is the selected one,
// whose start holds the cursor. False means either no match or a failed replacement, and only the
// latter is logged.
bool SearchDriver::replace(const std::string& replacement) {
  auto* text_buffer = GTK_TEXT_BUFFER(m_buffer);
  GtkTextIter from, match_start, match_end;
  gtk_text_buffer_get_iter_at_mark(text_buffer, &from, gtk_text_buffer_get_insert(text_buffer));
  if (!gtk_source_search_context_forward(get_context(), &from, &match_start, &match_end, nullptr)) return false;
  GError* error = nullptr;
  if (!gtk_source_search_context_replace(get_context(), &match_start, &match_end, replacement.c_str(), -1, &error)) {
    g_critical("%s", error ? error->message : "replace failed");
    if (error) g_error_free(error);
    return false;
  }
  return true;
}

bool SearchDriver::replace_all(const std::string& replacement) {
  GError* error = nullptr;
  gtk_source_search_context_replace_all(get_context(), replacement.c_str(), -1, &error);
  if (error) {
    g_critical("%s", error->message);
    g_error_free(error);
    return false;
  }
  return true;
}

namespace {

template <class Handler> void add_key_controller(Gtk::Widget& widget, Handler handler) {
  auto controller = Gtk::EventControllerKey::create();
  // Before the entry's own keys, so that Tab, Return and the arrows are the bar's.
  controller->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  controller->signal_key_pressed().connect(std::move(handler), false);
  widget.add_controller(controller);
}

}  // namespace

void SearchDriver::bind(const Bar& bar) {
  // The copy must exist before the signals are connected, since text_changed() and replace_one()
  // read m_bar without a null check.
  m_bar = std::make_unique<Bar>(bar);
  bar.search.signal_changed().connect(sigc::mem_fun(*this, &SearchDriver::text_changed));
  bar.replace.signal_activate().connect(sigc::mem_fun(*this, &SearchDriver::replace_one));
  bar.replace_one.signal_clicked().connect(sigc::mem_fun(*this, &SearchDriver::replace_one));
  bar.replace_all.signal_clicked().connect(sigc::mem_fun(*this, &SearchDriver::replace_every));
  bar.next.signal_clicked().connect(sigc::mem_fun(*this, &SearchDriver::next_and_update));
  bar.previous.signal_clicked().connect(sigc::mem_fun(*this, &SearchDriver::previous_and_update));
  add_key_controller(bar.search, sigc::mem_fun(*this, &SearchDriver::search_key_pressed));
  add_key_controller(bar.replace, sigc::mem_fun(*this, &SearchDriver::replace_key_pressed));
}

// Only NOT_FOUND shows the error icon. An empty text or buffer keeps the normal one, yet still
// returns false, which turns the replace buttons off.
bool SearchDriver::search_and_show() {
  const auto outcome = search();
  if (m_bar)
    m_bar->search.set_icon_from_icon_name(
        outcome == Outcome::NOT_FOUND ? "dialog-error-symbolic" : "edit-find-symbolic",
        Gtk::Entry::IconPosition::PRIMARY);
  return outcome == Outcome::FOUND;
}

void SearchDriver::next_and_update() {
  search_next();
  update_arrows();
}

void SearchDriver::previous_and_update() {
  search_previous();
  update_arrows();
}

void SearchDriver::update_arrows() {
  if (m_bar) update_arrows(m_bar->previous, m_bar->next);
}

void SearchDriver::update_replace_sensitivity(bool found) {
  const bool sensitive = found && !m_bar->search.get_text().empty();
  m_bar->replace_one.set_sensitive(sensitive);
  m_bar->replace_all.set_sensitive(sensitive);
}

void SearchDriver::text_changed() {
  // The settings must hold the new text before the search reads it, and the arrows come last
  // because the search moves the selection they start from.
  set_search_text(m_bar->search.get_text());
  update_replace_sensitivity(search_and_show());
  update_arrows();
}

void SearchDriver::replace_one() {
  const std::string replacement = m_bar->replace.get_text();
  if (!replace(replacement)) return;
  // Searching again selects a remaining match, ready for the next replacement, or turns the
  // replace buttons off when none is left.
  update_replace_sensitivity(search_and_show());
  update_arrows();
  g_debug("Replace \"%s\" with \"%s\"", get_search_text().c_str(), replacement.c_str());
}

void SearchDriver::replace_every() {
  if (!replace_all(m_bar->replace.get_text())) return;
  // The arrows are probed anew because a replacement can itself contain the search text, as when
  // "a" becomes "ab".
  update_arrows();
  m_bar->replace_one.set_sensitive(false);
  m_bar->replace_all.set_sensitive(false);
}

bool SearchDriver::search_key_pressed(guint keyval, guint, Gdk::ModifierType state) {
  const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
  switch (keyval) {
    // Shift+Tab arrives as ISO_Left_Tab; with two entries to switch between, both directions lead
    // to the other one.
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: m_bar->replace.grab_focus(); return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: shift ? previous_and_update() : next_and_update(); return true;
    case GDK_KEY_Up: previous_and_update(); return true;
    case GDK_KEY_Down: next_and_update(); return true;
    case GDK_KEY_Escape: gtk_widget_grab_focus(GTK_WIDGET(m_view)); return true;
    default: return false;
  }
}

bool SearchDriver::replace_key_pressed(guint keyval, guint, Gdk::ModifierType) {
  // Without a search text each key keeps the entry's normal behaviour, Tab and Escape included.
  // Return is not handled below, so it activates the entry, which runs replace_one().
  if (m_bar->search.get_text().empty()) return false;
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: m_bar->search.grab_focus(); return true;
    case GDK_KEY_Escape: gtk_widget_grab_focus(GTK_WIDGET(m_view)); return true;
    case GDK_KEY_Up: previous_and_update(); return true;
    case GDK_KEY_Down: next_and_update(); return true;
    default: return false;
  }
}

}  // namespace orvandel::interface::editor
