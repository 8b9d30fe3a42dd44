// Hit tests, resize handles, resizing and movement of every node kind, off screen.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/model/entity.hpp"
#include "interface/model/line.hpp"
#include "interface/model/node.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/shape.hpp"
#include "interface/model/style.hpp"
#include "interface/model/table.hpp"
#include "interface/model/text.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"

namespace node_geometry_test {
namespace {

using namespace orvandel::interface::model;

// Initialised without an owner, so the tests see only the geometry a kind starts with.
NodePtr made(NodeKind kind, double x, double y) {
  auto node = Node::factory_model(kind);
  node->initialize(nullptr, x, y);
  return node;
}

TEST(NodeGeometry, FactoryMakesTheClassOfEachKindAndKeepsTheKind) {
  // Runs past 20, the last kind with a reference picture, to show that the factory still returns a
  // node for such values and keeps the number it was given.
  for (int value = 0; value <= 25; ++value) {
    auto node = Node::factory_model(static_cast<NodeKind>(value));
    EXPECT_EQ(static_cast<int>(node->get_kind()), value);
    // Lines are 3 and 8 to 10, shapes 11 to 20. Renumbering the enum breaks these ranges.
    const bool line = value == 3 || (value >= 8 && value <= 10);
    EXPECT_EQ(dynamic_cast<Line*>(node.get()) != nullptr, line) << value;
    EXPECT_EQ(dynamic_cast<Shape*>(node.get()) != nullptr, value >= 11 && value <= 20) << value;
  }
  EXPECT_EQ(Node::factory_cursor(NodeKind::UNKNOWN), "orvandel-model-diagram");
  EXPECT_EQ(Node::factory_cursor(NodeKind::SERVER), "orvandel-model-server");
  // A value without a cursor of its own falls back to the one for UNKNOWN.
  EXPECT_EQ(Node::factory_cursor(static_cast<NodeKind>(21)), "orvandel-model-diagram");
  EXPECT_EQ(node_kind_to_string(NodeKind::USER), "user");
}

TEST(NodeGeometry, IdsCountOnAndAStoredIdLeavesTheCounterAlone) {
  auto first = Node::create();
  auto second = Node::create();
  // Ids are compared with the first one, never with fixed numbers, because nodes made by earlier
  // tests in the same process have moved the counter on.
  EXPECT_EQ(second->get_id(), first->get_id() + 1);
  second->set_id(7);
  // With a first id of 10, the second is 11 and the next 12, although the second has meanwhile
  // been renamed to 7.
  EXPECT_EQ(Node::create()->get_id(), first->get_id() + 2);
}

TEST(NodeGeometry, RectangleHandlesAndHits) {
  auto node = made(NodeKind::UNKNOWN, 100, 50);  // 200 x 230: right 300, bottom 280
  struct Case {
    double x, y;
    SizeDirection expected;
  };
  // A handle reaches 4 pixels to either side of its edge: x 96 and 104 still belong to the left
  // edge at 100, while 95 is out. The middle handles sit at x 200 and y 50 + 230 / 2 = 165.
  // UNKNOWN means no handle.
  const std::vector<Case> cases = {
      {96, 46, SizeDirection::TOP_LEFT},      {200, 54, SizeDirection::TOP},
      {304, 165, SizeDirection::RIGHT},       {104, 165, SizeDirection::LEFT},
      {200, 165, SizeDirection::UNKNOWN},     {95, 165, SizeDirection::UNKNOWN},
      {300, 50, SizeDirection::TOP_RIGHT},    {300, 280, SizeDirection::BOTTOM_RIGHT},
      {100, 280, SizeDirection::BOTTOM_LEFT}, {200, 284, SizeDirection::BOTTOM},
  };
  for (const auto& c : cases) EXPECT_EQ(node->get_size_direction(c.x, c.y), c.expected) << c.x << "," << c.y;
  // The far edges belong to the node; half a pixel further is outside.
  EXPECT_TRUE(node->is_contain_pointer(300, 280));
  EXPECT_FALSE(node->is_contain_pointer(300.5, 280));
  // The bounds are left, top, right and bottom, and must hold the whole node. Touching edges
  // count, but a left bound of 101 cuts off one pixel.
  EXPECT_TRUE(node->is_landed_bounds(100, 50, 300, 280));
  EXPECT_FALSE(node->is_landed_bounds(101, 50, 300, 280));

  // A node narrower than the bands: the right edge wins below the top-left corner.
  node->set_width(6);
  // The node now spans 100 to 106, so x 103 is 3 pixels from both sides and lies in both bands.
  EXPECT_EQ(node->get_size_direction(103, 280), SizeDirection::BOTTOM_RIGHT);
}

TEST(NodeGeometry, ResizeByHandle) {
  struct Case {
    SizeDirection direction;
    double dx, dy;
    double left, top, width, height;
  };
  // Every handle uses both deltas. The top-left group shifts the origin and shrinks the size by
  // the same amount, so the far corner stays put: 110 + 190 = 300 and 55 + 225 = 280. TOP_RIGHT
  // and BOTTOM_LEFT each shift one side of the origin only. MOVE and UNKNOWN change nothing.
  const std::vector<Case> cases = {
      {SizeDirection::TOP_LEFT, 10, 5, 110, 55, 190, 225}, {SizeDirection::TOP, 10, 5, 110, 55, 190, 225},
      {SizeDirection::LEFT, 10, 5, 110, 55, 190, 225},     {SizeDirection::TOP_RIGHT, 10, 5, 100, 55, 210, 225},
      {SizeDirection::RIGHT, 10, 5, 100, 50, 210, 235},    {SizeDirection::RIGHT, 10, 0, 100, 50, 210, 230},
      {SizeDirection::BOTTOM, 10, 5, 100, 50, 210, 235},   {SizeDirection::BOTTOM_LEFT, 10, 5, 110, 50, 190, 235},
      {SizeDirection::MOVE, 10, 5, 100, 50, 200, 230},     {SizeDirection::UNKNOWN, 10, 5, 100, 50, 200, 230},
  };
  for (const auto& c : cases) {
    // A fresh node for each case, since resize() changes the node it is called on and the deltas
    // would add up.
    auto node = made(NodeKind::UNKNOWN, 100, 50);
    node->resize(c.direction, c.dx, c.dy);
    EXPECT_EQ(node->get_left(), c.left) << static_cast<int>(c.direction);
    EXPECT_EQ(node->get_top(), c.top) << static_cast<int>(c.direction);
    EXPECT_EQ(node->get_width(), c.width) << static_cast<int>(c.direction);
    EXPECT_EQ(node->get_height(), c.height) << static_cast<int>(c.direction);
  }
}

TEST(NodeGeometry, KindsStartWithTheirOwnSize) {
  struct Case {
    NodeKind kind;
    double width, height;
  };
  const std::vector<Case> cases = {
      {NodeKind::TABLE, 200, 230},   {NodeKind::NOTE, 200, 230},     {NodeKind::IMAGE, 150, 150},
      {NodeKind::TEXT, 120, 60},     {NodeKind::LAYER, 200, 230},    {NodeKind::RECTANGLE, 100, 100},
      {NodeKind::ELLIPSE, 100, 100}, {NodeKind::DATABASE, 100, 100}, {NodeKind::BUBBLE, 100, 100},
      {NodeKind::CLOUD, 100, 60},    {NodeKind::DESKTOP, 100, 90},   {NodeKind::USER, 60, 100},
      {NodeKind::SERVER, 60, 100},   {NodeKind::MOBILE, 60, 100},    {NodeKind::TRIGGER, 60, 100},
  };
  for (const auto& c : cases) {
    // Placed away from the origin, so a size that took in the position would show.
    auto node = made(c.kind, 10, 20);
    EXPECT_EQ(node->get_width(), c.width) << node_kind_to_string(c.kind);
    EXPECT_EQ(node->get_height(), c.height) << node_kind_to_string(c.kind);
  }
  EXPECT_EQ(made(NodeKind::LAYER, 0, 0)->get_zindex(), 10);
}

TEST(LineGeometry, StartsWithThePointsOfItsKind) {
  auto horizontal = std::dynamic_pointer_cast<Line>(made(NodeKind::HORIZONTAL, 100, 50));
  // The points leave out the start, which is the node's own left and top. A horizontal line
  // therefore has one point, its far end at 100 + 200.
  ASSERT_EQ(horizontal->get_points().size(), 1u);
  EXPECT_EQ(horizontal->get_points()[0].x, 300);
  EXPECT_EQ(horizontal->get_points()[0].y, 50);
  auto vertical = std::dynamic_pointer_cast<Line>(made(NodeKind::VERTICAL, 100, 50));
  EXPECT_EQ(vertical->points_to_string(), "100,250");
  auto curve = std::dynamic_pointer_cast<Line>(made(NodeKind::CURVE, 100, 100));
  // Offsets of 60, 120 and 200 from the start in both directions: two points between and the end.
  EXPECT_EQ(curve->points_to_string(), "160,160 220,220 300,300");
  EXPECT_TRUE(std::dynamic_pointer_cast<Line>(made(NodeKind::RELATION, 0, 0))->get_points().empty());
}

TEST(LineGeometry, HitTestsOfSegments) {
  auto line = std::dynamic_pointer_cast<Line>(made(NodeKind::HORIZONTAL, 100, 50));
  // The same 4 pixels as for the handles: 54 is 4 from the line at y 50 and hits, 55 misses. The
  // reach also extends past the end, to 304.
  EXPECT_TRUE(line->is_contain_pointer(200, 54));
  EXPECT_FALSE(line->is_contain_pointer(200, 55));
  EXPECT_TRUE(line->is_contain_pointer(304, 50));
  EXPECT_FALSE(line->is_contain_pointer(305, 50));

  // A diagonal, then a second segment tested about its own start.
  auto diagonal = Line::create();
  diagonal->set_kind(NodeKind::HORIZONTAL);
  diagonal->initialize(nullptr, 0, 0);
  // Replaces the point initialize() made. The line now climbs from 0,0 to 100,100 and returns to
  // 200,0.
  diagonal->points_from_string("100,100 200,0");
  struct Case {
    double x, y;
    bool hit;
  };
  // The distance is measured square to the segment: 52,48 is 4 / 1.41 = 2.8 away and hits, 56,44
  // is 8.5 away and misses. On the second segment 150,50 lies exactly on the line, and 150,60 is
  // 7.1 off.
  for (const auto& c : std::vector<Case>{
           {52, 48, true}, {48, 52, true}, {56, 44, false}, {150, 50, true}, {150, 60, false}, {-5, 0, false}}) {
    EXPECT_EQ(diagonal->is_contain_pointer(c.x, c.y), c.hit) << c.x << "," << c.y;
  }

  // A curve is hit only near its start, its points and the ends of its segments.
  auto curve = std::dynamic_pointer_cast<Line>(made(NodeKind::CURVE, 100, 100));
  EXPECT_TRUE(curve->is_contain_pointer(103, 102));
  EXPECT_TRUE(curve->is_contain_pointer(160, 160));
  // The start and all points share one diagonal, and 130,130 is on it, yet the course between the
  // points does not count.
  EXPECT_FALSE(curve->is_contain_pointer(130, 130));
}

TEST(LineGeometry, HandlesBoundsAndMoves) {
  auto line = std::dynamic_pointer_cast<Line>(made(NodeKind::HORIZONTAL, 100, 50));
  // Both ends of a line answer MOVE, not a side or corner, because an end is dragged freely. The
  // middle has no handle.
  EXPECT_EQ(line->get_size_direction(103, 52), SizeDirection::MOVE);
  EXPECT_EQ(line->get_size_direction(298, 47), SizeDirection::MOVE);
  EXPECT_EQ(line->get_size_direction(200, 50), SizeDirection::UNKNOWN);
  // A horizontal line has no height, so bounds of no height can hold it.
  EXPECT_TRUE(line->is_landed_bounds(100, 50, 300, 50));
  EXPECT_FALSE(line->is_landed_bounds(100, 50, 299, 50));

  // A dragged start follows the pointer; a point that shares only x with the pointer stays.
  line->move(120, 60, 17, 8, false);  // previous pointer (103, 52), near the start
  // The start jumps to the pointer itself. Adding the deltas of 17 and 8 to 100,50 would have
  // given 117,58.
  EXPECT_EQ(line->get_left(), 120);
  EXPECT_EQ(line->get_top(), 60);
  line->move(310, 90, 10, 20, false);  // previous pointer (300, 70): x matches, y does not
  EXPECT_EQ(line->points_to_string(), "300,50");
  // With the last argument true the whole line shifts: start and points each get 5 and -5, and the
  // pointer position of 0,0 plays no part.
  line->move(0, 0, 5, -5, true);
  EXPECT_EQ(line->get_left(), 125);
  EXPECT_EQ(line->points_to_string(), "305,45");
  line->resize(SizeDirection::BOTTOM_RIGHT, 50, 50);
  // resize() leaves a line alone, so its starting width of 200 stays; its shape changes through
  // its points.
  EXPECT_EQ(line->get_width(), 200);
}

TEST(LineGeometry, InsertPoint) {
  auto line = Line::create();
  line->set_kind(NodeKind::HORIZONTAL);
  line->initialize(nullptr, 0, 0);
  line->points_from_string("100,0");
  line->insert_point(50, 2);
  // The new point lands on the line at y 0, not at the pointer's y of 2, and goes before the end,
  // because the order of the points is the course of the line.
  EXPECT_EQ(line->points_to_string(), "50,0 100,0");
  // A pointer far from every segment adds nothing.
  line->insert_point(500, 500);
  EXPECT_EQ(line->points_to_string(), "50,0 100,0");

  auto curve = std::dynamic_pointer_cast<Line>(made(NodeKind::CURVE, 100, 100));
  // The pointer is near the start, so the new point becomes the first one and the others keep
  // their places behind it.
  curve->insert_point(101, 101);
  EXPECT_EQ(curve->points_to_string(), "130,160 160,160 220,220 300,300");
}

TEST(LineGeometry, PointsText) {
  auto line = Line::create();
  line->points_from_string("10,20 30,40");
  EXPECT_EQ(line->points_to_string(), "10,20 30,40");
  line->points_from_string("10.7,20");
  EXPECT_EQ(line->points_to_string(), "10,0");
  // Text without any point leaves the earlier points in place and does not clear them.
  line->points_from_string("   ");
  EXPECT_EQ(line->points_to_string(), "10,0");
  // Writing rounds to whole numbers, so fractions do not survive being stored and read back.
  EXPECT_EQ((LinePoint{12.4, 40.6}).to_string(), "12,41");
}

TEST(EntityGeometry, VisibleRowsAndSizeToFit) {
  auto table = std::dynamic_pointer_cast<Table>(made(NodeKind::TABLE, 0, 0));
  Style& style = table->get_style();
  // The text height depends on the fonts installed, so every expected size is worked out from it.
  // With a height of 15, the header takes 25 and a row 20.
  const int th = style.get_text_height("Hello world!");
  ASSERT_GT(th, 0);
  const int hh = th + 10, row = th + 5;
  table->size_to_fit();
  // A table without columns keeps room below its header: 25 + 15 + 10 = 50 in that example.
  EXPECT_EQ(table->get_height(), hh + th + 10);

  for (const char* name : {"id", "name", "price"}) {
    auto column = orvandel::model::meta::MetaColumn::create_with_type(name, 24, "varchar");
    table->get_meta()->get_columns().push_back(column);
  }
  struct Case {
    double height;
    int rows;
  };
  // All three fit exactly; one short of that gives way to the summary line.
  for (const auto& c : std::vector<Case>{
           {hh + 3.0 * row, 3}, {hh + 3.0 * row - 1, 1}, {hh + 2.0 * row, 1}, {hh + 1.0 * row - 1, 0}, {0, 0}})
    EXPECT_EQ(table->visible_rows(c.height), c.rows) << c.height;
  table->size_to_fit();
  // The fitted height is 25 + 60 + 5 = 90. The 5 spare pixels must not change the count, so all
  // three rows still show.
  EXPECT_EQ(table->get_height(), hh + 3 * row + 5);
  EXPECT_EQ(table->visible_rows(table->get_height()), 3);
}

}  // namespace
}  // namespace node_geometry_test
