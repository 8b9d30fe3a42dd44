/*
 * Holds the data of one toast and tells listeners when a property gets a new value. The plain
 * setters share one template that compares, stores and then emits the property's name; the action
 * target is compared by object instead.
 */
#include "interface/widgets/toast.hpp"

namespace orvandel::interface::widgets {

std::shared_ptr<Toast> Toast::create(const std::string& icon_name, const std::string& title) {
  return std::shared_ptr<Toast>(new Toast(icon_name, title));
}

Toast::Toast(const std::string& icon_name, const std::string& title) : m_icon_name(icon_name), m_title(title) {}

// The field is stored before the signal goes out, so a handler that reads the toast back sees the
// new value. Setting a title to the text it already has emits nothing.
template <class T> void Toast::update(T& field, const T& value, const char* name) {
  if (field == value) return;
  field = value;
  m_signal_property_changed.emit(name);
}

void Toast::set_priority(int priority) { update(m_priority, priority, "priority"); }
void Toast::set_icon_name(const std::string& icon_name) { update(m_icon_name, icon_name, "icon-name"); }
void Toast::set_title(const std::string& title) { update(m_title, title, "title"); }
void Toast::set_button_label(const std::string& label) { update(m_button_label, label, "button-label"); }
void Toast::set_action_name(const std::string& name) { update(m_action_name, name, "action-name"); }
void Toast::set_timeout(unsigned seconds) { update(m_timeout, seconds, "timeout"); }

void Toast::set_action_target(const Glib::VariantBase& target) {
  // The same variant object, not an equal value, counts as unchanged.
  if (m_action_target.gobj() == target.gobj()) return;
  m_action_target = target;
  m_signal_property_changed.emit("action-target");
}

}  // namespace orvandel::interface::widgets
