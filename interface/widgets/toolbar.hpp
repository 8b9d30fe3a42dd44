#pragma once

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/enums.h>
#include <gtkmm/popovermenu.h>
#include <sigc++/signal.h>

namespace orvandel::interface::widgets {

enum class ToolbarStyle {
  TEXT = 0,  // labels only
  ICON = 1,  // icons only
  BOTH = 2,
};

// The toolbar of pages, panes and dialogs: a box of buttons that each hold a box of an icon (first
// child) and a label (last child), shown as icons, labels or both at the normal or large icon
// size. A right click offers the same choice for this toolbar alone ("Toolbar.large-icon",
// "Toolbar.show-label", "Toolbar.show-icon"); it is not saved.
//
// Styled items are direct children that are a GtkButton (toggle buttons too), a GtkMenuButton or an
// AdwSplitButton whose child is a GtkBox; other children are left alone. Size and style apply to
// the children present when they are set; a .ui file declares the toolbar as a GtkBox and the
// owner binds it with get_derived_widget, which applies the given size and style to the buttons
// the file declared.
class Toolbar : public Gtk::Box {
public:
  explicit Toolbar(Gtk::Orientation orientation = Gtk::Orientation::HORIZONTAL);
  Toolbar(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ToolbarStyle style = ToolbarStyle::BOTH,
          Gtk::IconSize size = Gtk::IconSize::NORMAL);
  ~Toolbar() override;

  Gtk::IconSize get_size() const { return m_size; }
  // Stores, applies to the current children and announces, also when unchanged.
  void set_size(Gtk::IconSize size);
  ToolbarStyle get_style() const { return m_style; }
  void set_style(ToolbarStyle style);

  sigc::signal<void()>& signal_size_changed() { return m_signal_size_changed; }
  sigc::signal<void()>& signal_style_changed() { return m_signal_style_changed; }

  // Opens the style menu at (x, y), its items showing the current size and style.
  void handle_context_menu(double x, double y);
  Glib::RefPtr<Gio::SimpleActionGroup> get_action_group() const { return m_actions; }

private:
  void setup();
  void apply_icon_size();
  void apply_style();
  void toggle(const char* action);

  Gtk::IconSize m_size = Gtk::IconSize::NORMAL;
  ToolbarStyle m_style = ToolbarStyle::BOTH;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions;
  Gtk::PopoverMenu m_popover;
  sigc::signal<void()> m_signal_size_changed;
  sigc::signal<void()> m_signal_style_changed;
};

}  // namespace orvandel::interface::widgets
