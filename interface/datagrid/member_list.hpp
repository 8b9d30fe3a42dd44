#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/signal.h>

namespace Gtk {
class CheckButton;
}

namespace orvandel::interface::datagrid {

// The members of an ENUM or SET column to pick from: one of them for an ENUM, any of them for a SET,
// and NULL where the column takes it. A SET's value is its picked members in declared order, joined
// by "," (a member never holds a comma). The buttons take no focus when clicked, so a cell's text
// field being edited keeps it.
class MemberList : public Gtk::Box {
public:
  MemberList(const std::vector<std::string>& members, bool several, bool nullable);

  // Shows a value (none: NULL) as picked, without reporting it.
  void show_value(const std::optional<std::string>& value);
  // The value picked (none: NULL).
  std::optional<std::string> get_value() const;
  // The button of a member, or of NULL (none); null when there is none.
  Gtk::CheckButton* get_button(const std::optional<std::string>& member) const;

  // A member or NULL was picked by the user.
  sigc::signal<void(const std::optional<std::string>&)>& signal_picked() { return m_signal_picked; }

  // The members of an ENUM or SET type's value list as the catalogue writes it ('a','it''s').
  static std::vector<std::string> parse(const std::string& quoted);
  // The members a SET value names, in the value's order.
  static std::vector<std::string> split_set(const std::string& value);

private:
  void toggled(Gtk::CheckButton& button);

  std::vector<std::string> m_members;
  bool m_several;
  std::vector<Gtk::CheckButton*> m_buttons;
  Gtk::CheckButton* m_null = nullptr;
  bool m_showing = false;
  sigc::signal<void(const std::optional<std::string>&)> m_signal_picked;
};

}  // namespace orvandel::interface::datagrid
