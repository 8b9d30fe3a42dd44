#include "interface/datagrid/grid_cell.hpp"

#include "interface/datagrid/igridable.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_spatial.hpp"
#include "vossa/helpers/database_helper.hpp"

namespace orvandel::interface::datagrid {

using model::data::DataType;

namespace {

// A cell shows the start of a long geometry's text; the viewers show it whole.
constexpr std::size_t SHOWN_CHARACTERS = 200;

std::string shown_text(const model::data::ValueObject& value) {
  if (auto* spatial = dynamic_cast<const model::data::ValueSpatial*>(&value)) {
    Glib::ustring text = spatial->to_string();
    if (text.size() > SHOWN_CHARACTERS) text = text.substr(0, SHOWN_CHARACTERS) + "\u2026";
    return text;
  }
  auto* binary = dynamic_cast<const model::data::ValueBinary*>(&value);
  return binary ? vossa::helpers::DatabaseHelper::summary(*binary) : value.to_string();
}

}  // namespace

GridCell::GridCell(std::size_t index, DataType type) : m_index(index), m_type(type) {
  set_alignment(0);
  set_text("");
}

void GridCell::set_style(const char* style) {
  if (m_style == style) return;
  if (!m_style.empty()) remove_css_class(m_style);
  m_style = style;
  add_css_class(m_style);
}

void GridCell::on_unmap() {
  // A cell that goes away while edited keeps what was typed, and leaves no focus check pending.
  if (get_editing()) stop_editing(true);
  Gtk::EditableLabel::on_unmap();
}

void GridCell::clear_row() { m_row.reset(); }

void GridCell::fill(const Glib::RefPtr<model::data::RowModel>& row) {
  const bool blocked = m_changed.blocked();
  m_changed.block();
  m_row = row;
  if (row && m_index < row->get_n_values()) {
    if (model::data::is_binary_type(m_type) || model::data::is_spatial_type(m_type)) {
      auto value = row->get_value_at(m_index);
      if (!value || value->get_is_null()) {
        set_text(IGridable::null_text);
        set_style("datagrid-dbnull");
      } else {
        set_text(shown_text(*value));
        set_style(IGridable::cell_class(m_type));
      }
    } else if (auto text = row->get_text_at(m_index)) {
      set_text(Glib::ustring(text->data(), text->size()));
      set_style(IGridable::cell_class(m_type));
    } else {
      set_text(IGridable::null_text);
      set_style("datagrid-dbnull");
    }
  }
  if (!blocked) m_changed.unblock();
}

}  // namespace orvandel::interface::datagrid
