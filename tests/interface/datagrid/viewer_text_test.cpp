/*
 * Checks the text work behind two viewers without building a widget: geometry text turned into
 * points and back, coordinates shifted for a web map, and a language guessed from a text. The
 * functions are called on the classes themselves, and tables of cases pair each input with its
 * exact result.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/datagrid/viewers/map_viewer.hpp"
#include "interface/datagrid/viewers/text_viewer.hpp"

namespace orvandel::interface::datagrid::viewer_text_test {
namespace {

TEST(MapViewerText, PointsReadAndWrittenLatitudeFirst) {
  using Points = std::vector<MapViewer::Point>;
  EXPECT_EQ(MapViewer::parse_points("POINT(30.5 120.25)"), (Points{{30.5, 120.25}}));
  EXPECT_EQ(MapViewer::parse_points("polygon((30 120, 31 121, 30 120))"), (Points{{30, 120}, {31, 121}, {30, 120}}));
  EXPECT_TRUE(MapViewer::parse_points("no numbers here").empty());

  // The old text gives only the type and the grouping, the numbers come from the points. Two rings
  // of four take eight points in order, and a surplus point joins the last part, as 9 10 does.
  struct Case {
    const char* old_text;
    Points points;
    const char* expected;
  };
  const Case cases[] = {
      {"LINESTRING(30 120,31 121,32 119.5)",
       {{30, 120}, {40.125, 100}, {32, 119.5}},
       "LINESTRING(30 120, 40.125 100, 32 119.5)"},
      // The first marker moved: the ring closes on it.
      {"POLYGON((0 0,0 1,1 1,0 0))", {{2, 2}, {0, 1}, {1, 1}, {0, 0}}, "POLYGON((2 2, 0 1, 1 1, 2 2))"},
      // An appended point goes before the closing one.
      {"POLYGON((0 0,0 1,1 1,0 0))", {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}}, "POLYGON((0 0, 0 1, 1 1, 1 0, 0 0))"},
      {"MULTIPOLYGON(((0 0,0 1,1 1,0 0)),((5 5,5 6,6 6,5 5)))",
       {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {5, 5}, {5, 6}, {7, 7}, {5, 5}},
       "MULTIPOLYGON(((0 0, 0 1, 1 1, 0 0)),((5 5, 5 6, 7 7, 5 5)))"},
      {"MULTILINESTRING((1 2,3 4),(5 6,7 8))",
       {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}},
       "MULTILINESTRING((1 2, 3 4),(5 6, 7 8, 9 10))"},
      {"POINT(1 2)", {{1, 2}, {3, 4}}, "MULTIPOINT(1 2, 3 4)"},
      {"no numbers here", {{-1.5, 2}}, "POINT(-1.5 2)"},
      {"", {{1, 2}, {3, 4}}, "LINESTRING(1 2, 3 4)"},
      {"POINT(1 2)", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old_text);
    EXPECT_EQ(MapViewer::format_points(c.old_text, c.points), c.expected);
  }
}

TEST(MapViewerText, WebMapOffsetsOnlyInsideChinaApplyBothSteps) {
  // Paris: only the fixed BD-09 offset moves it.
  auto [lat, lon] = MapViewer::to_web_map(48.85, 2.35);
  // The tolerance of 0.001 is well below the shifts of 0.006 and 0.0065, so a point left unshifted
  // would fail.
  EXPECT_NEAR(lat, 48.85 + 0.006, 1e-3);
  EXPECT_NEAR(lon, 2.35 + 0.0065, 1e-3);
  // Beijing: the GCJ-02 step adds some hundred metres on top.
  auto [blat, blon] = MapViewer::to_web_map(39.9, 116.4);
  // Both axes must be more than 0.001 degrees away from the fixed offset alone, which is about 110
  // metres of latitude.
  EXPECT_GT(std::abs(blat - (39.9 + 0.006)), 1e-3);
  EXPECT_GT(std::abs(blon - (116.4 + 0.0065)), 1e-3);
}

TEST(TextViewerLanguage, GuessedFromTheText) {
  struct Case {
    const char* text;
    const char* language;
  };
  // Small differences decide here: the doctype in lower case gives html but in upper case text,
  // and an object on one line stays text while the same one spread over lines is json.
  const Case cases[] = {
      {"  <?xml version=\"1.0\"?><a/>", "xml"},
      {"<!doctype html><html lang=\"en\"></html>", "html"},
      {"<!DOCTYPE HTML><html></html>", "text"},
      {"body { color: red }", "css"},
      {"{\"a\":1}", "text"},
      {"{\n  \"a\": 1\n}", "json"},
      {"{\n  \"a\": {\"b\": 1}\n}", "css"},
      {"plain words", "text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextViewer::detect_language(c.text), c.language);
  }
}

}  // namespace
}  // namespace orvandel::interface::datagrid::viewer_text_test
