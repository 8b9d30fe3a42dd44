/*
 * Pins coordinate conversions between WGS84, GCJ02, BD09 and Web Mercator, and the distance on a
 * sphere, to fixed numbers. Points travel as longitude first, latitude second, and the result of
 * one conversion is fed into its inverse to check the round trip. Whether a point lies in the
 * China box decides if the GCJ02 shift applies, so the conversions are tried on both sides of it.
 */
#include "vossa/helpers/location_helper.hpp"

#include <gtest/gtest.h>

namespace location_helper_test {
namespace {

using orvandel::vossa::helpers::LocationHelper;
using Point = LocationHelper::Point;

constexpr double kBeijingLon = 116.397428;
constexpr double kBeijingLat = 39.90923;

// The tolerance is in the unit of the point: degrees for the datums, metres for Web Mercator. In
// latitude 1e-6 degrees is about 0.1 m.
void expect_near(const Point& actual, double x, double y, double tolerance, const char* what) {
  EXPECT_NEAR(actual[0], x, tolerance) << what;
  EXPECT_NEAR(actual[1], y, tolerance) << what;
}

TEST(LocationHelperTest, ChinaBoxEdgesCountAsInside) {
  EXPECT_FALSE(LocationHelper::out_of_china(116.4, 39.9));
  EXPECT_TRUE(LocationHelper::out_of_china(2.35, 48.85));
  // The western edge belongs to the box: 72.004 is inside and 72.0039 is already out.
  EXPECT_FALSE(LocationHelper::out_of_china(72.004, 30.0));
  EXPECT_TRUE(LocationHelper::out_of_china(72.0039, 30.0));
  EXPECT_FALSE(LocationHelper::out_of_china(137.8347, 55.8271));
  EXPECT_TRUE(LocationHelper::out_of_china(100.0, 0.8292));
  EXPECT_EQ(LocationHelper::fabs(-2.5), 2.5);
}

TEST(LocationHelperTest, DatumConversionsMatchPublishedValues) {
  const auto gcj = LocationHelper::wgs84_to_gcj02(kBeijingLon, kBeijingLat);
  expect_near(gcj, 116.403672, 39.910634, 1e-6, "wgs84 -> gcj02");
  expect_near(LocationHelper::gcj02_to_wgs84(gcj[0], gcj[1]), kBeijingLon, kBeijingLat, 1e-6, "round trip");
  expect_near(LocationHelper::wgs84_to_bd09(kBeijingLon, kBeijingLat), 116.410044, 39.916973, 1e-6, "wgs84 -> bd09");
  // The way back from BD09 is held to 2e-5 degrees, about 2 m, where the forward step is held to
  // 1e-6.
  expect_near(LocationHelper::bd09_to_wgs84(116.410044, 39.916973), kBeijingLon, kBeijingLat, 2e-5, "bd09 -> wgs84");

  const auto bd = LocationHelper::gcj02_to_bd09(gcj[0], gcj[1]);
  expect_near(LocationHelper::bd09_to_gcj02(bd[0], bd[1]), gcj[0], gcj[1], 2e-5, "bd09 <-> gcj02");

  // The GCJ02 result is the input plus these offsets, in degrees: here about 0.006244 in longitude
  // and 0.001404 in latitude.
  const auto offsets = LocationHelper::delta(kBeijingLon, kBeijingLat);
  EXPECT_DOUBLE_EQ(gcj[0], kBeijingLon + offsets[0]);
  EXPECT_DOUBLE_EQ(gcj[1], kBeijingLat + offsets[1]);
  // The offsets exist outside the box too; only the conversions skip them there.
  EXPECT_NE(LocationHelper::delta(2.35, 48.85)[0], 0.0);
}

TEST(LocationHelperTest, OutsideChinaOnlyTheBd09StepApplies) {
  // Exact equality is meant: outside the box the input comes back untouched, not shifted and
  // shifted back.
  EXPECT_EQ(LocationHelper::wgs84_to_gcj02(2.35, 48.85), (Point{2.35, 48.85}));
  EXPECT_EQ(LocationHelper::gcj02_to_wgs84(2.35, 48.85), (Point{2.35, 48.85}));
  expect_near(LocationHelper::wgs84_to_bd09(2.35, 48.85), 2.356627, 48.856004, 1e-6, "bd09 outside");

  const Point points[] = {{kBeijingLon, kBeijingLat}, {2.35, 48.85}, {121.473701, 31.230416}, {-74.0, 40.7}};
  for (const auto& p : points)
    EXPECT_EQ(LocationHelper::transform(p[0], p[1]), LocationHelper::wgs84_to_gcj02(p[0], p[1]));
}

TEST(LocationHelperTest, WebMercatorWrapsAndClamps) {
  const auto mercator = LocationHelper::wgs84_to_epsg3857(kBeijingLon, kBeijingLat);
  expect_near(mercator, 12957521.82, 4852842.76, 0.01, "beijing");
  expect_near(LocationHelper::espg3857_to_wgs84(mercator[0], mercator[1]), kBeijingLon, kBeijingLat, 1e-9, "inverse");

  EXPECT_EQ(LocationHelper::wgs84_to_epsg3857(180, 0)[0], 20037508.342789244);
  // Longitudes past 180 wrap by a full turn: 190 - 360 = -170, and -190 + 360 = 170.
  EXPECT_EQ(LocationHelper::wgs84_to_epsg3857(190, 10), LocationHelper::wgs84_to_epsg3857(-170, 10));
  EXPECT_EQ(LocationHelper::wgs84_to_epsg3857(-190, 10), LocationHelper::wgs84_to_epsg3857(170, 10));
  // The projection grows without bound towards the poles. At 89.9 degrees it would give about 45
  // million metres, so the result is cut to the edge of the square map.
  EXPECT_EQ(LocationHelper::wgs84_to_epsg3857(0, 89.9)[1], 20037508.342789244);
  EXPECT_EQ(LocationHelper::wgs84_to_epsg3857(0, -89.9)[1], -20037508.342789244);
}

TEST(LocationHelperTest, DistanceOnTheSphere) {
  EXPECT_NEAR(LocationHelper::distance(kBeijingLon, kBeijingLat, 121.473701, 31.230416), 1069407, 1.0);
  // Rounding can lift the cosine of equal points just above 1, where acos gives NaN. The exact
  // comparison with zero would catch that.
  EXPECT_EQ(LocationHelper::distance(kBeijingLon, kBeijingLat, kBeijingLon, kBeijingLat), 0.0);
  // Antipodes: half the circumference, with the cosine clamped at -1.
  EXPECT_NEAR(LocationHelper::distance(0, 0, 180, 0), 3.141592653589793 * 6378245.0, 1e-3);
}

}  // namespace
}  // namespace location_helper_test
