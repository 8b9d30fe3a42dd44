/*
 * Supplies list columns with cell widgets that are set up once and then bound to one row after
 * another as the list recycles them. The editable cells remember their row between bind and unbind
 * and report changes to it through a callback; they do not write to the row themselves. The
 * read-only columns copy the text at bind time and keep no row, so they need no unbind step.
 */
#include "interface/widgets/list_cells.hpp"

#include <gtkmm/inscription.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>

#include "interface/widgets/table_rows.hpp"

namespace orvandel::interface::widgets {

TextCell::TextCell(std::size_t column, Edited edited) : m_column(column), m_edited(std::move(edited)) {
  signal_changed().connect([this] {
    // A change is reported only if it comes from outside bind, while a row is bound and a callback
    // was given.
    if (m_binding || !m_row || !m_edited) return;
    // The handler may rebind this cell: it gets a reference of its own.
    auto row = m_row;
    m_edited(*row, m_column, get_text());
  });
}

// Setting the text emits the same signal as typing does. Without m_binding, showing another row
// would be reported as an edit of that row. A null row leaves the cell empty.
void TextCell::bind(const Glib::RefPtr<model::data::RowModel>& row) {
  m_row = row;
  m_binding = true;
  set_text(row ? TableRows::text(*row, m_column) : std::string());
  m_binding = false;
}

namespace {

// Shared by the switch and check columns. The column and callback are captured by value because
// the list calls the maker for each new cell, long after this function has returned.
template <class Cell>
Glib::RefPtr<Gtk::SignalListItemFactory> flags(std::size_t column, typename Cell::Toggled toggled) {
  return ListCells::cells<Cell>([column, toggled] {
    auto* cell = Gtk::make_managed<Cell>(column, toggled);
    // Centring keeps the button at its natural size instead of stretching it across the cell.
    cell->set_halign(Gtk::Align::CENTER);
    cell->set_valign(Gtk::Align::CENTER);
    return cell;
  });
}

}  // namespace

Glib::RefPtr<Gtk::SignalListItemFactory> ListCells::text(std::size_t column, TextCell::Edited edited) {
  return cells<TextCell>([column, edited] {
    auto* cell = Gtk::make_managed<TextCell>(column, edited);
    cell->set_hexpand(true);
    return cell;
  });
}

Glib::RefPtr<Gtk::SignalListItemFactory> ListCells::toggle(std::size_t column, SwitchCell::Toggled toggled) {
  return flags<SwitchCell>(column, std::move(toggled));
}

Glib::RefPtr<Gtk::SignalListItemFactory> ListCells::check(std::size_t column, CheckCell::Toggled toggled) {
  return flags<CheckCell>(column, std::move(toggled));
}

Glib::RefPtr<Gtk::SignalListItemFactory> ListCells::label(std::size_t column) {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* cell = Gtk::make_managed<Gtk::Inscription>();
    cell->set_xalign(0);
    // Lines break between words where possible and inside a word only when it is wider than the
    // column.
    cell->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // A name broken inside a word gets no hyphen the name does not have.
    Pango::AttrList attributes;
    auto whole = Pango::Attribute::create_attr_insert_hyphens(false);
    attributes.insert(whole);
    cell->set_attributes(attributes);
    cell->set_hexpand(true);
    item->set_child(*cell);
  });
  factory->signal_bind().connect([column](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* cell = dynamic_cast<Gtk::Inscription*>(item->get_child());
    auto row = TableRows::row_of(*item);
    if (cell) cell->set_text(row ? TableRows::text(*row, column) : std::string());
  });
  return factory;
}

Glib::RefPtr<Gtk::SignalListItemFactory> ListCells::name(std::size_t column) {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* cell = Gtk::make_managed<Gtk::Label>();
    cell->set_xalign(0);
    cell->set_ellipsize(Pango::EllipsizeMode::END);
    cell->set_hexpand(true);
    item->set_child(*cell);
  });
  factory->signal_bind().connect([column](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* cell = dynamic_cast<Gtk::Label*>(item->get_child());
    auto row = TableRows::row_of(*item);
    if (!cell) return;
    // Both the text and the tooltip are set on each bind, so a recycled label does not keep the
    // previous row's name. set_text takes the name literally, so "a<b" is not parsed as markup.
    const std::string text = row ? TableRows::text(*row, column) : std::string();
    cell->set_text(text);
    cell->set_tooltip_text(text);
  });
  return factory;
}

}  // namespace orvandel::interface::widgets
