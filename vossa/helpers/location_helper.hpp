#pragma once

#include <array>

namespace orvandel::vossa::helpers {

// Conversions of geographic coordinates between WGS 84, the Chinese GCJ-02 datum, BD-09 and the
// spherical Web Mercator projection (EPSG:3857), and great-circle distances.
//
// Degrees, longitude first. A point is {longitude, latitude}, or {x, y} in metres for Mercator.
class LocationHelper {
public:
  using Point = std::array<double, 2>;

  LocationHelper() = delete;

  static double fabs(double x);
  // Outside the box that the GCJ-02 offsets apply to; the box edges count as inside.
  static bool out_of_china(double longitude, double latitude);
  // The offset polynomials, at x and y relative to 105° E, 35° N.
  static double transform_latitude(double x, double y);
  static double transform_longitude(double x, double y);
  // The GCJ-02 offsets {longitude, latitude} in degrees at a point, inside the box or not.
  static Point delta(double longitude, double latitude);

  static Point wgs84_to_gcj02(double longitude, double latitude);
  // One correction step, not an iterative inverse.
  static Point gcj02_to_wgs84(double longitude, double latitude);
  static Point gcj02_to_bd09(double longitude, double latitude);
  static Point bd09_to_gcj02(double longitude, double latitude);
  static Point wgs84_to_bd09(double longitude, double latitude);
  static Point bd09_to_wgs84(double longitude, double latitude);
  // The same as wgs84_to_gcj02.
  static Point transform(double longitude, double latitude);

  // Clamped to the projection's square; a longitude beyond ±180 is wrapped once.
  static Point wgs84_to_epsg3857(double longitude, double latitude);
  static Point espg3857_to_wgs84(double x, double y);

  // Metres on a sphere of the Krasovsky semi-major axis (spherical law of cosines).
  static double distance(double longitude1, double latitude1, double longitude2, double latitude2);
};

}  // namespace orvandel::vossa::helpers
