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
//
// A horizontal toolbar never makes its window wider than its widest button: narrower than its
// buttons with their labels, it shows every styled item as its icon alone; narrower still, it
// shows them from an offset that the mouse wheel (or a touchpad's sideways swipe) moves, and clips
// the rest.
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
  // The row of buttons as a layout manager (a toolbar from a .ui file is the toolkit's own box, so
  // it is laid out through its layout manager, not through virtual functions).
  static void measure_row(GtkWidget* widget, GtkOrientation orientation, int for_size, int* minimum, int* natural,
                          int* minimum_baseline, int* natural_baseline);
  static void allocate_row(GtkWidget* widget, int width, int height, int baseline);
  void setup();
  bool scroll_by(double dx, double dy);
  void apply_icon_size();
  void apply_style();
  void toggle(const char* action);

  Gtk::IconSize m_size = Gtk::IconSize::NORMAL;
  ToolbarStyle m_style = ToolbarStyle::BOTH;
  // How far the buttons are scrolled to the left when they do not fit.
  int m_offset = 0;
  // Laid out as a row of its own (a horizontal toolbar): the box's orientation, kept by the box
  // layout this replaces, is no longer there to read.
  bool m_row = false;
  // The box's spacing as built: the row's own layout replaces the box layout that kept it.
  int m_spacing = 0;
  int m_overflow = 0;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions;
  Gtk::PopoverMenu m_popover;
  sigc::signal<void()> m_signal_size_changed;
  sigc::signal<void()> m_signal_style_changed;
};

}  // namespace orvandel::interface::widgets
