/*
 * Describes a side panel as a child widget plus its icon, title and two separate flags, visible
 * and auto-hide; the contract stores none of it.
 */
#pragma once

#include <string>

#include <giomm/icon.h>
#include <glibmm/refptr.h>

namespace Gtk {
// A forward declaration is enough, as the contract handles the widget by pointer alone.
class Widget;
}

namespace orvandel::interface::contracts::ide {

// A dockable side panel, published for extensions.
class IWorkPanel {
public:
  virtual ~IWorkPanel() = default;

  virtual Glib::RefPtr<Gio::Icon> get_icon() const = 0;
  virtual void set_icon(const Glib::RefPtr<Gio::Icon>& icon) = 0;
  virtual std::string get_title() const = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual bool get_visible() const = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool get_auto_hide() const = 0;
  virtual void set_auto_hide(bool auto_hide) = 0;
  virtual Gtk::Widget* get_child() = 0;
  virtual void set_child(Gtk::Widget* child) = 0;
};

}  // namespace orvandel::interface::contracts::ide
