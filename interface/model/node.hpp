#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "interface/model/content_tree.hpp"
#include "interface/model/model_enums.hpp"
#include "marnel/core/object.hpp"
#include "vossa/contracts/serialization/ijson_serializer.hpp"

typedef struct _cairo cairo_t;

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::interface::model {

class Canvas;
class Style;

// Everything that lies on a model diagram: identity, kind, interaction state, z-index, geometry,
// name, comment and the style that paints it. The base is a plain rectangle; the node kinds derive
// from it. Geometry is in canvas pixels; nothing keeps the extent positive while a resize is under
// way (the canvas turns it round when the button is released).
//
// Use: construct (Node::factory_model or a kind's own create), initialize with a canvas and a
// position, load when the node comes from a file or a copy, then add it to the diagram's list.
class Node : public ::orvandel::model::core::Object, public vossa::contracts::serialization::IJsonSerializer {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<Node> create() { return std::make_shared<Node>(); }
  // A new node of the class that draws `kind`, with that kind; a kind outside the list gives a
  // plain node that keeps it.
  static std::shared_ptr<Node> factory_model(NodeKind kind);
  // The cursor (and icon) name shown while a node of `kind` waits to be placed.
  static std::string factory_cursor(NodeKind kind);
  // The id the next node gets; every construction takes it and counts on.
  static std::int32_t s_node_id;

  Node();
  ~Node() override;
  // A node that starts with its kind's own style rather than one it would replace at once.
  explicit Node(std::shared_ptr<Style> style);

  // Not owned; set by initialize.
  Canvas* canvas = nullptr;

  // Attaches the node to `canvas` (may be null off screen) at (x, y) with the size 200 x 230.
  virtual void initialize(Canvas* canvas, double x, double y);
  // (x, y) is the pointer position, or (0, 0) when exporting.
  virtual void draw(cairo_t* cr, double x, double y);
  virtual void draw_content(cairo_t* cr, double x, double y);
  virtual bool is_contain_pointer(double x, double y) const;
  // Whether the node lies wholly inside the rectangle (x1 <= x2, y1 <= y2).
  virtual bool is_landed_bounds(double x1, double y1, double x2, double y2) const;
  // The resize handle under the point: bands 8 pixels wide on the edges, corners first.
  virtual SizeDirection get_size_direction(double x, double y) const;
  // `whole`: the whole node is dragged (otherwise a handle that moves rather than resizes).
  virtual void move(double x, double y, double dx, double dy, bool whole);
  virtual void resize(SizeDirection direction, double dx, double dy);
  virtual void load(ContentValue object);
  // What loading `object` reads that needs no node and no main thread (the database object of a
  // table or view), read on any thread; null when there is nothing of the kind.
  static std::shared_ptr<::orvandel::model::meta::MetaObject> read_ahead(ContentValue object);
  // load, with what read_ahead gave for the same object in place of reading it again.
  virtual void load_ahead(ContentValue object, const std::shared_ptr<::orvandel::model::meta::MetaObject>&) {
    load(object);
  }
  // Writes the node as one JSON object where the builder expects a value.
  virtual void save(JsonBuilder* builder);

  // Asks the canvas to draw again.
  void redraw();
  // Redraws and tells the canvas that the model was edited (edits made outside the canvas).
  void touch();

  // Whether the mode has all the bits of `bits`.
  bool has_mode(std::uint32_t bits) const { return (m_mode & bits) == bits; }
  void add_mode(std::uint32_t bits) { set_mode(m_mode | bits); }
  void remove_mode(std::uint32_t bits) { set_mode(m_mode & ~bits); }
  // Back to rest: mode exactly NONE.
  void reset_mode() { set_mode(NodeMode::NONE); }

  std::int32_t get_id() const { return m_id; }
  void set_id(std::int32_t id) { update(m_id, id, "id"); }
  // Never null.
  Style& get_style() const { return *m_style; }
  const std::shared_ptr<Style>& get_style_ptr() const { return m_style; }
  void set_style(std::shared_ptr<Style> style);
  NodeKind get_kind() const { return m_kind; }
  void set_kind(NodeKind kind) { update(m_kind, kind, "kind"); }
  std::uint32_t get_mode() const { return m_mode; }
  void set_mode(std::uint32_t mode) { update(m_mode, mode, "mode"); }
  const std::string& get_name() const { return m_name; }
  void set_name(const std::string& name) { update(m_name, name, "name"); }
  const std::string& get_comment() const { return m_comment; }
  void set_comment(const std::string& comment) { update(m_comment, comment, "comment"); }
  std::int32_t get_zindex() const { return m_zindex; }
  void set_zindex(std::int32_t zindex) { update(m_zindex, zindex, "zindex"); }
  double get_left() const { return m_left; }
  void set_left(double left) { update(m_left, left, "left"); }
  double get_top() const { return m_top; }
  void set_top(double top) { update(m_top, top, "top"); }
  double get_width() const { return m_width; }
  void set_width(double width) { update(m_width, width, "width"); }
  double get_height() const { return m_height; }
  void set_height(double height) { update(m_height, height, "height"); }
  bool get_folded() const { return m_folded; }
  void set_folded(bool folded) { update(m_folded, folded, "folded"); }
  bool get_loaded() const { return m_loaded; }
  void set_loaded(bool loaded) { update(m_loaded, loaded, "loaded"); }

protected:
  // The property members of the node's class (serialisation contract), in property order.
  void save_properties(JsonBuilder* builder);
  void load_properties(ContentValue object);
  // The member "style" with the style's own object.
  void save_style(JsonBuilder* builder);
  void load_style(ContentValue object);

private:
  std::int32_t m_id;
  std::shared_ptr<Style> m_style;
  NodeKind m_kind = NodeKind::UNKNOWN;
  std::uint32_t m_mode = NodeMode::NONE;
  std::string m_name;
  std::string m_comment;
  std::int32_t m_zindex = 50;
  double m_left = 0;
  double m_top = 0;
  double m_width = 0;
  double m_height = 0;
  bool m_folded = false;
  bool m_loaded = false;
  sigc::connection m_style_notify;
};

using NodePtr = std::shared_ptr<Node>;

}  // namespace orvandel::interface::model
