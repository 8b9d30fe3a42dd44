// The canvas under the pointer and the keyboard: select, drag, resize, band-select, place, move.
#include <algorithm>
#include <cmath>
#include <functional>

#include <gdk/gdkkeysyms.h>
#include <glibmm/i18n.h>

#include "interface/helpers/key_actions.hpp"
#include "interface/helpers/style_helper.hpp"
#include "interface/model/canvas.hpp"
#include "interface/model/line.hpp"
#include "interface/model/model_clipboard.hpp"

namespace orvandel::interface::model {

namespace {
bool has(Gdk::ModifierType state, Gdk::ModifierType bit) { return (state & bit) == bit; }
}  // namespace

// Records the point and the node under it, which release, motion and the commands on the last
// press work from. What the press does to the selection depends on the button and the click count.
void Canvas::press(int n_press, double x, double y, unsigned button, Gdk::ModifierType) {
  m_press_x = x;
  m_press_y = y;
  m_current = get_node_at_pointer(x, y);
  m_dragged_node = false;
  if (m_create_pending) {
    // Another button leaves the creation armed for a later primary press.
    if (button != 1) return;
    // Cleared before the signal, so that a handler sees the creation as taken and may arm a new
    // one without losing it here.
    m_create_pending = false;
    m_signal_create.emit(m_pending_kind, m_click.get(), n_press, x, y);
    queue_draw();
    return;
  }
  if (n_press == 1 && button == 1) {
    // The node is only marked as hovered; the selection waits for the release or the first drag
    // step. Were it changed here, pressing one of several selected nodes would drop the others
    // before the group could be dragged.
    if (m_current) m_current->add_mode(NodeMode::HOVERED);
    else reset_others(nullptr);
    queue_draw();
  } else if (n_press == 1 && button == 3) {
    // A secondary press on a selected node keeps the whole selection, so that menu commands reach
    // all of it.
    if (m_current && m_current->has_mode(NodeMode::FOCUSED)) return;
    if (m_current) m_current->add_mode(NodeMode::HOVERED | NodeMode::FOCUSED);
    reset_others(m_current.get());
    queue_draw();
  } else if (n_press == 2) {
    // The node itself is reset too, then selected afresh, whatever mode the first click left it
    // in.
    reset_others(nullptr);
    if (m_current) m_current->add_mode(NodeMode::HOVERED | NodeMode::FOCUSED);
    queue_draw();
  }
}

// Ends either a click, which settles the selection, or a drag, which tidies the boxes and
// announces the edit. A band selection also counts as a drag, but has no current node and so is no
// edit.
void Canvas::release(int, double, double, Gdk::ModifierType state) {
  // A drag whose last step happened to be still is a drag all the same.
  const bool dragged = m_dragged_node || m_drag_dx != 0 || m_drag_dy != 0;
  if (!dragged) {
    if (m_create_pending) {
      queue_draw();
      return;
    }
    if (!m_current) {
      reset_others(nullptr);
      set_cursor_named("default");
      queue_draw();
      return;
    }
    // Read before set_mode replaces the mode. With two or more nodes selected, a click takes the
    // second branch instead of starting to edit.
    const bool focused = m_current->has_mode(NodeMode::FOCUSED);
    // A second click on the only selected node starts editing it.
    if (focused && get_selected_nodes() <= 1) m_current->set_mode(14);
    else m_current->set_mode(6);
    // Control keeps the other nodes selected, which is how a selection is built up click by click.
    if (!has(state, Gdk::ModifierType::CONTROL_MASK)) reset_others(m_current.get());
    set_cursor_named("default");
    queue_draw();
    return;
  }
  // Worked out first, because the lines below clear both values.
  const bool edited = m_dragged_node && m_current;
  m_press_x = m_press_y = 0;
  m_drag_dx = m_drag_dy = 0;
  m_dragged_node = false;
  m_current.reset();
  for (const auto& node : *m_nodes) {
    // A line's extent does not describe its shape: it keeps what it has.
    if (!node || dynamic_cast<Line*>(node.get())) continue;
    // Dragging a handle past the opposite edge leaves a negative size. The box is turned round in
    // place: left 100 with width -30 becomes left 70 with width 30.
    if (node->get_width() < 0) {
      const double width = std::fabs(node->get_width());
      node->set_width(width);
      node->set_left(node->get_left() - width);
    }
    if (node->get_height() < 0) {
      const double height = std::fabs(node->get_height());
      node->set_height(height);
      node->set_top(node->get_top() - height);
    }
  }
  // Laid again after the boxes are turned round, so that the relations meet their final
  // rectangles.
  if (edited) follow_relations(get_node_focused());
  queue_draw();
  if (edited) m_signal_edited.emit();
}

// Has three courses: with a creation pending it only notes the position, with the primary button
// held it drags, resizes or band-selects, and otherwise it keeps the hover marks and the cursor up
// to date.
void Canvas::motion(double x, double y, Gdk::ModifierType state) {
  m_pointer_x = x;
  m_pointer_y = y;
  if (m_create_pending) return;
  if (has(state, Gdk::ModifierType::BUTTON1_MASK)) {
    // While a node is dragged the press point follows the pointer, so this is the offset since the
    // last step: a press at 100 with motions to 104 and 110 gives 4, then 6.
    m_drag_dx = x - m_press_x;
    m_drag_dy = y - m_press_y;
    if (m_current) {
      // Dragging an unselected node selects it alone; dragging a selected one takes the whole
      // selection along.
      if (!m_current->has_mode(NodeMode::FOCUSED)) {
        m_current->add_mode(NodeMode::FOCUSED);
        reset_others(m_current.get());
      }
      // Asked at the previous point, because the new one may already be off the handle.
      const SizeDirection handle = m_current->get_size_direction(m_press_x, m_press_y);
      const auto focused = get_node_focused();
      if (handle != SizeDirection::UNKNOWN) {
        for (const auto& node : focused) {
          if (dynamic_cast<Line*>(node.get())) node->move(x, y, m_drag_dx, m_drag_dy, false);
          else node->resize(handle, m_drag_dx, m_drag_dy);
        }
      } else {
        set_cursor_named("move");
        for (const auto& node : focused) node->move(x, y, m_drag_dx, m_drag_dy, true);
      }
      follow_relations(focused);
      m_press_x = x;
      m_press_y = y;
      m_dragged_node = true;
    } else {
      // The press point stays put during a band selection. Taking the smaller and larger
      // coordinates lets the band open in any direction: from (200, 150) to (120, 90) it spans
      // (120, 90) to (200, 150).
      const double bx1 = std::min(m_press_x, x), by1 = std::min(m_press_y, y);
      const double bx2 = std::max(m_press_x, x), by2 = std::max(m_press_y, y);
      for (const auto& node : *m_nodes) {
        if (!node) continue;
        // Tested anew at each step, so a node the band has drawn back from loses its selection
        // again.
        if (node->is_landed_bounds(bx1, by1, bx2, by2)) node->add_mode(NodeMode::FOCUSED);
        else if (node->has_mode(NodeMode::FOCUSED)) node->reset_mode();
      }
    }
    queue_draw();
    return;
  }
  bool touched = false;
  for (const auto& node : *m_nodes) {
    if (!node) continue;
    if (node->is_contain_pointer(x, y)) {
      // Checked before the mode is added, or the change could not be told and the redraw would be
      // missed.
      if (!node->has_mode(NodeMode::HOVERED)) touched = true;
      node->add_mode(NodeMode::HOVERED);
      if (node->has_mode(NodeMode::FOCUSED)) {
        update_border_cursor(*node, x, y);
        // A selected entity marks the row under the pointer.
        touched = true;
      }
    } else if (node->has_mode(NodeMode::HOVERED)) {
      node->remove_mode(NodeMode::HOVERED);
      set_cursor_named("default");
      touched = true;
    }
  }
  if (touched) queue_draw();
}

void Canvas::enter(double, double) {
  // The canvas answers its keys only while it has the focus.
  grab_focus();
  // Puts back the cursor that leave() took off; the creation stays armed while the pointer is
  // outside.
  if (m_create_pending) helpers::StyleHelper::update_cursor_with_model(*this, Node::factory_cursor(m_pending_kind));
}

void Canvas::leave() {
  if (m_create_pending) set_cursor_named("default");
}

const helpers::KeyGroup& Canvas::keys() {
  // Built on the first call and kept, so the reference stays valid and the titles keep the
  // language of that moment.
  static const helpers::KeyGroup group{"modelcanvas",
                                       _("Model canvas keys"),
                                       _("Keys of the model canvas"),
                                       {{"select_all", {"<Control>a"}},
                                        {"copy", {"<Control>c"}},
                                        {"cut", {"<Control>x"}},
                                        {"paste", {"<Control>v"}},
                                        {"cancel", {"Escape"}},
                                        {"delete", {"Delete"}},
                                        {"left", {"Left"}},
                                        {"up", {"Up"}},
                                        {"right", {"Right"}},
                                        {"down", {"Down"}}}};
  return group;
}

// Ties each name in keys() to its command. A handler returns true when it has used the key and
// false to let it go on.
void Canvas::attach_keys() {
  using helpers::KeyActions;
  // Shift held turns every key of the canvas off, and Control the keys that go without it; other
  // keys go on to the window (its shortcuts among them).
  auto with_control = [](std::function<void()> act) -> KeyActions::Handler {
    return [act = std::move(act)] {
      if (has(KeyActions::current_state(), Gdk::ModifierType::SHIFT_MASK)) return false;
      act();
      return true;
    };
  };
  auto bare = [](std::function<bool()> act) -> KeyActions::Handler {
    return [act = std::move(act)] {
      const auto state = KeyActions::current_state();
      if (has(state, Gdk::ModifierType::SHIFT_MASK) || has(state, Gdk::ModifierType::CONTROL_MASK)) return false;
      return act();
    };
  };
  auto arrow = [this](double dx, double dy) {
    return [this, dx, dy] {
      move_focused_by(dx, dy);
      return true;
    };
  };
  KeyActions::attach(
      *this, keys(),
      {{"select_all", with_control([this] { select_nodes_all(); })},
       {"copy", with_control([this] { do_node_copy(); })},
       {"cut", with_control([this] { do_node_cut(); })},
       // An upper-case V (Caps Lock) pastes with the flag set.
       {"paste", with_control([this] { do_node_paste(KeyActions::current_keyval() == GDK_KEY_V ? 1 : 0); })},
       {"cancel", bare([this] {
          // With nothing to cancel, Escape goes on to the window.
          if (!m_create_pending) return false;
          m_create_pending = false;
          set_cursor_named("default");
          return true;
        })},
       {"delete", bare([this] {
          // The nodes are not removed here; the receiver of the signal does that for the
          // selection.
          m_signal_delete.emit(NodeKind::UNKNOWN);
          return true;
        })},
       {"left", bare(arrow(-9, 0))},
       {"up", bare(arrow(0, -9))},
       {"right", bare(arrow(9, 0))},
       {"down", bare(arrow(0, 9))}});
}

void Canvas::move_focused_by(double dx, double dy) {
  // Arrows set the anchor directly: a line keeps its points.
  const auto focused = get_node_focused();
  for (const auto& node : focused) {
    if (dx != 0) node->set_left(node->get_left() + dx);
    if (dy != 0) node->set_top(node->get_top() + dy);
  }
  // After all nodes have moved, so that a relation between two of them is laid once, against both
  // new places.
  follow_relations(focused);
  queue_draw();
  if (!focused.empty()) m_signal_edited.emit();
}

}  // namespace orvandel::interface::model
