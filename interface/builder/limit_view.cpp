/*
 * Offers two labelled text entries and builds the LIMIT text from them. The role stored on each
 * entry, not its position, tells offset from count, both for get_entry() and for expression(), and
 * each edit marks the view dirty.
 */
#include "interface/builder/limit_view.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listboxrow.h>

#include "interface/builder/clause_text.hpp"

namespace orvandel::interface::builder {

LimitView::LimitView() : ExpressionView(NoRows{}) { create_empty_row(-1, 0); }

// Ignores both arguments and appends the pair of rows, so a second call without clearing the list
// would leave two entries for each role.
void LimitView::create_empty_row(int, int) {
  auto add = [this](const std::string& text, const char* role) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(1);
    label->set_size_request(80, -1);
    label->add_css_class("list-expression-button");
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_placeholder_text(text);
    entry->set_hexpand(true);
    // Set through the C property interface, whose argument list must end with the null pointer.
    g_object_set(entry->gobj(), "show-emoji-icon", FALSE, nullptr);
    entry->add_css_class("list-entry");
    RowData::set(*entry, RowData::IDENTITY, role);
    entry->signal_changed().connect([this] { make_dirty(); });
    line->append(*label);
    line->append(*entry);
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_child(*line);
    get_listbox().append(*row);
  };
  add(_("Offset"), RowData::ROLE_OFFSET);
  add(_("Count"), RowData::ROLE_COUNT);
}

// Returns the first entry with the role; the cast passes over the label that shares the line.
Gtk::Entry* LimitView::get_entry(const char* role) const {
  for (auto* row : rows())
    if (auto* line = RowData::line_box(*row))
      for (auto* widget : RowData::children(*line))
        if (auto* entry = dynamic_cast<Gtk::Entry*>(widget); entry && RowData::role(*entry) == role) return entry;
  return nullptr;
}

std::string LimitView::expression() {
  std::vector<ClauseText::LimitEntry> entries;
  // An entry whose role is not the offset counts as the count. Texts are handed over as typed,
  // empty ones included.
  for (auto* row : rows())
    if (auto* line = RowData::line_box(*row))
      for (auto* widget : RowData::children(*line))
        if (auto* entry = dynamic_cast<Gtk::Entry*>(widget))
          entries.push_back({RowData::role(*entry) == RowData::ROLE_OFFSET, entry->get_text()});
  return ClauseText::limit(entries);
}

}  // namespace orvandel::interface::builder
