#pragma once

#include <memory>
#include <string>

#include <glibmm/variant.h>
#include <sigc++/signal.h>

namespace orvandel::interface::widgets {

// One toast: a short message (Pango markup) with an icon, an optional action button and a close
// button, shown by a ToastManager. A setter announces a change of value only.
class Toast {
public:
  // -100 puts a toast at the front of the queue.
  static constexpr int URGENT = -100;

  static std::shared_ptr<Toast> create(const std::string& icon_name, const std::string& title);

  int get_priority() const { return m_priority; }
  void set_priority(int priority);
  const std::string& get_icon_name() const { return m_icon_name; }
  void set_icon_name(const std::string& icon_name);
  // The message, in Pango markup: escape dynamic text.
  const std::string& get_title() const { return m_title; }
  void set_title(const std::string& title);
  // The action button's label; empty hides the button.
  const std::string& get_button_label() const { return m_button_label; }
  void set_button_label(const std::string& label);
  // The detailed action the button activates, and its target.
  const std::string& get_action_name() const { return m_action_name; }
  void set_action_name(const std::string& name);
  const Glib::VariantBase& get_action_target() const { return m_action_target; }
  void set_action_target(const Glib::VariantBase& target);
  // Seconds until the toast dismisses itself; 0: never.
  unsigned get_timeout() const { return m_timeout; }
  void set_timeout(unsigned seconds);

  // Emitted with the name of the property that changed ("icon-name", "title", ...).
  sigc::signal<void(const char*)>& signal_property_changed() { return m_signal_property_changed; }

private:
  Toast(const std::string& icon_name, const std::string& title);
  template <class T> void update(T& field, const T& value, const char* name);

  int m_priority = 0;
  std::string m_icon_name;
  std::string m_title;
  std::string m_button_label;
  std::string m_action_name;
  Glib::VariantBase m_action_target;
  unsigned m_timeout = 0;
  sigc::signal<void(const char*)> m_signal_property_changed;
};

}  // namespace orvandel::interface::widgets
