// Canvas commands on particular node kinds and on the clipboard: copy, cut and paste, pasted text
// and pictures, fitting entities, adding line points, and the document's extent.
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include <glib.h>

#include "interface/model/canvas.hpp"
#include "interface/model/entity.hpp"
#include "interface/model/image.hpp"
#include "interface/model/line.hpp"
#include "interface/model/model_clipboard.hpp"
#include "interface/model/note.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/serialization.hpp"

namespace orvandel::interface::model {

namespace {
// "<prefix>-%03lli" with the millisecond part of the wall-clock time.
std::string stamped(const char* prefix) {
  // The clock counts microseconds, so 1234567 gives 1234 milliseconds and the name ends in "-234";
  // the number runs from 000 to 999.
  gchar* name = g_strdup_printf("%s-%03lli", prefix, static_cast<long long>((g_get_real_time() / 1000) % 1000));
  std::string text = name;
  g_free(name);
  return text;
}
}  // namespace

// Grows a rectangle over the nodes. The left and top start at the sheet's size and can only
// shrink, the right and bottom start at minus infinity and can only grow. On a 1000 x 800 sheet, a
// single box at (100, 50) of 200 x 80 gives exactly {100, 50, 200, 80}.
Canvas::Rect Canvas::document_rectangle() const {
  double x = m_content_width, y = m_content_height;
  double right = -std::numeric_limits<double>::infinity(), bottom = right;
  bool any = false;
  auto take = [&](double left, double top, double r, double b) {
    any = true;
    x = std::min(x, left);
    y = std::min(y, top);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  };
  for (const auto& node : *m_nodes) {
    if (!node) continue;
    if (const auto* line = dynamic_cast<const Line*>(node.get())) {
      // The line's anchor counts as a point of its own, before the points in its list.
      take(line->get_left(), line->get_top(), line->get_left(), line->get_top());
      for (const auto& point : line->get_points()) take(point.x, point.y, point.x, point.y);
    } else {
      take(node->get_left(), node->get_top(), node->get_left() + node->get_width(),
           node->get_top() + node->get_height());
    }
  }
  // Returned early because right and bottom are still infinite here; x and y hold the sheet's
  // size.
  if (!any) return {x, y, 0, 0};
  // During a resize a box can have a negative width: left 100 and width -40 put the right edge at
  // 60, and the result is 0 rather than -40.
  return {x, y, std::max(0.0, right - x), std::max(0.0, bottom - y)};
}

void Canvas::make_entity_size_fit() {
  bool fitted = false;
  for (const auto& node : get_node_focused())
    if (auto* entity = dynamic_cast<Entity*>(node.get())) {
      entity->size_to_fit();
      fitted = true;
    }
  // Done once after the loop, so that a relation between two fitted entities is laid against the
  // final size of both.
  if (fitted) follow_relations(get_node_focused());
  queue_draw();
  if (fitted) m_signal_edited.emit();
}

void Canvas::add_point() {
  bool added = false;
  for (const auto& node : get_node_focused())
    if (auto* line = dynamic_cast<Line*>(node.get())) {
      // The count of points tells whether insert_point added one; a line left as it was does not
      // announce an edit.
      const std::size_t before = line->get_points().size();
      line->insert_point(m_press_x, m_press_y);
      added = added || line->get_points().size() != before;
    }
  queue_draw();
  if (added) m_signal_edited.emit();
}

// Relations know their ends by name and schema, not by pointer, so the names are looked up in the
// whole node list each time. Only entities among the moved nodes matter; with none of them the
// list is not walked at all.
void Canvas::follow_relations(const NodeList& moved) {
  std::set<const Node*> boxes;
  for (const auto& node : moved)
    if (dynamic_cast<const Entity*>(node.get())) boxes.insert(node.get());
  if (boxes.empty()) return;
  // A multimap, because entities of different schemas may share a name.
  std::multimap<std::string, const Entity*> by_name;
  std::vector<model::Relation*> relations;
  for (const auto& node : *m_nodes) {
    if (auto* entity = dynamic_cast<const Entity*>(node.get())) by_name.emplace(entity->get_name(), entity);
    else if (auto* relation = dynamic_cast<model::Relation*>(node.get())) relations.push_back(relation);
  }
  // The box of that name in the relation's schema; else the one box of that name.
  auto find = [&](const std::string& name, const std::string& schema) -> const Entity* {
    auto [first, last] = by_name.equal_range(name);
    // Set only when exactly one entity bears the name. With "users" in schemas a and b, a relation
    // in b finds b's and a relation in c finds none; were there only a's "users", the relation in
    // c would get that one.
    const Entity* only = first != last && std::next(first) == last ? first->second : nullptr;
    for (auto it = first; it != last; ++it)
      if (it->second->get_schema() == schema) return it->second;
    return only;
  };
  for (auto* relation : relations) {
    const Entity* from = find(relation->get_entity_source(), relation->get_schema());
    const Entity* to = find(relation->get_entity_target(), relation->get_schema());
    // Both ends must be found, and at least one must have moved; other relations keep their
    // course.
    if (from && to && (boxes.count(from) || boxes.count(to))) relation->route(*from, *to);
  }
}

// Works in two passes: the top left corner of the group is known only when every copy is made, and
// the shift of each copy depends on it. Sources that are null or cannot be copied are left out.
void Canvas::paste_nodes(const NodeList& nodes, int) {
  NodeList pasted;
  double min_left = std::numeric_limits<double>::max(), min_top = std::numeric_limits<double>::max();
  for (const auto& source : nodes) {
    if (!source) continue;
    NodePtr copy = Serialization::copy_node(*source, this, m_image_folder);
    if (!copy) continue;
    m_nodes->push_back(copy);
    pasted.push_back(copy);
    min_left = std::min(min_left, copy->get_left());
    min_top = std::min(min_top, copy->get_top());
  }
  for (const auto& node : pasted) {
    // A pointer coordinate of 0 counts as no position, and the group keeps its place on that axis.
    // Otherwise every copy gets the same shift: lefts of 100 and 160 with the pointer at 300 both
    // move by 200, to 300 and 360.
    const double px = m_pointer_x == 0 ? min_left : m_pointer_x;
    const double py = m_pointer_y == 0 ? min_top : m_pointer_y;
    const double dx = px + (node->get_left() - min_left) - node->get_left();
    const double dy = py + (node->get_top() - min_top) - node->get_top();
    // A line moves with its points, so the pasted group keeps its shape.
    if (dynamic_cast<Line*>(node.get())) node->move(0, 0, dx, dy, true);
    else {
      node->set_left(node->get_left() + dx);
      node->set_top(node->get_top() + dy);
    }
    node->set_mode(NodeMode::FOCUSED);
  }
  queue_draw();
  if (!pasted.empty()) m_signal_edited.emit();
}

void Canvas::paste_text(const std::string& text, int) {
  const auto focused = get_node_focused();
  // Any other selection, several notes included, leads to a new note.
  Note* note = focused.size() == 1 ? dynamic_cast<Note*>(focused.front().get()) : nullptr;
  // Text from elsewhere is plain: it is shown as written, not read as markup.
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  // Copied before the buffer is freed below.
  const std::string markup = escaped;
  g_free(escaped);
  if (note) {
    note->set_text(markup);
  } else {
    auto created = Note::create();
    created->set_name(stamped("note"));
    created->initialize(this, m_pointer_x, m_pointer_y);
    created->set_text(markup);
    m_nodes->push_back(created);
  }
  queue_draw();
  m_signal_edited.emit();
}

void Canvas::paste_image(const Glib::RefPtr<Gdk::Pixbuf>& image, int) {
  g_return_if_fail(image);
  const auto focused = get_node_focused();
  Image* target = focused.size() == 1 ? dynamic_cast<Image*>(focused.front().get()) : nullptr;
  // The new pixbuf spans the whole picture and shares its pixels with the source instead of
  // copying them.
  auto picture = Gdk::Pixbuf::create_subpixbuf(image, 0, 0, image->get_width(), image->get_height());
  if (target) {
    // An existing image node keeps its width and height here; only a new node takes the picture's
    // size in pixels.
    target->set_pixbuf(picture);
  } else {
    auto created = Image::create();
    created->set_name(stamped("image"));
    created->initialize(this, m_pointer_x, m_pointer_y);
    created->set_pixbuf(picture);
    created->set_width(picture->get_width());
    created->set_height(picture->get_height());
    m_nodes->push_back(created);
  }
  queue_draw();
  m_signal_edited.emit();
}

void Canvas::do_node_copy() { ModelClipboard::copy_nodes(*this); }

void Canvas::do_node_cut() {
  // Copying comes first, since the nodes it takes are gone from the list after the erase.
  ModelClipboard::copy_nodes(*this);
  const auto before = m_nodes->size();
  std::erase_if(*m_nodes, [](const NodePtr& node) { return node && node->has_mode(NodeMode::FOCUSED); });
  queue_draw();
  // The size tells whether a node was removed, so a cut with nothing selected announces no edit.
  if (m_nodes->size() != before) m_signal_edited.emit();
}

void Canvas::do_node_paste(int flag) { ModelClipboard::paste(*this, flag); }

}  // namespace orvandel::interface::model
