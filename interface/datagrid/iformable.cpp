#include "interface/datagrid/iformable.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>

#include "interface/datagrid/igridable.hpp"

namespace orvandel::interface::datagrid {

// A read-only form of name and value lines, until the record form takes its place.
void IFormable::make_form(const Glib::RefPtr<model::data::TableModel>& model) {
  auto& form = get_form();
  while (auto* child = form.get_first_child()) form.remove(*child);
  if (!model) return;
  for (const auto& column : model->get_columns()) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* name = Gtk::make_managed<Gtk::Label>(column->get_name());
    name->set_xalign(0);
    name->set_width_chars(12);
    auto* value = Gtk::make_managed<Gtk::Label>();
    value->set_xalign(0);
    value->set_selectable(true);
    line->append(*name);
    line->append(*value);
    form.append(*line);
  }
  set_form_ready(true);
}

void IFormable::load_form(const Glib::RefPtr<model::data::TableModel>&, const Glib::RefPtr<model::data::RowModel>& row) {
  auto& form = get_form();
  std::size_t i = 0;
  for (auto* child = form.get_first_child(); child; child = child->get_next_sibling(), ++i) {
    auto* line = dynamic_cast<Gtk::ListBoxRow*>(child);
    auto* box = line ? dynamic_cast<Gtk::Box*>(line->get_child()) : nullptr;
    auto* value = box ? dynamic_cast<Gtk::Label*>(box->get_last_child()) : nullptr;
    if (!value) continue;
    auto text = row ? row->get_text_at(i) : std::nullopt;
    value->set_text(text ? Glib::ustring(text->data(), text->size()) : Glib::ustring(IGridable::null_text));
  }
}

}  // namespace orvandel::interface::datagrid
