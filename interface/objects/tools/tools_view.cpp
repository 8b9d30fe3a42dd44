/*
 * Shows a connection's tools as a wrapping grid of tiles and turns a press into an action call.
 * The constructor prepares the feature table and an empty flow box; initialize then fills the box
 * through load_features, one tile per feature. Each tile carries its action name as object data,
 * so press needs only the widget to select it and run the action.
 */
#include "interface/objects/tools/tools_view.hpp"

#include <vector>

#include <giomm/themedicon.h>
#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace orvandel::interface::objects {

namespace {
// The object data a tile carries: its action and its title.
constexpr const char* ACTION_KEY = "action";
constexpr const char* TITLE_KEY = "title";
}  // namespace

ToolsView::ToolsView()
    : Glib::ObjectBase("OrvandelToolsView"),
      m_features{{{_("Export data"), "export", "orvandel-feature-export"},
                  {_("Import data"), "import", "orvandel-feature-import"},
                  {_("History logs"), "history", "orvandel-feature-history"},
                  {_("Generate document"), "document", "orvandel-feature-document"},
                  {_("Model"), "diagram", "orvandel-file-model"}}} {
  m_scrolled.set_margin(20);
  // With no horizontal scrolling the flow box has to fit the width it is given, so tiles wrap onto
  // new rows and only the height scrolls.
  m_scrolled.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_child(m_scrolled);

  m_flow_box.set_hexpand(true);
  m_flow_box.set_homogeneous(true);
  m_flow_box.set_row_spacing(50);
  m_flow_box.set_column_spacing(50);
  m_flow_box.set_valign(Gtk::Align::START);
  m_flow_box.set_selection_mode(Gtk::SelectionMode::SINGLE);
  m_flow_box.set_min_children_per_line(1);
  m_flow_box.set_max_children_per_line(10);
  m_flow_box.set_activate_on_single_click(true);
  m_flow_box.set_focus_on_click(true);
  m_scrolled.set_child(m_flow_box);
}

void ToolsView::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                           const std::string& object, const std::string& extend) {
  Worksheet::initialize(connection, database, schema, object, extend);
  load_features();
}

// Emptying the box first lets initialize run again without doubling the tiles.
void ToolsView::load_features() {
  while (auto* child = m_flow_box.get_last_child()) m_flow_box.remove(*child);
  for (const auto& feature : m_features) {
    // Position -1 appends, which keeps the order of m_features. The flow box wraps the tile in a
    // FlowBoxChild, the parent that press looks for.
    if (auto* tile = build_feature_widget(feature)) m_flow_box.insert(*tile, -1);
  }
  m_flow_box.unselect_all();
}

Gtk::Widget* ToolsView::build_feature_widget(const Feature& feature) {
  // A feature with an empty field logs a critical message and yields null, which load_features
  // skips.
  g_return_val_if_fail(!feature.title.empty() && !feature.action.empty() && !feature.icon.empty(), nullptr);
  auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
  auto* image = Gtk::make_managed<Gtk::Image>();
  // A theme without the tools icons shows a generic one.
  image->set(Gio::ThemedIcon::create(std::vector<Glib::ustring>{feature.icon, "applications-utilities-symbolic"}));
  image->set_pixel_size(96);
  auto* label = Gtk::make_managed<Gtk::Label>();
  // The title is escaped because it goes into markup: "A & B" must become "A &amp; B" or the label
  // would fail to parse it.
  label->set_markup("<span foreground=\"blue\" size=\"large\">" + Glib::Markup::escape_text(feature.title) + "</span>");
  label->set_justify(Gtk::Justification::CENTER);
  label->set_halign(Gtk::Align::CENTER);
  label->set_margin_end(10);
  tile->append(*image);
  tile->append(*label);
  // The tile owns copies of both strings, and g_free releases them with it.
  tile->set_data(ACTION_KEY, g_strdup(feature.action.c_str()), g_free);
  tile->set_data(TITLE_KEY, g_strdup(feature.title.c_str()), g_free);
  auto gesture = Gtk::GestureClick::create();
  gesture->signal_pressed().connect([this, tile](int, double, double) { press(*tile); });
  tile->add_controller(gesture);
  return tile;
}

void ToolsView::press(Gtk::Widget& tile) {
  if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(tile.get_parent())) {
    m_flow_box.select_child(*child);
    child->grab_focus();
  } else {
    m_flow_box.unselect_all();
  }
  const auto* action = static_cast<const char*>(tile.get_data(ACTION_KEY));
  // A tile holding "export" activates "tools.export". GTK looks for the "tools" group from the
  // tile up through its ancestors, so the group must be on one of them.
  if (action) tile.activate_action(std::string("tools.") + action);
}

Gtk::Widget* ToolsView::active_eventbox() {
  auto selected = m_flow_box.get_selected_children();
  if (selected.empty()) return nullptr;
  // The selected item is the FlowBoxChild wrapper; its child is the tile.
  return selected.front()->get_child();
}

}  // namespace orvandel::interface::objects
