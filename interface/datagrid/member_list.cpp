/*
 * Builds a column of check buttons for picking the members of a list and turns their state back
 * into a value. The member texts and the buttons are kept in two vectors matched by index, with
 * the NULL button held apart, so reading and writing the value walk both in step. A click arrives
 * at toggled, which settles NULL against the members of a SET and then emits get_value. show_value
 * sets the same buttons from outside, and the m_showing flag keeps the toggles it causes from
 * being reported.
 */
#include "interface/datagrid/member_list.hpp"

#include <algorithm>

#include <glibmm/i18n.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include "interface/datagrid/igridable.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::interface::datagrid {

namespace {

// A label that tells the empty member from a member of blanks and from NULL.
Gtk::Label* member_label(const std::string& member) {
  auto* label = Gtk::make_managed<Gtk::Label>(member.empty() ? _("(Empty)") : Glib::ustring(member));
  label->set_xalign(0);
  if (member.empty()) label->add_css_class("dim-label");
  return label;
}

}  // namespace

// The button handlers are connected last, after the groups are set up, so nothing done while
// building is reported. The buttons are managed by the box, which is why plain pointers to them
// are kept.
MemberList::MemberList(const std::vector<std::string>& members, bool several, bool nullable)
    : Gtk::Box(Gtk::Orientation::VERTICAL), m_members(members), m_several(several) {
  set_spacing(2);
  set_margin(4);
  auto add = [this](Gtk::Widget& label) {
    auto* button = Gtk::make_managed<Gtk::CheckButton>();
    button->set_child(label);
    button->set_focus_on_click(false);
    append(*button);
    return button;
  };
  if (nullable) {
    auto* label = Gtk::make_managed<Gtk::Label>(IGridable::null_text);
    label->set_xalign(0);
    label->add_css_class("dim-label");
    m_null = add(*label);
  }
  for (const auto& member : m_members) {
    auto* button = add(*member_label(member));
    // One member of an ENUM: the buttons are a radio group, NULL among them.
    if (!m_several) {
      // The first member joins the group of NULL if there is one, and each later member joins the
      // first one's, so a single chain links them all.
      if (!m_buttons.empty()) button->set_group(*m_buttons.front());
      else if (m_null) button->set_group(*m_null);
    }
    m_buttons.push_back(button);
  }
  if (m_null) m_null->signal_toggled().connect([this] { toggled(*m_null); });
  for (auto* button : m_buttons) button->signal_toggled().connect([this, button] { toggled(*button); });
}

std::vector<std::string> MemberList::parse(const std::string& quoted) {
  return vossa::supports::database::builder_text::value_list(quoted);
}

// "a,b" gives "a" from 0 to the comma at 1, then "b" from 2 to the end. The empty value returns
// early, as the loop would otherwise make one empty member of it.
std::vector<std::string> MemberList::split_set(const std::string& value) {
  std::vector<std::string> members;
  if (value.empty()) return members;
  for (std::size_t start = 0;;) {
    const auto end = value.find(',', start);
    members.push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return members;
}

// set_active emits toggled at once, so the flag has to cover every change here. No value leaves
// all members off, and so does an empty SET value.
void MemberList::show_value(const std::optional<std::string>& value) {
  m_showing = true;
  if (m_null) m_null->set_active(!value);
  const auto picked = value && m_several ? split_set(*value) : std::vector<std::string>();
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    const bool on = value && (m_several ? std::find(picked.begin(), picked.end(), m_members[i]) != picked.end()
                                        : m_members[i] == *value);
    m_buttons[i]->set_active(on);
  }
  m_showing = false;
}

// With a, b and c listed and c and a picked, a SET gives "a,c": the order is that of the list, not
// of the clicks. Nothing picked gives an empty text, which is not the same as the NULL button
// being on.
std::optional<std::string> MemberList::get_value() const {
  if (m_null && m_null->get_active()) return std::nullopt;
  std::string value;
  bool any = false;
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    if (!m_buttons[i]->get_active()) continue;
    if (!m_several) return m_members[i];
    value += (any ? "," : "") + m_members[i];
    any = true;
  }
  return value;
}

Gtk::CheckButton* MemberList::get_button(const std::optional<std::string>& member) const {
  if (!member) return m_null;
  for (std::size_t i = 0; i < m_buttons.size(); ++i)
    if (m_members[i] == *member) return m_buttons[i];
  return nullptr;
}

void MemberList::toggled(Gtk::CheckButton& button) {
  if (m_showing) return;
  // A radio group turns one button off for another one on: only the one turned on reports.
  if (!m_several && !button.get_active()) return;
  // The changes made here call toggled again for the other buttons. With the flag up those calls
  // return at once, so one click emits one value, read after both sides are settled. Turning a
  // SET's button off clears nothing else.
  if (m_several) {
    // A SET holds NULL or members: picking one clears the other.
    m_showing = true;
    if (&button == m_null && button.get_active()) {
      for (auto* member : m_buttons) member->set_active(false);
    } else if (&button != m_null && button.get_active() && m_null) {
      m_null->set_active(false);
    }
    m_showing = false;
  }
  m_signal_picked.emit(get_value());
}

}  // namespace orvandel::interface::datagrid
