/*
 * Draws a scrollable sheet of nodes over a grid and turns pointer, wheel and button events into
 * actions on them. The two adjustments hold the scroll position; draw_sheet(), visible_rect() and
 * the sheet/widget conversions read it, so nodes stay in sheet coordinates whatever the scroll.
 * The node list is shared through a pointer and painted in its own order, which is why a change of
 * z-index sorts it again. Selection is the FOCUSED mode on the nodes themselves, and aligning or
 * selecting by type takes its reference from the node under the last press. Changes to geometry or
 * order end with a redraw and then the edited signal.
 */
#include "interface/model/canvas.hpp"

#include <algorithm>
#include <cmath>

#include <cairo.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/eventcontrollerscroll.h>

#include "interface/helpers/style_helper.hpp"
#include "interface/model/line.hpp"
#include "interface/model/style.hpp"

namespace orvandel::interface::model {

namespace {
// How far a node's drawing may reach beyond its rectangle: the hover halo, the focus handles, a
// line's end decorations.
constexpr double MARGIN = 30;

// The rectangle a node covers in sheet coordinates, used to skip nodes out of view. A line is
// measured over its points, which may lie far outside its own rectangle.
Canvas::Rect node_extent(const Node& node) {
  if (const auto* line = dynamic_cast<const Line*>(&node)) {
    double x1 = line->get_left(), y1 = line->get_top(), x2 = x1, y2 = y1;
    for (const auto& point : line->get_points()) {
      x1 = std::min(x1, point.x);
      y1 = std::min(y1, point.y);
      x2 = std::max(x2, point.x);
      y2 = std::max(y2, point.y);
    }
    // The focus handle at the corner of the node's own rectangle belongs to the drawing as well.
    x2 = std::max(x2, line->get_left() + line->get_width());
    y2 = std::max(y2, line->get_top() + line->get_height());
    return {x1, y1, x2 - x1, y2 - y1};
  }
  double x = node.get_left(), y = node.get_top(), w = node.get_width(), h = node.get_height();
  // A negative size is turned round, because reaches() compares edges and needs x and y to be the
  // smaller ones: x 100 with width -40 becomes x 60 with width 40.
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  return {x, y, w, h};
}

// Tells whether the extent, widened by the margin on every side, touches the clip. Touching edges
// count: x 100, width 50 and margin 30 reach to 180, so a clip starting at 180 still draws the
// node.
bool reaches(const Canvas::Rect& extent, const Canvas::Rect& clip, double margin) {
  return extent.x - margin <= clip.x + clip.width && clip.x <= extent.x + extent.width + margin &&
         extent.y - margin <= clip.y + clip.height && clip.y <= extent.y + extent.height + margin;
}

constexpr int GRID_STEP = 9;
constexpr int GRID_TILE = 5 * GRID_STEP;

void set_grid_color(cairo_t* cr, bool black) {
  if (black) cairo_set_source_rgba(cr, 0, 0, 0, 1);
  else cairo_set_source_rgba(cr, 128 / 255.0, 128 / 255.0, 128 / 255.0, 1);
}

// The grid repeats after every fifth line: one tile of it on the white sheet, stroked as the sheet
// strokes it. Copying the opaque tile costs a fraction of stroking hairlines across the view.
cairo_surface_t* grid_tile() {
  // Built on the first call and kept for the life of the process, so callers borrow the surface
  // and must not destroy it. RGB24 has no alpha, which makes the tile opaque.
  static cairo_surface_t* const tile = [] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, GRID_TILE, GRID_TILE);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 0.1);
    // Grey goes first so that black lies on top where the lines cross, the same order
    // stroke_grid() uses.
    for (bool black : {false, true}) {
      for (bool vertical : {true, false}) {
        // The far edge is included: a line is centred on its offset, so the one at 45 leaves half
        // its width in the tile's last pixels, as the next tile's line at 0 would. Offsets 0 and
        // 45 are black; 9, 18, 27 and 36 are grey.
        for (int offset = 0; offset <= GRID_TILE; offset += GRID_STEP) {
          if ((offset % GRID_TILE == 0) != black) continue;
          cairo_move_to(cr, vertical ? offset : 0, vertical ? 0 : offset);
          cairo_line_to(cr, vertical ? offset : GRID_TILE, vertical ? GRID_TILE : offset);
        }
        set_grid_color(cr, black);
        cairo_stroke(cr);
      }
    }
    cairo_destroy(cr);
    return surface;
  }();
  return tile;
}
}  // namespace

// The list is shared with the caller, so both see the same nodes and the same order. A null list
// is replaced by an empty one, because the methods dereference m_nodes without a check.
Canvas::Canvas(std::shared_ptr<NodeList> nodes, bool designer_mode)
    : m_nodes(nodes ? std::move(nodes) : std::make_shared<NodeList>()),
      m_paper_size("iso_a4"),
      m_designer_mode(designer_mode) {
  // A drawing area takes no focus by default, and key events go to the widget that has it.
  set_focusable(true);
  set_focus_on_click(true);
  set_hexpand(true);
  set_vexpand(true);
  // Both adjustments must exist before set_content_size() below, which configures them at once.
  m_hadjustment = Gtk::Adjustment::create(0, 0, 0, 20, 100, 0);
  m_vadjustment = Gtk::Adjustment::create(0, 0, 0, 20, 100, 0);
  // Only the part in view is drawn, so a scroll draws again.
  m_hadjustment->signal_value_changed().connect([this] { queue_draw(); });
  m_vadjustment->signal_value_changed().connect([this] { queue_draw(); });
  signal_resize().connect([this](int, int) { update_adjustments(); });
  set_content_size(static_cast<int>(m_paper_size.get_width(Gtk::Unit::POINTS)),
                   static_cast<int>(m_paper_size.get_height(Gtk::Unit::POINTS)));
  set_draw_func(sigc::mem_fun(*this, &Canvas::draw_sheet));

  m_click = Gtk::GestureClick::create();
  // Button 0 means any button; the one actually pressed is asked for in the handler.
  m_click->set_button(0);
  m_click->signal_pressed().connect([this](int n_press, double x, double y) {
    press(n_press, sheet_x(x), sheet_y(y), m_click->get_current_button(), m_click->get_current_event_state());
  });
  m_click->signal_released().connect([this](int n_press, double x, double y) {
    release(n_press, sheet_x(x), sheet_y(y), m_click->get_current_event_state());
  });
  add_controller(m_click);

  attach_keys();

  auto pointer = Gtk::EventControllerMotion::create();
  // Enter and motion pass the position on in widget coordinates, whereas press() and release() get
  // sheet coordinates.
  pointer->signal_enter().connect([this](double x, double y) { enter(x, y); });
  // The handler captures a plain pointer: a RefPtr held by the controller's own signal would keep
  // the controller alive for ever. The pointer stays valid because the handler lives no longer
  // than the controller.
  pointer->signal_motion().connect(
      [this, pointer = pointer.get()](double x, double y) { motion(x, y, pointer->get_current_event_state()); });
  pointer->signal_leave().connect([this] { leave(); });
  add_controller(pointer);

  // The wheel and the touchpad scroll the sheet.
  auto scroll = Gtk::EventControllerScroll::create();
  scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
  scroll->signal_scroll().connect(
      [this](double dx, double dy) {
        // One scroll unit moves two steps, 40 pixels with the step of 20. The adjustment itself
        // keeps the value between its lower bound and its upper bound less one page.
        m_hadjustment->set_value(m_hadjustment->get_value() + dx * m_hadjustment->get_step_increment() * 2);
        m_vadjustment->set_value(m_vadjustment->get_value() + dy * m_vadjustment->get_step_increment() * 2);
        // Reports the event as handled, so that an outer scroller does not move as well.
        return true;
      },
      false);
  add_controller(scroll);
}

Canvas::~Canvas() = default;

void Canvas::set_content_size(int width, int height) {
  m_content_width = std::max(0, width);
  m_content_height = std::max(0, height);
  update_adjustments();
  // Needed on its own, as the adjustments ask for a redraw only when the scroll value changes,
  // which a new sheet size need not cause.
  queue_draw();
}

// Fits the scroll range to the sheet and the widget. The value is pulled back so the view does not
// run past the end: with content 595, width 400 and value 300 it becomes 195. The upper bound is
// at least the widget's size, so a sheet smaller than the widget stays at 0.
void Canvas::update_adjustments() {
  const double width = get_width(), height = get_height();
  m_hadjustment->configure(std::min(m_hadjustment->get_value(), std::max(0.0, m_content_width - width)), 0,
                           std::max<double>(m_content_width, width), 20, std::max(1.0, width * 0.9), width);
  m_vadjustment->configure(std::min(m_vadjustment->get_value(), std::max(0.0, m_content_height - height)), 0,
                           std::max<double>(m_content_height, height), 20, std::max(1.0, height * 0.9), height);
}

// These conversions are inverse to each other only at one scroll position; a converted point kept
// across a scroll belongs to the old one.
double Canvas::sheet_x(double widget_x) const { return widget_x + m_hadjustment->get_value(); }
double Canvas::sheet_y(double widget_y) const { return widget_y + m_vadjustment->get_value(); }
double Canvas::widget_x(double sheet_x) const { return sheet_x - m_hadjustment->get_value(); }
double Canvas::widget_y(double sheet_y) const { return sheet_y - m_vadjustment->get_value(); }

Canvas::Rect Canvas::visible_rect() const {
  return {m_hadjustment->get_value(), m_vadjustment->get_value(), static_cast<double>(get_width()),
          static_cast<double>(get_height())};
}

// Paints from back to front: white ground, grid, page borders, nodes, selection band. After the
// translation everything is in sheet coordinates, and the work is limited to the part in view.
void Canvas::draw_sheet(const Cairo::RefPtr<Cairo::Context>& context, int, int) {
  cairo_t* cr = context->cobj();
  const Rect view = visible_rect();
  if (view.width <= 0 || view.height <= 0) return;
  // The widget shows the sheet from the scroll position on; the sheet is at least as large as the view.
  const int width = std::max(m_content_width, static_cast<int>(view.x + view.width));
  const int height = std::max(m_content_height, static_cast<int>(view.y + view.height));
  cairo_translate(cr, -view.x, -view.y);
  const double x1 = view.x, y1 = view.y, x2 = view.x + view.width, y2 = view.y + view.height;

  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_rectangle(cr, x1, y1, view.width, view.height);
  cairo_fill(cr);

  // The grid: a line every 9 pixels, every fifth one black. Lines of one colour share one stroke.
  cairo_set_line_width(cr, 0.1);
  auto grid = [&](bool vertical, bool black) {
    const double extent = vertical ? width : height;
    const double low = vertical ? x1 : y1, high = vertical ? x2 : y2;
    // Starts at least one step before the view, since the loop advances before it draws. For low
    // 100 k starts at 10 and offset at 90, so the first line drawn is number 11 at 99.
    int k = static_cast<int>(std::max(0.0, std::floor(low / GRID_STEP) - 1));
    for (double offset = k * double(GRID_STEP); offset < extent && offset <= high + GRID_STEP;) {
      // Advancing first also means no line is drawn at 0: the first is at 9, and the first black
      // one is number 5 at 45, where the tile has its black line too.
      ++k;
      offset += GRID_STEP;
      if (offset < low - 1 || (k % 5 == 0) != black) continue;
      if (vertical) {
        cairo_move_to(cr, offset, y1);
        cairo_line_to(cr, offset, y2);
      } else {
        cairo_move_to(cr, x1, offset);
        cairo_line_to(cr, x2, offset);
      }
    }
    set_grid_color(cr, black);
    cairo_stroke(cr);
  };
  auto stroke_grid = [&] {
    for (bool black : {false, true}) {
      grid(true, black);
      grid(false, black);
    }
  };
  // Away from the sheet's outermost pixels (no line lies on its edges) the grid is the tile laid
  // from the sheet's corner, as long as the view starts on whole pixels of an unscaled screen (a
  // scaled one would magnify the tile's pixels); the rest is stroked.
  const double inner_x1 = std::max(x1, 1.0), inner_x2 = std::min(x2, width - 1.0);
  // The inner area leaves out one pixel along the sheet's edges, because the tile has a black line
  // at 0 and stroke_grid() draws none there.
  const double inner_y1 = std::max(y1, 1.0), inner_y2 = std::min(y2, height - 1.0);
  if (get_scale_factor() == 1 && view.x == std::floor(view.x) && view.y == std::floor(view.y) && inner_x1 < inner_x2 &&
      inner_y1 < inner_y2) {
    cairo_save(cr);
    cairo_rectangle(cr, inner_x1, inner_y1, inner_x2 - inner_x1, inner_y2 - inner_y1);
    cairo_clip(cr);
    cairo_set_source_surface(cr, grid_tile(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    // Pixels are copied as they are, without blending neighbours, which would blur the thin lines.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    if (x1 < inner_x1 || inner_x2 < x2 || y1 < inner_y1 || inner_y2 < y2) {
      cairo_save(cr);
      // The frame around the inner area in four strips that do not overlap: left and right over
      // the full height, top and bottom only between them. With the view at the sheet's corner the
      // left and top strips are one pixel wide; a side without a gap gives an empty strip.
      cairo_rectangle(cr, x1, y1, inner_x1 - x1, y2 - y1);
      cairo_rectangle(cr, inner_x2, y1, x2 - inner_x2, y2 - y1);
      cairo_rectangle(cr, inner_x1, y1, inner_x2 - inner_x1, inner_y1 - y1);
      cairo_rectangle(cr, inner_x1, inner_y2, inner_x2 - inner_x1, y2 - inner_y2);
      cairo_clip(cr);
      stroke_grid();
      cairo_restore(cr);
    }
  } else {
    stroke_grid();
  }

  // Page borders.
  cairo_set_line_width(cr, 0.1);
  const double dash = 9;
  cairo_set_dash(cr, &dash, 1, 0);
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  // The page size in whole points, also the divisor below, hence the checks for more than 0. A
  // sheet no larger than one page gets no border; with pages 595 wide, a sheet of 1200 gets
  // borders at 595 and 1190.
  const int pw = static_cast<int>(m_paper_size.get_width(Gtk::Unit::POINTS));
  const int ph = static_cast<int>(m_paper_size.get_height(Gtk::Unit::POINTS));
  if (pw > 0 && width > pw)
    for (int i = 1; i <= width / pw; ++i) {
      if (pw * i < x1 || pw * i > x2) continue;
      cairo_move_to(cr, pw * i, 0);
      cairo_line_to(cr, pw * i, height);
    }
  if (ph > 0 && height > ph)
    for (int i = 1; i <= height / ph; ++i) {
      if (ph * i < y1 || ph * i > y2) continue;
      cairo_move_to(cr, 0, ph * i);
      cairo_line_to(cr, width, ph * i);
    }
  cairo_stroke(cr);

  draw_all(cr, m_pointer_x, m_pointer_y, view);

  // The selection band.
  if (!m_current && m_press_y != 0 && m_drag_dy != 0) {
    // The dash of the page borders is still set on the context, as draw_one() restores the state
    // it found, and would break up the band's outline.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    // The drag distances may be negative, when dragging up or to the left; cairo accepts such a
    // rectangle.
    cairo_rectangle(cr, m_press_x, m_press_y, m_drag_dx, m_drag_dy);
    // The path is kept for the fill, whose half transparent colour lets the nodes show through.
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 249 / 255.0, 251 / 255.0, 1, 0.5);
    cairo_fill(cr);
  }
}

// Paints the nodes in list order, later ones over earlier ones, and hands each the pointer
// position. Without a clip every node is drawn; with one, those out of reach are skipped, except
// editable nodes, which are held back and drawn last in any case.
void Canvas::draw_all(cairo_t* cr, double x, double y, const std::optional<Rect>& clip) {
  g_return_if_fail(cr != nullptr);
  NodeList held;
  // Each node starts without a path: a point left over by the one before (text leaves one) would
  // join its first arc.
  auto draw_one = [&](Node& node) {
    cairo_save(cr);
    cairo_new_path(cr);
    node.draw(cr, x, y);
    cairo_new_path(cr);
    cairo_restore(cr);
  };
  for (const auto& node : *m_nodes) {
    if (!node) continue;
    // The node being edited goes on top, its veil over everything else.
    if (node->has_mode(NodeMode::EDITABLE)) {
      held.push_back(node);
      continue;
    }
    // A wide outline reaches further out, so its width is added to the margin; a negative width
    // counts as 0.
    if (clip && !reaches(node_extent(*node), *clip, MARGIN + std::max(0, node->get_style().get_line_width()))) continue;
    draw_one(*node);
  }
  for (const auto& node : held) draw_one(*node);
}

// Finds the node with the highest z-index under a point, comparing indexes rather than trusting
// the list to be sorted. Among equals the earliest in the list is returned; null when nothing is
// hit.
NodePtr Canvas::get_node_at_pointer(double x, double y) const {
  NodePtr found;
  for (const auto& node : *m_nodes) {
    if (!node || !node->is_contain_pointer(x, y)) continue;
    if (!found || node->get_zindex() > found->get_zindex()) found = node;
  }
  return found;
}

NodePtr Canvas::get_node_by_name(const std::string& name) const {
  for (const auto& node : *m_nodes)
    if (node && node->get_name() == name) return node;
  return {};
}

// Returns a new list of pointers, so a caller can sort or change m_nodes while it goes through the
// result.
NodeList Canvas::get_node_focused() const {
  NodeList focused;
  for (const auto& node : *m_nodes)
    if (node && node->has_mode(NodeMode::FOCUSED)) focused.push_back(node);
  return focused;
}

int Canvas::get_selected_nodes() const { return static_cast<int>(get_node_focused().size()); }

void Canvas::set_cursor_named(const std::string& name) {
  helpers::StyleHelper::update_cursor_with_standard(*this, name);
}

// Creates no node yet: it only notes the kind and that a creation is pending, and shows that
// kind's cursor.
void Canvas::create_pending(NodeKind kind) {
  m_pending_kind = kind;
  m_create_pending = true;
  helpers::StyleHelper::update_cursor_with_model(*this, Node::factory_cursor(kind));
}

void Canvas::select_nodes_all() {
  for (const auto& node : *m_nodes)
    if (node) node->add_mode(NodeMode::FOCUSED);
  queue_draw();
}

void Canvas::select_nodes_inverse() {
  // The exclusive or flips FOCUSED alone and leaves a node's other modes as they were.
  for (const auto& node : *m_nodes)
    if (node) node->set_mode(node->get_mode() ^ NodeMode::FOCUSED);
  queue_draw();
}

// Adds to the selection every node of the kind found under the last press; nodes already focused
// stay so. Without a node there nothing changes.
void Canvas::select_nodes_with_same_type() {
  NodePtr reference = get_node_at_pointer(m_press_x, m_press_y);
  if (!reference) return;
  for (const auto& node : *m_nodes)
    if (node && node->get_kind() == reference->get_kind()) node->add_mode(NodeMode::FOCUSED);
  queue_draw();
}

// Aligns the focused nodes with the node under the last press: 1 by left edges, 2 by right edges,
// 3 by centres. With a reference at 100, 80 wide, a node 50 wide goes to 100, 130 or 115. Any
// other value moves nothing.
void Canvas::node_align_horizontal(int align) {
  NodePtr reference = get_node_at_pointer(m_press_x, m_press_y);
  if (!reference) return;
  const double left = reference->get_left(), width = reference->get_width();
  bool moved = false;
  for (const auto& node : get_node_focused()) {
    const double before = node->get_left();
    if (align == 1) node->set_left(left);
    else if (align == 2) node->set_left(left + width - node->get_width());
    else if (align == 3) node->set_left(left + width / 2 - node->get_width() / 2);
    // The position is read back and compared, so that nodes already in place cause no edited
    // signal.
    moved = moved || node->get_left() != before;
  }
  if (moved) follow_relations(get_node_focused());
  queue_draw();
  if (moved) m_signal_edited.emit();
}

// The vertical counterpart: 1 aligns tops, 2 bottoms, 3 middles. With a reference at 40, 60 high,
// a node 20 high goes to 40, 80 or 60.
void Canvas::node_align_vertical(int align) {
  NodePtr reference = get_node_at_pointer(m_press_x, m_press_y);
  if (!reference) return;
  const double top = reference->get_top(), height = reference->get_height();
  bool moved = false;
  for (const auto& node : get_node_focused()) {
    const double before = node->get_top();
    if (align == 1) node->set_top(top);
    else if (align == 2) node->set_top(top + height - node->get_height());
    else if (align == 3) node->set_top(top + height / 2 - node->get_height() / 2);
    moved = moved || node->get_top() != before;
  }
  if (moved) follow_relations(get_node_focused());
  queue_draw();
  if (moved) m_signal_edited.emit();
}

// Puts higher indexes later in the list, so they are painted on top. The stable sort keeps the
// order of nodes with equal indexes, and a null entry counts as 0.
void Canvas::sort_by_zindex() {
  std::stable_sort(m_nodes->begin(), m_nodes->end(), [](const NodePtr& a, const NodePtr& b) {
    return (a ? a->get_zindex() : 0) < (b ? b->get_zindex() : 0);
  });
}

// TOP, GROUND and BOTTOM set fixed indexes, while UP and DOWN step from the present one with no
// limit applied here. The list is sorted once, after all indexes are set. The edited signal
// follows whenever a node was focused, even if its index stayed the same.
void Canvas::update_node_zindex_focused(NodeZOrder order) {
  const auto focused = get_node_focused();
  for (const auto& node : focused) {
    switch (order) {
      case NodeZOrder::TOP: node->set_zindex(99); break;
      case NodeZOrder::UP: node->set_zindex(node->get_zindex() + 1); break;
      case NodeZOrder::GROUND: node->set_zindex(50); break;
      case NodeZOrder::DOWN: node->set_zindex(node->get_zindex() - 1); break;
      case NodeZOrder::BOTTOM: node->set_zindex(0); break;
    }
  }
  sort_by_zindex();
  queue_draw();
  if (!focused.empty()) m_signal_edited.emit();
}

void Canvas::update_border_cursor(Node& node, double x, double y) {
  switch (node.get_size_direction(x, y)) {
    case SizeDirection::TOP_LEFT: set_cursor_named("nw-resize"); break;
    case SizeDirection::TOP:
    case SizeDirection::BOTTOM: set_cursor_named("ns-resize"); break;
    case SizeDirection::TOP_RIGHT: set_cursor_named("ne-resize"); break;
    case SizeDirection::RIGHT:
    case SizeDirection::LEFT: set_cursor_named("ew-resize"); break;
    case SizeDirection::BOTTOM_RIGHT: set_cursor_named("se-resize"); break;
    case SizeDirection::BOTTOM_LEFT: set_cursor_named("sw-resize"); break;
    case SizeDirection::MOVE: set_cursor_named("grab"); break;
    // Any other direction sets the default cursor, which also takes back a resize cursor shown
    // before.
    default: set_cursor_named("default"); break;
  }
}

// Resets the mode of every node but `keep`; a null `keep` resets them all.
void Canvas::reset_others(const Node* keep) {
  for (const auto& node : *m_nodes)
    if (node && node.get() != keep) node->reset_mode();
}

// To be called after the geometry has changed. The relations are brought up to date first, so
// listeners to the edited signal find them already following the nodes.
void Canvas::notify_edited() {
  // The inspector changes the geometry of the selected node.
  follow_relations(get_node_focused());
  queue_draw();
  m_signal_edited.emit();
}

}  // namespace orvandel::interface::model
