#pragma once

#include <functional>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/switch.h>
#include <gtkmm/text.h>

#include "interface/widgets/table_rows.hpp"
#include "marnel/data/row_model.hpp"

namespace orvandel::interface::widgets {

// The cells of the wizards' lists: each shows one cell of the row its list item shows, and tells
// its owner when the user changes it, never while it is being bound.
class TextCell : public Gtk::Text {
public:
  // `edited` receives the row, the column and the text as typed.
  using Edited = std::function<void(orvandel::model::data::RowModel& row, std::size_t column, const std::string& text)>;
  TextCell(std::size_t column, Edited edited);

  void bind(const Glib::RefPtr<orvandel::model::data::RowModel>& row);
  void unbind() { m_row.reset(); }

private:
  std::size_t m_column;
  Edited m_edited;
  Glib::RefPtr<orvandel::model::data::RowModel> m_row;
  bool m_binding = false;
};

// A flag of the row as a switch or a check button.
template <class Button> class FlagCell : public Button {
public:
  using Toggled = std::function<void(orvandel::model::data::RowModel& row, std::size_t column, bool active)>;
  FlagCell(std::size_t column, Toggled toggled) : m_column(column), m_toggled(std::move(toggled)) {
    this->property_active().signal_changed().connect([this] {
      if (m_binding || !m_row || !m_toggled) return;
      auto row = m_row;
      m_toggled(*row, m_column, this->get_active());
    });
  }

  void bind(const Glib::RefPtr<orvandel::model::data::RowModel>& row) {
    m_row = row;
    m_binding = true;
    this->set_active(row && TableRows::flag(*row, m_column));
    m_binding = false;
  }
  void unbind() { m_row.reset(); }

private:
  std::size_t m_column;
  Toggled m_toggled;
  Glib::RefPtr<orvandel::model::data::RowModel> m_row;
  bool m_binding = false;
};
using SwitchCell = FlagCell<Gtk::Switch>;
using CheckCell = FlagCell<Gtk::CheckButton>;

// Factories of list columns over a table model's rows.
class ListCells {
public:
  ListCells() = delete;

  static Glib::RefPtr<Gtk::SignalListItemFactory> text(std::size_t column, TextCell::Edited edited);
  static Glib::RefPtr<Gtk::SignalListItemFactory> toggle(std::size_t column, SwitchCell::Toggled toggled);
  static Glib::RefPtr<Gtk::SignalListItemFactory> check(std::size_t column, CheckCell::Toggled toggled);
  // A start-aligned inscription of the cell's text, wrapping at words and characters.
  static Glib::RefPtr<Gtk::SignalListItemFactory> label(std::size_t column);
  // An object's name on one line: shortened with an ellipsis where the column is narrower, whole in
  // its tooltip, never broken inside a word.
  static Glib::RefPtr<Gtk::SignalListItemFactory> name(std::size_t column);

  // Cells made by `make` (a managed widget with bind(row) and unbind()), bound to their item's row.
  template <class Cell> static Glib::RefPtr<Gtk::SignalListItemFactory> cells(std::function<Cell*()> make) {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect(
        [make = std::move(make)](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*make()); });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
      if (auto* cell = dynamic_cast<Cell*>(item->get_child())) cell->bind(TableRows::row_of(*item));
    });
    factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
      if (auto* cell = dynamic_cast<Cell*>(item->get_child())) cell->unbind();
    });
    return factory;
  }
};

}  // namespace orvandel::interface::widgets
