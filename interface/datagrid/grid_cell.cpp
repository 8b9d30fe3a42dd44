#include "interface/datagrid/grid_cell.hpp"

#include <glibmm/main.h>
#include <gtkmm/binlayout.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/shortcut.h>
#include <gtkmm/shortcutaction.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/shortcuttrigger.h>
#include <gtkmm/text.h>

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
  set_focusable(true);
  m_label.set_xalign(0);
  // Label and field fill the cell alike, neither asking the column for more room.
  set_layout_manager(Gtk::BinLayout::create());
  append(m_label);

  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  click->signal_pressed().connect([this, click = click.get()](int, double, double) {
    click->set_state(Gtk::EventSequenceState::CLAIMED);
    start_editing();
  });
  m_label.add_controller(click);

  auto keys = Gtk::ShortcutController::create();
  auto start = Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
    if (m_editing) return false;
    start_editing();
    return true;
  });
  for (guint key : {GDK_KEY_Return, GDK_KEY_ISO_Enter, GDK_KEY_KP_Enter})
    keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(key, Gdk::ModifierType(0)), start));
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape, Gdk::ModifierType(0)),
                                           Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                             if (!m_editing) return false;
                                             stop_editing(false);
                                             return true;
                                           })));
  add_controller(keys);

  // A menu or dialog may take focus for a moment: commit only when it has not come back.
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_leave().connect([this, focus = focus.get()] {
    if (!m_editing || m_leave.connected()) return;
    m_leave = Glib::signal_timeout().connect(
        [this, focus] {
          if (m_editing && !focus->contains_focus()) stop_editing(true);
          return false;
        },
        100);
  });
  add_controller(focus);
}

GridCell::~GridCell() {
  m_drop.disconnect();
  m_leave.disconnect();
  // The box lets its children go when it is disposed, which may come first.
  if (m_field && m_field->get_parent()) remove(*m_field);
  delete m_field;
  if (m_label.get_parent()) remove(m_label);
}

Glib::ustring GridCell::get_text() const { return m_editing ? m_field->get_text() : m_label.get_text(); }

void GridCell::set_text(const Glib::ustring& text) {
  m_label.set_text(text);
  if (m_field) m_field->set_text(text);
}

void GridCell::start_editing() {
  if (m_editing) return;
  m_drop.disconnect();
  if (!m_field) {
    m_field = new Gtk::Text();
    m_field->set_text(m_label.get_text());
    g_signal_connect_swapped(m_field->gobj(), "activate", G_CALLBACK(+[](GridCell* self) { self->stop_editing(true); }),
                             this);
    m_field->signal_changed().connect([this] {
      if (m_editing) m_signal_changed.emit();
    });
    // Sized by its column, as the label is: a wider field would shift the columns while editing.
    m_field->set_width_chars(1);
    append(*m_field);
  } else {
    m_field->set_text(m_label.get_text());
    m_field->set_visible(true);
  }
  m_label.set_visible(false);
  m_editing = true;
  add_css_class("editing");
  // The field takes keys only once it is on screen.
  if (m_field->get_mapped()) {
    m_field->grab_focus();
  } else {
    auto grab = std::make_shared<sigc::connection>();
    *grab = m_field->signal_map().connect([this, grab] {
      grab->disconnect();
      if (m_editing) m_field->grab_focus();
    });
  }
  m_signal_editing.emit();
}

void GridCell::stop_editing(bool commit) {
  if (!m_editing) return;
  m_leave.disconnect();
  if (commit) m_label.set_text(m_field->get_text());
  m_editing = false;
  m_field->set_visible(false);
  m_label.set_visible(true);
  remove_css_class("editing");
  if (get_mapped()) grab_focus();
  // The field may be in the middle of handling its own key: it goes once that is over.
  m_drop = Glib::signal_idle().connect([this] {
    drop_field();
    return false;
  });
  m_signal_editing.emit();
}

void GridCell::drop_field() {
  if (!m_field || m_editing) return;
  remove(*m_field);
  delete m_field;
  m_field = nullptr;
}

bool GridCell::grab_focus_vfunc() {
  if (m_editing) return m_field->grab_focus();
  return Gtk::Box::grab_focus_vfunc();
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
  Gtk::Box::on_unmap();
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
