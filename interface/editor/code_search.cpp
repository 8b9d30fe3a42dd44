/*
 * Builds the search and replace bar of a code view and passes its work on to a SearchDriver. The
 * constructor creates the driver over the view's editor and buffer, lays out the widgets, ties the
 * option boxes to the driver's search settings and hands it the entries and buttons. The bar
 * itself handles only its layout, its focus, the options popover and closing; the public search
 * methods forward to the driver.
 */
#include "interface/editor/code_search.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/checkbutton.h>

#include "interface/editor/code_view.hpp"
#include "interface/editor/search_driver.hpp"

namespace orvandel::interface::editor {

namespace {

void tight(Gtk::Button& button, const char* icon, const char* tooltip) {
  button.set_icon_name(icon);
  button.add_css_class("tight-button");
  if (tooltip) button.set_tooltip_text(tooltip);
}

// The entry cuts text off at 4096 characters. The 33 characters are the width it asks for, and
// hexpand lets it grow past that.
void tight(Gtk::Entry& entry) {
  entry.add_css_class("tight-entry");
  entry.set_max_length(4096);
  entry.set_width_chars(33);
}

}  // namespace

CodeSearch::CodeSearch(CodeView& view, bool replace_mode) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 5), m_view(view) {
  GtkSourceSearchSettings* settings = gtk_source_search_settings_new();
  gtk_source_search_settings_set_wrap_around(settings, true);
  m_search = std::make_unique<SearchDriver>(view.editor, view.buffer, settings);
  // Drops the reference that came with the new settings. The option boxes below reach the settings
  // through the driver, so it has to hold a reference of its own.
  g_object_unref(settings);

  tight(m_mode_button, "media-playback-start-symbolic", _("Toggle replace mode"));
  m_mode_column.append(m_mode_button);

  tight(m_search_entry);
  m_search_entry.set_placeholder_text(_("Search normal | regex expression"));
  m_search_entry.set_tooltip_text(
      _("Search normal | regex expression\n\nNormal: keyword\nExtension: \\n, \\r, \\t\nRegex: (\\w+)"));
  m_search_entry.set_icon_from_icon_name("edit-find-symbolic", Gtk::Entry::IconPosition::PRIMARY);
  m_search_entry.set_icon_from_icon_name("applications-system-symbolic", Gtk::Entry::IconPosition::SECONDARY);
  m_search_entry.set_icon_tooltip_text(_("Search options, default: wrap around"), Gtk::Entry::IconPosition::SECONDARY);
  m_search_entry.set_hexpand(true);
  tight(m_previous_button, "go-up-symbolic", _("Previous match"));
  m_previous_button.set_sensitive(false);
  tight(m_next_button, "go-down-symbolic", _("Next match"));
  m_search_row.append(m_search_entry);
  m_search_row.append(m_previous_button);
  m_search_row.append(m_next_button);

  tight(m_replace_entry);
  m_replace_entry.set_icon_from_icon_name("document-edit-symbolic", Gtk::Entry::IconPosition::PRIMARY);
  m_replace_entry.set_placeholder_text(_("Replace with text"));
  m_replace_entry.set_hexpand(true);
  tight(m_replace_button, "zoom-original-symbolic", _("Replace"));
  tight(m_replace_all_button, "view-sort-ascending", _("Replace all"));
  m_replace_row.append(m_replace_entry);
  m_replace_row.append(m_replace_button);
  m_replace_row.append(m_replace_all_button);

  m_middle_column.set_hexpand(true);
  m_middle_column.append(m_search_row);
  m_middle_column.append(m_replace_row);
  tight(m_close_button, "window-close-symbolic", _("Close"));
  m_close_column.append(m_close_button);
  append(m_mode_column);
  append(m_middle_column);
  append(m_close_column);

  // The options popover: each box shows the setting and changes it.
  auto* options = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  // N_ only marks the labels for translation, since the table holds plain literals; _() looks them
  // up in the loop. The underscore sets the mnemonic key.
  const std::pair<const char*, const char*> rows[] = {{N_("_Match case"), "case-sensitive"},
                                                      {N_("Match _entire word only"), "at-word-boundaries"},
                                                      {N_("Rege_x expression"), "regex-enabled"},
                                                      {N_("Wrap around"), "wrap-around"}};
  for (const auto& [label, property] : rows) {
    auto* check = Gtk::make_managed<Gtk::CheckButton>(_(label), true);
    check->set_focusable(true);
    // SYNC_CREATE copies from the setting to the box first, so "Wrap around" starts ticked from
    // the value set above; after that a change on either side reaches the other.
    g_object_bind_property(m_search->get_settings(), property, check->gobj(), "active",
                           static_cast<GBindingFlags>(G_BINDING_BIDIRECTIONAL | G_BINDING_SYNC_CREATE));
    options->append(*check);
  }
  m_options.set_child(*options);
  // A popover parented by hand is not released by its parent, so the destructor has to unparent
  // it.
  m_options.set_parent(m_search_entry);
  m_options.set_autohide(true);
  m_options.set_position(Gtk::PositionType::BOTTOM);

  m_search->bind(
      {m_search_entry, m_replace_entry, m_previous_button, m_next_button, m_replace_button, m_replace_all_button});
  m_search_entry.signal_icon_press().connect(sigc::mem_fun(*this, &CodeSearch::search_icon_event_handler));
  // The icon is chosen after the row has been toggled, so it shows the new state.
  m_mode_button.signal_clicked().connect([this] {
    m_replace_row.set_visible(!m_replace_row.get_visible());
    m_mode_button.set_icon_name(m_replace_row.get_visible() ? "media-playback-stop-symbolic"
                                                            : "media-playback-start-symbolic");
  });
  // The bar is hidden, not destroyed: its text and options are there when it is shown again, and
  // set_search_string() turns the highlight back on.
  m_close_button.signal_clicked().connect([this] {
    highlight_none();
    set_visible(false);
  });

  // Clearing the pointer makes the focus a one-time request: a later map takes no focus unless
  // update_layout() asked for it in between.
  signal_map().connect([this] {
    if (m_focus_on_map) m_focus_on_map->grab_focus();
    m_focus_on_map = nullptr;
  });
  update_layout(replace_mode);
  m_replace_button.set_sensitive(false);
  m_replace_all_button.set_sensitive(false);
}

// Runs before the members are destroyed, so the search entry still exists when the popover leaves
// it.
CodeSearch::~CodeSearch() { m_options.unparent(); }

// Called again before the bar is mapped, it replaces the waiting target, so the last mode asked
// for gets the focus.
void CodeSearch::update_layout(bool replace_mode) {
  m_replace_row.set_visible(replace_mode);
  Gtk::Entry& target = replace_mode ? m_replace_entry : m_search_entry;
  // A bar not yet on screen takes the focus when it gets there.
  if (get_mapped()) target.grab_focus();
  else m_focus_on_map = &target;
}

void CodeSearch::set_search_string(const std::string& text) {
  m_search->set_highlight(true);
  m_search_entry.set_text(text);
  // Kept after set_text(), which emits "changed" at once: handlers on the entry have run by now,
  // and both buttons end up disabled.
  m_replace_button.set_sensitive(false);
  m_replace_all_button.set_sensitive(false);
}

void CodeSearch::highlight_none() { m_search->set_highlight(false); }

bool CodeSearch::search() { return m_search->search_and_show(); }

void CodeSearch::search_next() { m_search->next_and_update(); }

void CodeSearch::search_previous() { m_search->previous_and_update(); }

// The magnifier is the primary icon and does nothing; only the gear at the other end opens the
// options.
void CodeSearch::search_icon_event_handler(Gtk::Entry::IconPosition position) {
  if (position != Gtk::Entry::IconPosition::SECONDARY) return;
  m_options.popup();
}

}  // namespace orvandel::interface::editor
