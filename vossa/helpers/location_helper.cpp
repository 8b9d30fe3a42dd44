/*
 * Converts points between the coordinate systems by closed formulas, without state or iteration.
 * GCJ-02 sits in the middle: WGS 84 reaches BD-09 and comes back through it, one function feeding
 * the next. Both GCJ-02 directions get their offset from delta, which turns the metre values of
 * the two transform polynomials into degrees. The Mercator pair and distance stand apart and share
 * only the constants.
 */
#include "vossa/helpers/location_helper.hpp"

#include <algorithm>
#include <cmath>

namespace orvandel::vossa::helpers {

namespace {

constexpr double kPi = 3.141592653589793;
// Krasovsky 1940: semi-major axis, first eccentricity squared, and a(1 - ee) as published.
constexpr double kA = 6378245.0;
constexpr double kEe = 0.006693421622965943;
constexpr double kAOneMinusEe = 6335552.717000426;
// Equals kPi * 3000 / 180, so the BD-09 sine and cosine terms repeat every 0.12 degrees.
constexpr double kXPi = 52.35987755982988;
constexpr double kMercatorLimit = 20037508.342789244;

}  // namespace

double LocationHelper::fabs(double x) { return std::fabs(x); }

bool LocationHelper::out_of_china(double longitude, double latitude) {
  return longitude < 72.004 || longitude > 137.8347 || latitude < 0.8293 || latitude > 55.8271;
}

// The northward offset in metres. At x = y = 0 the sines vanish and -100 remains. The root takes
// the absolute value because x is negative west of 105° E.
double LocationHelper::transform_latitude(double x, double y) {
  double result = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
  result += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
  result += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 2.0 / 3.0;
  result += (160.0 * std::sin(y / 12.0 * kPi) + 320.0 * std::sin(y * kPi / 30.0)) * 2.0 / 3.0;
  return result;
}

// The eastward offset in metres, 300 at x = y = 0. Unlike the latitude form, its last two sine
// rows run on x, not y.
double LocationHelper::transform_longitude(double x, double y) {
  double result = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
  result += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
  result += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 2.0 / 3.0;
  result += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 2.0 / 3.0;
  return result;
}

// Divides the metre offsets by the ellipsoid's local radii: along the meridian for latitude, and
// along the parallel, which shrinks with cos(rad), for longitude. At 105° E, 35° N, 300 m east and
// -100 m north become about 0.00329 and -0.00090 degrees. Towards the poles the longitude divisor
// nears zero, so callers test the box first.
LocationHelper::Point LocationHelper::delta(double longitude, double latitude) {
  const double rad = latitude / 180.0 * kPi;
  const double sin_rad = std::sin(rad);
  const double magic = 1.0 - kEe * sin_rad * sin_rad;
  const double sqrt_magic = std::sqrt(magic);
  const double d_lat =
      transform_latitude(longitude - 105.0, latitude - 35.0) * 180.0 / ((kAOneMinusEe / (magic * sqrt_magic)) * kPi);
  const double d_lon =
      transform_longitude(longitude - 105.0, latitude - 35.0) * 180.0 / ((kA / sqrt_magic) * std::cos(rad) * kPi);
  return {d_lon, d_lat};
}

LocationHelper::Point LocationHelper::wgs84_to_gcj02(double longitude, double latitude) {
  if (out_of_china(longitude, latitude)) return {longitude, latitude};
  const auto [d_lon, d_lat] = delta(longitude, latitude);
  return {longitude + d_lon, latitude + d_lat};
}

LocationHelper::Point LocationHelper::gcj02_to_wgs84(double longitude, double latitude) {
  if (out_of_china(longitude, latitude)) return {longitude, latitude};
  const auto [d_lon, d_lat] = delta(longitude, latitude);
  // Works out to the input minus the offset. The offset is taken at the GCJ-02 point, as the WGS
  // 84 point is not yet known, so a round trip leaves a small remainder.
  return {longitude * 2.0 - (longitude + d_lon), latitude * 2.0 - (latitude + d_lat)};
}

LocationHelper::Point LocationHelper::gcj02_to_bd09(double longitude, double latitude) {
  const double x = longitude;
  const double y = latitude;
  // The point is treated as polar: radius and angle each get a small ripple, then the result is
  // shifted by a fixed amount.
  const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * kXPi);
  const double theta = std::atan2(y, x) + 0.000003 * std::cos(x * kXPi);
  return {z * std::cos(theta) + 0.0065, z * std::sin(theta) + 0.006};
}

LocationHelper::Point LocationHelper::bd09_to_gcj02(double longitude, double latitude) {
  // The fixed shift comes off first, then the ripple. The ripple is computed from these
  // coordinates rather than the original GCJ-02 ones, so the inverse is close but not exact.
  const double x = longitude - 0.0065;
  const double y = latitude - 0.006;
  const double z = std::sqrt(x * x + y * y) - 0.00002 * std::sin(y * kXPi);
  const double theta = std::atan2(y, x) - 0.000003 * std::cos(x * kXPi);
  return {z * std::cos(theta), z * std::sin(theta)};
}

LocationHelper::Point LocationHelper::wgs84_to_bd09(double longitude, double latitude) {
  // Outside the box this step changes nothing, yet the BD-09 step still applies.
  const auto gcj = wgs84_to_gcj02(longitude, latitude);
  return gcj02_to_bd09(gcj[0], gcj[1]);
}

LocationHelper::Point LocationHelper::bd09_to_wgs84(double longitude, double latitude) {
  const auto gcj = bd09_to_gcj02(longitude, latitude);
  return gcj02_to_wgs84(gcj[0], gcj[1]);
}

LocationHelper::Point LocationHelper::transform(double longitude, double latitude) {
  return wgs84_to_gcj02(longitude, latitude);
}

LocationHelper::Point LocationHelper::wgs84_to_epsg3857(double longitude, double latitude) {
  // 190 becomes -170; a value such as 550 would still be out of range after one turn.
  if (longitude > 180.0) {
    longitude -= 360.0;
  } else if (longitude < -180.0) {
    longitude += 360.0;
  }
  const double x = longitude * kA * kPi / 180.0;
  const double y = std::log(std::tan(latitude * 0.5 * kPi / 180.0 + kPi / 4.0)) * kA;
  // Latitude -90 makes the logarithm minus infinity and 90 makes it very large; the clamp brings
  // both to the edge of the square.
  return {std::clamp(x, -kMercatorLimit, kMercatorLimit), std::clamp(y, -kMercatorLimit, kMercatorLimit)};
}

LocationHelper::Point LocationHelper::espg3857_to_wgs84(double x, double y) {
  const double longitude = x * 180.0 / kPi / kA;
  // At y = 0 the arctangent is kPi / 4, which gives latitude 0. It must use the same radius as the
  // forward projection to undo it.
  const double latitude = (kPi / 2.0 - 2.0 * std::atan(std::exp(-y / kA))) * 180.0 / kPi;
  return {longitude, latitude};
}

double LocationHelper::distance(double longitude1, double latitude1, double longitude2, double latitude2) {
  const double phi1 = latitude1 * kPi / 180.0;
  const double phi2 = latitude2 * kPi / 180.0;
  const double lambda = (longitude1 - longitude2) * kPi / 180.0;
  double k = std::cos(phi2) * std::cos(phi1) * std::cos(lambda) + std::sin(phi2) * std::sin(phi1);
  // Rounding can push the cosine of equal or opposite points just past 1 or -1, where acos gives
  // NaN.
  k = std::clamp(k, -1.0, 1.0);
  return std::acos(k) * kA;
}

}  // namespace orvandel::vossa::helpers
