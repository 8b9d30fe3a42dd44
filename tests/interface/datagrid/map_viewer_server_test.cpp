/*
 * Takes the text that MapViewer::format_points makes from an old geometry and a list of moved
 * points, stores it on the server with ST_GeomFromText and compares what ST_AsText gives back. The
 * same text also goes through MapViewer::parse_points, which has to return the very points it was
 * made from.
 */
#include "interface/datagrid/viewers/map_viewer.hpp"

#include <gtest/gtest.h>

#include "tests/support/server_fixture.hpp"

namespace orvandel::interface::datagrid::map_viewer_server_test {
namespace {

class MapViewerServer : public tests::ServerTest {};

// What the map writes back is read by the server as the same geometry, every point kept.
TEST_F(MapViewerServer, MovedMarkersReadBackAsTheSameGeometry) {
  sql("CREATE TABLE shapes (id INT PRIMARY KEY, g GEOMETRY)");
  const std::pair<const char*, std::vector<MapViewer::Point>> cases[] = {
      {"LINESTRING(30 120,31 121,32 119.5)", {{30, 120}, {40, 100}, {32, 119.5}}},
      {"POLYGON((0 0,0 9,9 9,0 0),(1 2,1 3,2 3,1 2))",
       {{0, 0}, {0, 10}, {10, 10}, {0, 0}, {1, 2}, {1, 3}, {2, 3}, {1, 2}}},
      {"MULTIPOINT(1 2,3 4)", {{1, 2}, {3.25, 4}}},
      {"POINT(30.5 120.25)", {{31.125, 121}}},
  };
  int id = 0;
  for (const auto& [old_text, points] : cases) {
    SCOPED_TRACE(old_text);
    const std::string text = MapViewer::format_points(old_text, points);
    sql("INSERT INTO shapes VALUES (" + std::to_string(++id) + ", ST_GeomFromText('" + text + "'))");
    std::string expected = text;
    // The viewer writes a space after the comma between points and the server writes none, so it
    // is erased here: "30 120, 40 100" becomes "30 120,40 100".
    for (std::size_t at; (at = expected.find(", ")) != std::string::npos;) expected.erase(at + 1, 1);
    EXPECT_EQ(sql("SELECT ST_AsText(g) FROM shapes WHERE id = " + std::to_string(id)), expected + "\n");
    EXPECT_EQ(MapViewer::parse_points(text), points);
  }
}

}  // namespace
}  // namespace orvandel::interface::datagrid::map_viewer_server_test
