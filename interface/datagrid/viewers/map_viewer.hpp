#pragma once

#include <string>
#include <utility>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/variant.h>

#include "interface/datagrid/cell_viewer_base.hpp"

typedef struct _ShumateMarker ShumateMarker;
typedef struct _ShumateMarkerLayer ShumateMarkerLayer;
typedef struct _ShumateMapSourceRegistry ShumateMapSourceRegistry;
typedef struct _ShumatePathLayer ShumatePathLayer;
typedef struct _ShumateSimpleMap ShumateSimpleMap;
typedef struct _GtkGestureDrag GtkGestureDrag;

namespace Gio {
class SimpleAction;
class SimpleActionGroup;
}  // namespace Gio
namespace Gtk {
class Button;
class PopoverMenu;
}  // namespace Gtk

namespace orvandel::interface::datagrid {

// Shows a spatial value's number pairs (latitude first) as markers joined by a path on a map, and
// writes every point the user adds or drags back into the cell as text. The widgets are built by
// the constructor, so the viewer can be bound before it is shown.
//
// Tiles come from the map source named by tile_source_id(); with none (an empty id) the map draws
// no tiles and makes no network request, and markers and paths still show.
class MapViewer : public CellViewerBase {
public:
  using Point = std::pair<double, double>;  // latitude, longitude

  MapViewer();
  ~MapViewer() override;

  // Puts the "Append" button at the end of the panel's toolbar / takes it out again.
  void initialize(Gtk::Box& toolbar) override;
  void deactivate(Gtk::Box& toolbar) override;
  // Nothing is imported into a map.
  void import_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback) override;

  // The number pairs of a text, in order.
  static std::vector<Point> parse_points(const std::string& text);
  // The points as well-known text in the shape of `old_text` (its type, brackets and the number of
  // points of each part; rings closed), latitude first; empty without points.
  static std::string format_points(const std::string& old_text, const std::vector<Point>& points);
  // A WGS-84 location in the web map's coordinates (GCJ-02 inside China's bounds, then BD-09).
  static Point to_web_map(double latitude, double longitude);

  // The tile source new viewers use ("osm-transportmap"); empty for none.
  static const std::string& tile_source_id();
  static void set_tile_source_id(std::string id);
  // The address of the web map whose "/marker" page "open" calls; empty: not configured.
  static const std::string& web_map_address();
  static void set_web_map_address(std::string address);

  // The points shown, in order.
  std::vector<Point> get_points() const;
  ShumateSimpleMap* get_map() const { return m_map; }
  // Whether the map draws tiles (and may fetch them).
  bool has_tiles() const;
  double get_zoom_level() const;
  void set_zoom_level(double level);
  Gtk::Button& get_append_button() { return *m_append_button; }
  // Adds a point and shows it; the value is not written.
  ShumateMarker* append_point(double latitude, double longitude);
  // Writes the points into the bound cell as text and emits "changed".
  void save_data();
  // Moves a point, as a drag does, and writes the value.
  void move_point(std::size_t index, double latitude, double longitude);

protected:
  void update_view_content() override;
  virtual void marker_drag_begin_handler(GtkGestureDrag* gesture, double start_x, double start_y);

private:
  void clear_points();
  void center_point(ShumateMarker* point);
  void append_at(double x, double y);
  void on_goto(const Glib::VariantBase& parameter);
  void on_open();
  void on_switch(const Glib::VariantBase& parameter);
  void handle_context_menu(int n_press, double x, double y);
  void build_menu();
  static void on_drag_begin(GtkGestureDrag* gesture, double x, double y, gpointer self);
  static void on_drag_update(GtkGestureDrag* gesture, double dx, double dy, gpointer self);
  static void on_drag_end(GtkGestureDrag* gesture, double dx, double dy, gpointer self);
  void drag_to(ShumateMarker* marker, double dx, double dy);

  ShumateSimpleMap* m_map = nullptr;
  ShumateMapSourceRegistry* m_registry = nullptr;
  ShumatePathLayer* m_path_layer = nullptr;
  ShumateMarkerLayer* m_marker_layer = nullptr;
  Gtk::Button* m_append_button = nullptr;
  Gtk::PopoverMenu* m_popover = nullptr;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions;
  Glib::RefPtr<Gio::SimpleAction> m_goto;
  Glib::RefPtr<Gio::SimpleAction> m_switch;
  std::vector<ShumateMarker*> m_points;
  int m_goto_index = 0;
  double m_click_x = 0;
  double m_click_y = 0;
  // Where a marker was when its drag began, in map coordinates.
  double m_drag_x = 0;
  double m_drag_y = 0;
};

}  // namespace orvandel::interface::datagrid
