/*
 * Holds the formulas of ten later variations. Each is a function object that rewrites one pair (a,
 * b) in place. The adders hand each formula to the plane-form template; only cross goes through
 * add_space_or_plane, which can also append tf_cross.
 */
#include "generator/transforms/later_plane_variations.h"

#include <cmath>

#include "common/function_library.h"
#include "generator/transforms/later_variations.h"

namespace {
constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
}  // namespace

void blob_formula::operator()(double& a, double& b) const {
  const double r = std::sqrt(a * a + b * b);
  const double theta = std::atan2(a, b);
  // sin gives -1..1, so m swings between low and high, waves times per turn of the angle, and the
  // radius is scaled by it.
  const double m = (std::sin(theta * waves) + 1) * 0.5 * (high - low) + low;
  const double big_r = r * m;
  a = std::sin(theta) * big_r;
  b = std::cos(theta) * big_r;
}

void bubble_formula::operator()(double& a, double& b) const {
  // f = 4 / (r^2 + 4): it is 1 at the origin and 0.5 at r = 2, pulling far points inward.
  const double f = 1 / ((a * a + b * b) * 0.25 + 1);
  a = a * f;
  b = b * f;
}

void cross_formula::operator()(double& a, double& b) const {
  const double d = a * a - b * b;
  // The 1e-5 keeps the divisor positive where a^2 = b^2, capping f near 316 there.
  const double f = std::sqrt(1 / (d * d + 1e-5));
  a = a * f;
  b = b * f;
}

void curl_formula::operator()(double& a, double& b) const {
  // re and im are the parts of w = 1 + c1 z + c2 z^2 with z = a + i b. The result is z / w, so c1
  // = c2 = 0 leaves the point unchanged.
  const double re = (a * a - b * b) * c2 + c1 * a + 1;
  const double im = (2 * c2 * a + c1) * b;
  const double g = 1 / (im * im + re * re);
  const double old_a = a, old_b = b;
  a = (re * old_a + old_b * im) * g;
  b = (old_b * re - old_a * im) * g;
}

void cylinder_formula::operator()(double& a, double&) const { a = std::sin(a); }

void eyefish_formula::operator()(double& a, double& b) const {
  // f = 2 / (r + 1): it is 1 at r = 1 and near 2 at the origin.
  const double f = 2 / (std::sqrt(a * a + b * b) + 1);
  a = a * f;
  b = b * f;
}

// The remainder steps of fan and fan2 truncate t / dx in double: the same value
// as a 32-bit truncation wherever that is defined, and no overflow for large
// offsets, small widths or a NaN point.
void fan_formula::operator()(double& a, double& b) const {
  const double r = std::sqrt(a * a + b * b);
  // dx is the sector width in radians. The angle turns by half a sector: backward where the offset
  // angle lies in the upper half of its sector, forward otherwise.
  const double dx = pi * width * width + 1e-5;
  const double h = dx * 0.5;
  const double theta = std::atan2(a, b);
  const double t = theta + offset;
  const double turned = t - std::trunc(t / dx) * dx > h ? theta - h : theta + h;
  a = std::cos(turned) * r;
  b = std::sin(turned) * r;
}

void fan2_formula::operator()(double& a, double& b) const {
  const double r = std::sqrt(a * a + b * b);
  // A point within 1e-5 of 0 on both axes gets angle 0, whatever its signs.
  const bool at_origin = a >= -1e-5 && a <= 1e-5 && b >= -1e-5 && b <= 1e-5;
  const double theta = at_origin ? 0.0 : std::atan2(a, b);
  const double dx = width * width * pi + 1e-5;
  const double t = theta + offset;
  const double turned = t - std::trunc(t / dx) * dx > dx * 0.5 ? theta - dx * 0.5 : theta + dx * 0.5;
  // Unlike fan, a takes the sine and b the cosine of the turned angle.
  a = std::sin(turned) * r;
  b = std::cos(turned) * r;
}

void ngon_formula::operator()(double& a, double& b) const {
  const double rf = std::pow(a * a + b * b, power * 0.5);
  const double theta = std::atan2(b, a);
  // There is one angular segment per side. With sides 4, seg = pi/2 and phi is folded into (-pi/4,
  // pi/4].
  const double seg = two_pi / sides;
  // expression_floor leaves NaN and quotients beyond the 64-bit range unrounded.
  double phi = theta - expression_floor(theta / seg) * seg;
  if (phi > seg * 0.5) phi = phi - seg;
  // 1 / cos(phi) - 1 is 0 at a segment's middle and grows toward its edges, where corners weighs
  // it; circle adds evenly. rf is never negative, so the 1e-5 keeps the divisor above 0 at the
  // origin.
  const double amp = ((1 / (std::cos(phi) + 1e-5) - 1) * corners + circle) / (rf + 1e-5);
  a = a * amp;
  b = b * amp;
}

void pdj_formula::operator()(double& a, double& b) const {
  const double old_a = a, old_b = b;
  a = std::sin(pa * old_b) - std::cos(pb * old_a);
  b = std::sin(pc * old_a) - std::cos(pd * old_b);
}

void add_blob(xform& map, uint32_t plane, double low, double high, double waves) {
  add_plane_only<blob_formula>(map, plane, low, high, waves);
}
void add_bubble(xform& map, uint32_t plane) { add_plane_only<bubble_formula>(map, plane); }
void add_cross(xform& map, uint32_t plane) { add_space_or_plane<tf_cross, cross_formula>(map, plane); }
void add_curl(xform& map, uint32_t plane, double c1, double c2) { add_plane_only<curl_formula>(map, plane, c1, c2); }
void add_cylinder(xform& map, uint32_t plane) { add_plane_only<cylinder_formula>(map, plane); }
void add_eyefish(xform& map, uint32_t plane) { add_plane_only<eyefish_formula>(map, plane); }
void add_fan(xform& map, uint32_t plane, double width, double offset) {
  add_plane_only<fan_formula>(map, plane, width, offset);
}
void add_fan2(xform& map, uint32_t plane, double width, double offset) {
  add_plane_only<fan2_formula>(map, plane, width, offset);
}
void add_ngon(xform& map, uint32_t plane, double circle, double corners, double power, double sides) {
  add_plane_only<ngon_formula>(map, plane, circle, corners, power, sides);
}
void add_pdj(xform& map, uint32_t plane, double pa, double pb, double pc, double pd) {
  add_plane_only<pdj_formula>(map, plane, pa, pb, pc, pd);
}
