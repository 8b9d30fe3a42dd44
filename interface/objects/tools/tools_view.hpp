#pragma once

#include <array>
#include <string>

#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>

#include "interface/objects/worksheet.hpp"

namespace orvandel::interface::objects {

// The data tools of a connection as large tiles (export, import, history, documents, model);
// pressing a tile runs the "tools" action it names.
class ToolsView : public Worksheet {
public:
  struct Feature {
    std::string title;
    std::string action;
    std::string icon;
  };

  ToolsView();

  // Rebuilds the tiles; none is selected afterwards.
  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;
  // The tile of the selected flow-box child; null when none is selected.
  Gtk::Widget* active_eventbox();
  // Selects the tile, then runs its action ("tools." + the tile's action).
  void press(Gtk::Widget& tile);

  Gtk::FlowBox& get_flow_box() { return m_flow_box; }

private:
  void load_features();
  Gtk::Widget* build_feature_widget(const Feature& feature);

  Gtk::ScrolledWindow m_scrolled;
  Gtk::FlowBox m_flow_box;
  std::array<Feature, 5> m_features;
};

}  // namespace orvandel::interface::objects
