#pragma once

#include <functional>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/switch.h>
#include <gtkmm/text.h>

#include "marnel/data/row_model.hpp"

namespace orvandel::interface::widgets {

// The cells of the wizards' lists: each shows one cell of the row its list item shows, and tells
// its owner when the user changes it, never while it is being bound.
class TextCell : public Gtk::Text {
public:
  // `edited` receives the row, the column and the text as typed.
  using Edited = std::function<void(model::data::RowModel& row, std::size_t column, const std::string& text)>;
  TextCell(std::size_t column, Edited edited);

  void bind(const Glib::RefPtr<model::data::RowModel>& row);
  void unbind() { m_row.reset(); }

private:
  std::size_t m_column;
  Edited m_edited;
  Glib::RefPtr<model::data::RowModel> m_row;
  bool m_binding = false;
};

class SwitchCell : public Gtk::Switch {
public:
  using Toggled = std::function<void(model::data::RowModel& row, std::size_t column, bool active)>;
  SwitchCell(std::size_t column, Toggled toggled);

  void bind(const Glib::RefPtr<model::data::RowModel>& row);
  void unbind() { m_row.reset(); }

private:
  std::size_t m_column;
  Toggled m_toggled;
  Glib::RefPtr<model::data::RowModel> m_row;
  bool m_binding = false;
};

// Factories of list columns over a table model's rows.
class ListCells {
public:
  ListCells() = delete;

  static Glib::RefPtr<Gtk::SignalListItemFactory> text(std::size_t column, TextCell::Edited edited);
  static Glib::RefPtr<Gtk::SignalListItemFactory> toggle(std::size_t column, SwitchCell::Toggled toggled);
  // A start-aligned inscription of the cell's text, wrapping at words and characters.
  static Glib::RefPtr<Gtk::SignalListItemFactory> label(std::size_t column);
};

}  // namespace orvandel::interface::widgets
