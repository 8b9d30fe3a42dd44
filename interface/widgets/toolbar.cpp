#include "interface/widgets/toolbar.hpp"

#include <adwaita.h>

#include <giomm/menu.h>
#include <glibmm/i18n.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/gestureclick.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "interface/helpers/signal_guard.hpp"
#include "interface/widgets/button_names.hpp"

namespace orvandel::interface::widgets {

namespace {
// The inner box of a styled item, or null.
GtkWidget* inner_box(GtkWidget* child) {
  GtkWidget* inner = nullptr;
  if (GTK_IS_MENU_BUTTON(child)) inner = gtk_menu_button_get_child(GTK_MENU_BUTTON(child));
  else if (GTK_IS_BUTTON(child)) inner = gtk_button_get_child(GTK_BUTTON(child));
  else if (ADW_IS_SPLIT_BUTTON(child)) inner = adw_split_button_get_child(ADW_SPLIT_BUTTON(child));
  return inner && GTK_IS_BOX(inner) ? inner : nullptr;
}

// The layout of a styled item's inner box: laid out as a row like the box it replaces, but with the
// icon alone as its smallest width, so that an item narrower than both keeps its icon and hides
// its label.
constexpr const char* ITEM_SPACING = "orvandel-toolbar-item-spacing";

bool is_item_layout(GtkWidget* inner) { return g_object_get_data(G_OBJECT(inner), ITEM_SPACING) != nullptr; }

int item_spacing(GtkWidget* inner) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(inner), ITEM_SPACING)) - 1; }

// The icon and the label when both are shown, the icon first: only then can the label go.
bool collapsible_parts(GtkWidget* inner, GtkWidget** icon, GtkWidget** label) {
  *icon = gtk_widget_get_first_child(inner);
  *label = gtk_widget_get_last_child(inner);
  return *icon && *label && *icon != *label && GTK_IS_IMAGE(*icon) && gtk_widget_get_visible(*icon) &&
         gtk_widget_get_visible(*label);
}

// The children of a row side by side: widths added up with `spacing` between them, heights those
// of the tallest; with `widest_minimum` the smallest width is the widest child's alone.
void measure_row_children(GtkWidget* widget, GtkOrientation orientation, int for_size, int spacing, bool widest_minimum,
                          int* minimum, int* natural) {
  *minimum = *natural = 0;
  int count = 0;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (!gtk_widget_should_layout(child)) continue;
    int child_minimum = 0, child_natural = 0;
    gtk_widget_measure(child, orientation, orientation == GTK_ORIENTATION_VERTICAL ? -1 : for_size, &child_minimum,
                       &child_natural, nullptr, nullptr);
    const int gap = count > 0 ? spacing : 0;
    if (orientation == GTK_ORIENTATION_HORIZONTAL) {
      *minimum = widest_minimum ? std::max(*minimum, child_minimum) : *minimum + child_minimum + gap;
      *natural += child_natural + gap;
    } else {
      *minimum = std::max(*minimum, child_minimum);
      *natural = std::max(*natural, child_natural);
    }
    ++count;
  }
}

void measure_item(GtkWidget* widget, GtkOrientation orientation, int for_size, int* minimum, int* natural,
                  int* minimum_baseline, int* natural_baseline) {
  *minimum_baseline = *natural_baseline = -1;
  measure_row_children(widget, orientation, for_size, item_spacing(widget), false, minimum, natural);
  GtkWidget *icon = nullptr, *label = nullptr;
  if (orientation == GTK_ORIENTATION_HORIZONTAL && collapsible_parts(widget, &icon, &label))
    gtk_widget_measure(icon, orientation, for_size, minimum, nullptr, nullptr, nullptr);
}

void allocate_item(GtkWidget* widget, int width, int height, int baseline) {
  const int spacing = item_spacing(widget);
  GtkWidget *icon = nullptr, *label = nullptr;
  if (collapsible_parts(widget, &icon, &label)) {
    int full = 0, unused = 0;
    measure_item(widget, GTK_ORIENTATION_HORIZONTAL, height, &unused, &full, &unused, &unused);
    const bool fits = width >= full;
    // An unmapped label is neither drawn nor picked, and keeps its place in the measured row.
    gtk_widget_set_child_visible(label, fits);
    if (!fits) {
      int icon_width = 0;
      gtk_widget_measure(icon, GTK_ORIENTATION_HORIZONTAL, height, nullptr, &icon_width, nullptr, nullptr);
      icon_width = std::min(icon_width, width);
      GtkAllocation allocation{(width - icon_width) / 2, 0, icon_width, height};
      gtk_widget_size_allocate(icon, &allocation, baseline);
      return;
    }
  } else if (label) {
    gtk_widget_set_child_visible(label, TRUE);
  }
  int x = 0;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (!gtk_widget_should_layout(child)) continue;
    int child_width = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, height, nullptr, &child_width, nullptr, nullptr);
    // The last one takes what is left.
    if (!gtk_widget_get_next_sibling(child)) child_width = std::max(child_width, width - x);
    GtkAllocation allocation{x, 0, child_width, height};
    gtk_widget_size_allocate(child, &allocation, baseline);
    x += child_width + spacing;
  }
}

// Gives the inner box of a styled item in a row the layout above, once.
void install_item_layout(GtkWidget* inner) {
  // A box laid out otherwise already (this layout, or a toolbar's own) is left as it is.
  GtkLayoutManager* layout = gtk_widget_get_layout_manager(inner);
  if (!GTK_IS_BOX_LAYOUT(layout) ||
      gtk_orientable_get_orientation(GTK_ORIENTABLE(layout)) != GTK_ORIENTATION_HORIZONTAL)
    return;
  // Kept off by one so that a spacing of 0 still marks the box.
  g_object_set_data(G_OBJECT(inner), ITEM_SPACING, GINT_TO_POINTER(gtk_box_get_spacing(GTK_BOX(inner)) + 1));
  gtk_widget_set_layout_manager(inner, gtk_custom_layout_new(nullptr, helpers::SignalGuard::callback<measure_item>(),
                                                             helpers::SignalGuard::callback<allocate_item>()));
}

template <class F> void for_each_item(Gtk::Box& toolbar, F&& f) {
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(toolbar.gobj())); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* inner = inner_box(child)) f(child, inner);
  }
}
}  // namespace

Toolbar::Toolbar(Gtk::Orientation orientation) : Gtk::Box(orientation) { setup(); }

Toolbar::Toolbar(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>&, ToolbarStyle style, Gtk::IconSize size)
    : Gtk::Box(cobject), m_size(size), m_style(style) {
  setup();
  // What parser_finished does for a template: the buttons declared in the file take size and style.
  apply_icon_size();
  apply_style();
}

Toolbar::~Toolbar() {
  if (m_popover.get_parent()) m_popover.unparent();
}

void Toolbar::setup() {
  m_actions = Gio::SimpleActionGroup::create();
  for (const char* name : {"large-icon", "show-label", "show-icon"}) {
    m_actions->add_action_bool(
        name, [this, name] { toggle(name); }, true);
  }
  insert_action_group("Toolbar", m_actions);

  auto menu = Gio::Menu::create();
  menu->append(_("_Large icons"), "Toolbar.large-icon");
  menu->append(_("_Show label"), "Toolbar.show-label");
  menu->append(_("_Show icon"), "Toolbar.show-icon");
  m_popover.set_menu_model(menu);
  m_popover.set_has_arrow(false);
  // Owned by the toolbar without taking part in its layout of buttons.
  m_popover.set_parent(*this);

  if (get_orientation() == Gtk::Orientation::HORIZONTAL) {
    m_row = true;
    m_spacing = get_spacing();
    gtk_widget_set_layout_manager(
        GTK_WIDGET(gobj()), gtk_custom_layout_new(nullptr, helpers::SignalGuard::callback<&Toolbar::measure_row>(),
                                                  helpers::SignalGuard::callback<&Toolbar::allocate_row>()));
    set_overflow(Gtk::Overflow::HIDDEN);
  }
  auto scroll = Gtk::EventControllerScroll::create();
  scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
  scroll->signal_scroll().connect([this](double dx, double dy) { return scroll_by(dx, dy); }, false);
  add_controller(scroll);

  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_SECONDARY);
  click->signal_pressed().connect([this](int, double x, double y) { handle_context_menu(x, y); });
  add_controller(click);
}

namespace {

Toolbar* toolbar_of(GtkWidget* widget) { return dynamic_cast<Toolbar*>(Glib::wrap(widget)); }

struct Width {
  GtkWidget* child;
  int minimum;
  int natural;
  // An item that can drop its label: it gets either its whole width or its icon's.
  bool collapsible;
};

std::vector<Width> widths_of(GtkWidget* widget, int height) {
  std::vector<Width> widths;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (!gtk_widget_should_layout(child)) continue;
    Width width{child, 0, 0, false};
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, height, &width.minimum, &width.natural, nullptr, nullptr);
    GtkWidget* inner = inner_box(child);
    width.collapsible = inner && is_item_layout(inner);
    widths.push_back(width);
  }
  return widths;
}

}  // namespace

void Toolbar::measure_row(GtkWidget* widget, GtkOrientation orientation, int for_size, int* minimum, int* natural, int*,
                          int*) {
  auto* self = toolbar_of(widget);
  // Never wider than its widest button: the rest scrolls.
  measure_row_children(widget, orientation, for_size, self ? self->m_spacing : 0, true, minimum, natural);
}

void Toolbar::allocate_row(GtkWidget* widget, int width, int height, int baseline) {
  auto* self = toolbar_of(widget);
  const int spacing = self ? self->m_spacing : 0;
  auto widths = widths_of(widget, height);
  int needed = 0, wanted = 0, expanding = 0;
  for (const auto& item : widths) {
    needed += item.minimum;
    wanted += item.natural;
    if (gtk_widget_compute_expand(item.child, GTK_ORIENTATION_HORIZONTAL)) ++expanding;
  }
  const int gaps = widths.empty() ? 0 : spacing * static_cast<int>(widths.size() - 1);
  needed += gaps;
  wanted += gaps;
  int overflow = std::max(0, needed - width);
  int offset = 0;
  if (self) {
    self->m_overflow = overflow;
    self->m_offset = std::clamp(self->m_offset, 0, overflow);
    offset = self->m_offset;
  }
  // Smallest sizes first, then toward the natural ones, then what is left to the expanding ones.
  // Labels go all together: a row too narrow for every label shows every item as its icon, so
  // that all of them stay in view before any has to scroll.
  const bool labels = width >= wanted;
  int growable = 0;
  for (const auto& item : widths)
    if (labels || !item.collapsible) growable += item.natural - item.minimum;
  int extra = std::max(0, width - needed);
  const int grow = std::min(extra, growable);
  extra -= grow;
  int x = -offset;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    auto& item = widths[i];
    int child_width = item.minimum;
    if (growable > 0 && (labels || !item.collapsible)) {
      const int share = static_cast<int>(static_cast<long>(grow) * (item.natural - item.minimum) / growable);
      child_width += share;
    }
    if (expanding > 0 && gtk_widget_compute_expand(item.child, GTK_ORIENTATION_HORIZONTAL))
      child_width += extra / expanding;
    GtkAllocation allocation{x, 0, child_width, height};
    gtk_widget_size_allocate(item.child, &allocation, baseline);
    x += child_width + spacing;
  }
  if (self && self->m_popover.get_visible()) self->m_popover.present();
}

bool Toolbar::scroll_by(double dx, double dy) {
  if (m_overflow <= 0) return false;
  const double step = std::abs(dx) > std::abs(dy) ? dx : dy;
  m_offset = std::clamp(m_offset + static_cast<int>(std::lround(step * 40)), 0, m_overflow);
  queue_allocate();
  return true;
}

void Toolbar::set_size(Gtk::IconSize size) {
  m_size = size;
  apply_icon_size();
  m_signal_size_changed.emit();
}

void Toolbar::set_style(ToolbarStyle style) {
  m_style = style;
  apply_style();
  m_signal_style_changed.emit();
}

void Toolbar::apply_icon_size() {
  for_each_item(*this, [this](GtkWidget*, GtkWidget* inner) {
    GtkWidget* first = gtk_widget_get_first_child(inner);
    if (first && GTK_IS_IMAGE(first)) gtk_image_set_icon_size(GTK_IMAGE(first), static_cast<GtkIconSize>(m_size));
  });
}

void Toolbar::apply_style() {
  bool icons = m_style == ToolbarStyle::ICON || m_style == ToolbarStyle::BOTH;
  bool labels = m_style == ToolbarStyle::TEXT || m_style == ToolbarStyle::BOTH;
  for_each_item(*this, [&](GtkWidget* item, GtkWidget* inner) {
    if (m_row) install_item_layout(inner);
    if (GtkWidget* first = gtk_widget_get_first_child(inner)) gtk_widget_set_visible(first, icons);
    GtkWidget* last = gtk_widget_get_last_child(inner);
    if (last) gtk_widget_set_visible(last, labels);
    // Shown as its icon alone (by this style, or by a narrow row) the item still says its label.
    if (last && GTK_IS_LABEL(last)) ButtonNames::name(item, gtk_label_get_text(GTK_LABEL(last)));
  });
}

void Toolbar::handle_context_menu(double x, double y) {
  m_actions->lookup_action("large-icon")->change_state(Glib::Variant<bool>::create(m_size == Gtk::IconSize::LARGE));
  m_actions->lookup_action("show-label")->change_state(Glib::Variant<bool>::create(m_style != ToolbarStyle::ICON));
  m_actions->lookup_action("show-icon")->change_state(Glib::Variant<bool>::create(m_style != ToolbarStyle::TEXT));
  // A popover needs the toolbar's window.
  if (!get_mapped()) return;
  m_popover.set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 0, 0));
  m_popover.popup();
}

void Toolbar::toggle(const char* name) {
  auto action = m_actions->lookup_action(name);
  bool now = false;
  action->get_state(now);
  bool next = !now;
  if (std::string_view(name) == "large-icon") {
    m_size = next ? Gtk::IconSize::LARGE : Gtk::IconSize::NORMAL;
    apply_icon_size();
    m_signal_size_changed.emit();
  } else {
    m_style =
        next ? ToolbarStyle::BOTH : (std::string_view(name) == "show-label" ? ToolbarStyle::ICON : ToolbarStyle::TEXT);
    apply_style();
    m_signal_style_changed.emit();
  }
  action->change_state(Glib::Variant<bool>::create(next));
}

}  // namespace orvandel::interface::widgets
