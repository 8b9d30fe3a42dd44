/*
 * Stores row state on the widgets as GObject data and reads it back for the clause views, together
 * with helpers that build and walk the row widgets. assign() is the point where a pick becomes
 * label, SQL and parts, and sql_or_label() later chooses between them. The data belongs to the
 * widget and is freed with it. WidgetRef keeps a widget alive while it is outside a parent.
 */
#include "interface/builder/row_data.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/editable.h>
#include <gtkmm/label.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/menubutton.h>

namespace orvandel::interface::builder {

void RowData::set(Gtk::Widget& widget, const char* key, const std::string& text) {
  // Stores a copy that GLib frees when the key is set again or the widget is destroyed. An empty
  // text is still stored, so has() is then true although get() returns "".
  g_object_set_data_full(G_OBJECT(widget.gobj()), key, g_strdup(text.c_str()), g_free);
}

std::string RowData::get(const Gtk::Widget& widget, const char* key) {
  const auto* text = static_cast<const char*>(g_object_get_data(G_OBJECT(widget.gobj()), key));
  return text ? text : "";
}

bool RowData::has(const Gtk::Widget& widget, const char* key) {
  return g_object_get_data(G_OBJECT(widget.gobj()), key) != nullptr;
}

// Setting a null pointer removes the entry and also runs its free function.
void RowData::unset(Gtk::Widget& widget, const char* key) { g_object_set_data(G_OBJECT(widget.gobj()), key, nullptr); }

void RowData::set_parts(Gtk::Widget& widget, const std::vector<std::string>& parts) {
  if (parts.empty()) return unset(widget, PARTS);
  // The value is a vector and not a C string, so this key may be read only through parts(), never
  // through get().
  g_object_set_data_full(G_OBJECT(widget.gobj()), PARTS, new std::vector<std::string>(parts),
                         [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
}

std::vector<std::string> RowData::parts(const Gtk::Widget& widget) {
  const auto* parts = static_cast<const std::vector<std::string>*>(g_object_get_data(G_OBJECT(widget.gobj()), PARTS));
  return parts ? *parts : std::vector<std::string>();
}

std::string RowData::label(const Gtk::Widget* widget) {
  if (!widget) return "";
  if (const auto* menu = dynamic_cast<const Gtk::MenuButton*>(widget)) {
    // Buttons from menu_button() show their text in a child label, which leaves the button's own
    // label unset; other menu buttons fall back to that label.
    if (const auto* text = dynamic_cast<const Gtk::Label*>(menu->get_child())) return text->get_text();
    return menu->get_label();
  }
  if (const auto* button = dynamic_cast<const Gtk::Button*>(widget)) return button->get_label();
  if (const auto* editable = dynamic_cast<const Gtk::Editable*>(widget)) return editable->get_text();
  if (const auto* text = dynamic_cast<const Gtk::Label*>(widget)) return text->get_text();
  return "";
}

void RowData::set_label(Gtk::Widget& widget, const std::string& text) {
  if (auto* menu = dynamic_cast<Gtk::MenuButton*>(&widget)) {
    if (auto* label = dynamic_cast<Gtk::Label*>(menu->get_child())) label->set_text(text);
    else menu->set_label(text);
  } else if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
    button->set_label(text);
  } else if (auto* editable = dynamic_cast<Gtk::Editable*>(&widget)) {
    editable->set_text(text);
  }
}

// Replaces all traces of the previous pick but leaves the role alone. If a typed "a + 1" follows a
// picked column, the old SQL has to go, or sql_or_label() would keep returning the column.
void RowData::assign(Gtk::Widget& widget, const Pick& pick) {
  set_label(widget, pick.label);
  if (pick.typed()) {
    unset(widget, SQL);
    unset(widget, PARTS);
  } else {
    set(widget, SQL, pick.sql);
    set_parts(widget, pick.parts);
  }
  if (pick.number && !pick.typed()) set(widget, NUMBER, "1");
  else unset(widget, NUMBER);
}

std::string RowData::sql_or_label(const Gtk::Widget& widget) {
  return has(widget, SQL) ? get(widget, SQL) : label(&widget);
}

void RowData::mark_typed(Gtk::Widget& widget, bool typed) {
  if (typed) {
    widget.add_css_class(TYPED_CLASS);
    widget.set_tooltip_text(_("Typed SQL: goes into the statement as written"));
  } else if (widget.has_css_class(TYPED_CLASS)) {
    widget.remove_css_class(TYPED_CLASS);
    widget.set_tooltip_text("");
  }
}

Gtk::MenuButton* RowData::menu_button(const std::string& text) {
  auto* button = Gtk::make_managed<Gtk::MenuButton>();
  // A child of our own: a menu button's own label comes with an arrow.
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  button->set_child(*label);
  button->add_css_class("list-expression-button");
  return button;
}

Gtk::Button* RowData::button(const std::string& text) {
  auto* button = Gtk::make_managed<Gtk::Button>(text);
  button->add_css_class("list-expression-button");
  return button;
}

Gtk::Box* RowData::line_box(const Gtk::ListBoxRow& row) {
  // Null also when the child is some other kind of widget, which is why callers test it before
  // use.
  return dynamic_cast<Gtk::Box*>(const_cast<Gtk::ListBoxRow&>(row).get_child());
}

// Takes a snapshot of the children, so a caller can change the box while going through the list.
// The pointers own nothing.
std::vector<Gtk::Widget*> RowData::children(const Gtk::Widget& box) {
  std::vector<Gtk::Widget*> result;
  for (auto* child = const_cast<Gtk::Widget&>(box).get_first_child(); child; child = child->get_next_sibling())
    result.push_back(child);
  return result;
}

// In gtkmm 4 a MenuButton derives from Widget and not from Button, so this cast alone tells them
// apart.
bool RowData::is_plain_button(const Gtk::Widget* widget) { return dynamic_cast<const Gtk::Button*>(widget); }

void WidgetRef::reset(Gtk::Widget* widget) {
  GObject* object = widget ? G_OBJECT(widget->gobj()) : nullptr;
  // The new reference is taken before the old one is dropped; when both are the same widget, the
  // other order could destroy it in between.
  if (object) g_object_ref(object);
  if (m_object) g_object_unref(m_object);
  m_object = object;
  m_widget = widget;
}

}  // namespace orvandel::interface::builder
