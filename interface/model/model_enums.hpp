#pragma once

#include <cstdint>
#include <string>

namespace orvandel::interface::model {

// The numbers of these enumerations are stored in model files: they never change.

enum class Notation { CROWFOOT = 0, IDEF1X = 1, UML = 2 };

enum class NodeKind {
  UNKNOWN = 0,
  TABLE = 1,
  VIEW = 2,
  RELATION = 3,
  NOTE = 4,
  IMAGE = 5,
  LAYER = 6,
  TEXT = 7,
  HORIZONTAL = 8,
  VERTICAL = 9,
  CURVE = 10,
  RECTANGLE = 11,
  ELLIPSE = 12,
  USER = 13,
  DATABASE = 14,
  SERVER = 15,
  CLOUD = 16,
  DESKTOP = 17,
  MOBILE = 18,
  TRIGGER = 19,
  BUBBLE = 20,
};

enum class NodeZOrder { TOP = 0, UP = 1, GROUND = 2, DOWN = 3, BOTTOM = 4 };

enum class ArrowKind {
  OPEN = 0,
  SOLID = 1,
  SOLID_FILLED = 2,
  DIAMOND = 3,
  DIAMOND_FILLED = 4,
  OVAL = 5,
  OVAL_FILLED = 6,
  ZERO_ONE = 7,
  ONE_ONE = 8,
  ZERO_MANY = 9,
  ONE_MANY = 10,
};

enum class SizeDirection {
  UNKNOWN = 0,
  TOP_LEFT = 1,
  TOP = 2,
  TOP_RIGHT = 3,
  RIGHT = 4,
  BOTTOM_RIGHT = 5,
  BOTTOM = 6,
  BOTTOM_LEFT = 7,
  LEFT = 8,
  MOVE = 9,
};

// The interaction state of a node, as bits. NONE is a bit of its own: a node at rest has mode 1.
namespace NodeMode {
constexpr std::uint32_t NONE = 1;
constexpr std::uint32_t HOVERED = 2;
constexpr std::uint32_t FOCUSED = 4;
constexpr std::uint32_t EDITABLE = 8;
constexpr std::uint32_t DROPPABLE = 16;
}  // namespace NodeMode

struct LinePoint {
  double x = 0;
  double y = 0;

  void init(double px, double py) {
    x = px;
    y = py;
  }
  // "x,y" rounded to whole numbers: (12.4, 40.6) gives "12,41".
  std::string to_string() const;
};

struct NodeBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // Whether the two rectangles share any point (touching edges included).
  bool overlaps(const NodeBounds& other) const;
};

struct NodeInfo {
  double x = 0;
  double y = 0;
  unsigned char c[16] = {};

  void init(double px, double py, const unsigned char (&bytes)[16]);
};

// A column as an entity box lists it.
struct EntityColumn {
  std::string column_name;
  std::string data_type;
  std::string third;
  std::string fourth;
  std::int32_t flag = 0;

  void init(const std::string& name, const std::string& type);
};

// The kind's nick ("table", "relation", ...); "unknown" outside the list.
std::string node_kind_to_string(NodeKind kind);
// Translated display names; "" for a value outside the enumeration.
std::string get_enum_notation_name(int value);
std::string get_enum_arrow_name(int value);

}  // namespace orvandel::interface::model
