#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/datagrid/viewers/map_viewer.hpp"
#include "interface/datagrid/viewers/text_viewer.hpp"

namespace orvandel::interface::datagrid {
namespace {

TEST(MapViewerText, PointsReadAndWrittenLatitudeFirst) {
  using Points = std::vector<MapViewer::Point>;
  EXPECT_EQ(MapViewer::parse_points("POINT(30.5 120.25)"), (Points{{30.5, 120.25}}));
  EXPECT_EQ(MapViewer::parse_points("polygon((30 120, 31 121, 30 120))"), (Points{{30, 120}, {31, 121}, {30, 120}}));
  EXPECT_TRUE(MapViewer::parse_points("no numbers here").empty());

  struct Case {
    const char* old_text;
    Points points;
    const char* expected;
  };
  const Case cases[] = {
      {"POLYGON((30 120, 31 121, 30 120))",
       {{30, 120}, {31.5, 121.25}, {30, 120}},
       "POLYGON((30.00000 120.00000), (31.50000 121.25000), (30.00000 120.00000))"},
      {"MULTIPOLYGON(((30 120, 31 121)),((1 2, 3 4)))", {{1, 2}}, "MULTIPOLYGON(((1.00000 2.00000)))"},
      {"no numbers here", {{-1.5, 2}}, "(-1.50000 2.00000)"},
      {"POINT(1 2)", {}, "POINT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old_text);
    EXPECT_EQ(MapViewer::format_points(c.old_text, c.points), c.expected);
  }
}

TEST(MapViewerText, WebMapOffsetsOnlyInsideChinaApplyBothSteps) {
  // Paris: only the fixed BD-09 offset moves it.
  auto [lat, lon] = MapViewer::to_web_map(48.85, 2.35);
  EXPECT_NEAR(lat, 48.85 + 0.006, 1e-3);
  EXPECT_NEAR(lon, 2.35 + 0.0065, 1e-3);
  // Beijing: the GCJ-02 step adds some hundred metres on top.
  auto [blat, blon] = MapViewer::to_web_map(39.9, 116.4);
  EXPECT_GT(std::abs(blat - (39.9 + 0.006)), 1e-3);
  EXPECT_GT(std::abs(blon - (116.4 + 0.0065)), 1e-3);
}

TEST(TextViewerLanguage, GuessedFromTheText) {
  struct Case {
    const char* text;
    const char* language;
  };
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
}  // namespace orvandel::interface::datagrid
