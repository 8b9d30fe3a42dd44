#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/papersize.h>
#include <sigc++/signal.h>

#include "interface/model/node.hpp"

namespace orvandel::interface::helpers {
struct KeyGroup;
}

namespace orvandel::interface::model {

using NodeList = std::vector<NodePtr>;

// The drawing area a diagram's nodes live on: a white sheet with a 9-pixel grid and dashed A4 page
// borders, the nodes drawn in list (z-) order, and the pointer and keyboard handling that selects,
// drags, resizes, band-selects, places and moves them. It shares the diagram's node list and works
// on it in place.
//
// The sheet (its content size) is larger than the widget: the widget is a window onto it that
// scrolls by two adjustments, and draws only the part in view, so a large model stays fluid. All
// coordinates of the interface below are sheet coordinates.
class Canvas : public Gtk::DrawingArea {
public:
  // A rectangle of the canvas.
  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
  };

  Canvas(std::shared_ptr<NodeList> nodes, bool designer_mode);
  ~Canvas() override;

  const std::shared_ptr<NodeList>& get_nodes() const { return m_nodes; }
  bool get_designer_mode() const { return m_designer_mode; }
  bool is_node_editable() const { return true; }

  // Draws every node (those in editable state last, on top). With `clip` only the nodes that reach
  // into it. (x, y) is the pointer position, (0, 0) when exporting.
  void draw_all(cairo_t* cr, double x, double y, const std::optional<Rect>& clip = std::nullopt);

  // The topmost node containing the point (the first of equal z-indexes); null when none.
  NodePtr get_node_at_pointer(double x, double y) const;
  NodePtr get_node_by_name(const std::string& name) const;
  // The focused nodes, in list order.
  NodeList get_node_focused() const;
  int get_selected_nodes() const;

  // Arms the creation of a node of `kind`: its cursor shows and the next primary press places it.
  void create_pending(NodeKind kind);
  bool get_create_pending() const { return m_create_pending; }
  NodeKind get_pending_kind() const { return m_pending_kind; }

  void select_nodes_all();
  void select_nodes_inverse();
  // Selects every node of the kind of the node under the last press.
  void select_nodes_with_same_type();
  // Moves the focused nodes to the left (1), right (2) or centre (3) line of the node under the
  // last press; vertical: top, bottom, middle.
  void node_align_horizontal(int align);
  void node_align_vertical(int align);
  // Changes the z-index of every focused node and sorts the list by it (stable).
  void update_node_zindex_focused(NodeZOrder order);
  // The cursor of the node's resize handle under (x, y).
  void update_border_cursor(Node& node, double x, double y);

  // The rectangle the nodes occupy (lines by their points); with no nodes the allocated size at 0 x 0.
  Rect document_rectangle() const;
  void make_entity_size_fit();
  // Every focused line gets a point at the last press.
  void add_point();
  // Lays again every relation with an end on one of `moved` (boxes moved, resized or aligned), so
  // that it still joins them.
  void follow_relations(const NodeList& moved);
  // Copies of `nodes` (through their file form), placed as a group at the pointer and selected.
  void paste_nodes(const NodeList& nodes, int flag);
  // Into the one selected note, else a new note at the pointer.
  void paste_text(const std::string& text, int flag);
  // Into the one selected image, else a new image node at the pointer of the picture's size.
  void paste_image(const Glib::RefPtr<Gdk::Pixbuf>& image, int flag);
  void do_node_copy();
  // Copies, then removes the focused nodes from the list.
  void do_node_cut();
  void do_node_paste(int flag);

  // Where relative picture names of the model are read from (the model's working folder).
  void set_image_folder(const std::string& folder) { m_image_folder = folder; }
  const std::string& get_image_folder() const { return m_image_folder; }

  // Redraws and announces an edit of the model made outside the canvas's own handlers.
  void notify_edited();

  // The part of the sheet in view.
  Rect visible_rect() const;
  // The size of the sheet; the scroll range follows it.
  void set_content_size(int width, int height);
  int get_content_width() const { return m_content_width; }
  int get_content_height() const { return m_content_height; }
  // The scroll positions over the sheet, for scroll bars.
  const Glib::RefPtr<Gtk::Adjustment>& get_hadjustment() const { return m_hadjustment; }
  const Glib::RefPtr<Gtk::Adjustment>& get_vadjustment() const { return m_vadjustment; }
  // Sheet coordinates of a point of the widget, and back.
  double sheet_x(double widget_x) const;
  double sheet_y(double widget_y) const;
  double widget_x(double sheet_x) const;
  double widget_y(double sheet_y) const;

  double get_press_x() const { return m_press_x; }
  double get_press_y() const { return m_press_y; }
  double get_pointer_x() const { return m_pointer_x; }
  double get_pointer_y() const { return m_pointer_y; }
  void set_pointer(double x, double y) {
    m_pointer_x = x;
    m_pointer_y = y;
  }
  const NodePtr& get_current_node() const { return m_current; }

  // Kind 0: the selected nodes.
  sigc::signal<void(NodeKind)>& signal_node_delete_request() { return m_signal_delete; }
  sigc::signal<void(NodeKind, Gtk::GestureClick*, int, double, double)>& signal_node_create_request() {
    return m_signal_create;
  }
  // The model changed through the canvas: nodes moved, resized, aligned, restacked, pasted, cut.
  sigc::signal<void()>& signal_edited() { return m_signal_edited; }

  // Pointer and keyboard, as the event controllers deliver them (tests drive them directly).
  // `button` 1 primary, 3 secondary; `state` the modifier mask of the event.
  void press(int n_press, double x, double y, unsigned button, Gdk::ModifierType state);
  void release(int n_press, double x, double y, Gdk::ModifierType state);
  void motion(double x, double y, Gdk::ModifierType state);
  void enter(double x, double y);
  void leave();
  // The keys the canvas answers while it has the focus (select all, copy, cut, paste, cancel a
  // pending creation, delete, arrow moves), saved and rebound with the other shortcuts.
  static const helpers::KeyGroup& keys();

private:
  void draw_sheet(const Cairo::RefPtr<Cairo::Context>& context, int width, int height);
  void reset_others(const Node* keep);
  void sort_by_zindex();
  void set_cursor_named(const std::string& name);
  void update_adjustments();
  void attach_keys();
  void move_focused_by(double dx, double dy);

  std::shared_ptr<NodeList> m_nodes;
  Gtk::PaperSize m_paper_size;
  double m_press_x = 0, m_press_y = 0;
  double m_pointer_x = 0, m_pointer_y = 0;
  NodePtr m_current;
  double m_drag_dx = 0, m_drag_dy = 0;
  bool m_dragged_node = false;
  NodeKind m_pending_kind = NodeKind::UNKNOWN;
  bool m_designer_mode;
  bool m_create_pending = false;
  std::string m_image_folder;

  Glib::RefPtr<Gtk::GestureClick> m_click;
  int m_content_width = 0;
  int m_content_height = 0;
  Glib::RefPtr<Gtk::Adjustment> m_hadjustment;
  Glib::RefPtr<Gtk::Adjustment> m_vadjustment;

  sigc::signal<void(NodeKind)> m_signal_delete;
  sigc::signal<void(NodeKind, Gtk::GestureClick*, int, double, double)> m_signal_create;
  sigc::signal<void()> m_signal_edited;
};

}  // namespace orvandel::interface::model
