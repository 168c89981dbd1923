/*
 * Rewrites one coordinate pair (a, b) in place for each of ten flame variations, and appends those
 * formulas to a map through add_plane_only, or add_space_or_plane for elliptic, which also has a
 * space form. The adders compute values that every step needs once, such as perspective's sine and
 * cos(angle) * dist and rings2's dx. Where a formula would divide by zero or NaN, it either leaves
 * the pair as it was or uses 0 in place of the quotient.
 */
#include "generator/transforms/more_plane_variations.h"

#include <algorithm>
#include <cmath>

#include "common/function_library.h"
#include "generator/transforms/later_variations.h"

namespace {
constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
constexpr double two_over_pi = 0.6366197723675814;
constexpr double inverse_two_pi = 0.15915494309189535;

bool zero_or_nan(double v) { return v == 0 || std::isnan(v); }

// Reflects v inside its cell of width |size|; a size below 1e-5 (or NaN) keeps v.
// expression_floor leaves NaN and quotients beyond the 64-bit range unrounded.
double reflect_in_cell(double v, double size) {
  if (!(std::fabs(size) >= 1e-5)) return v;
  // With v = 2.3 and size 1, the floor is 2, so the result is 5 - 2.3 = 2.7, mirrored about the
  // cell's centre 2.5.
  return (2 * expression_floor(v / size) + 1) * size - v;
}

// The second coordinate of the elliptic forms: l * 2/pi, negated unless b > 0.
double signed_by(double b, double l) { return b > 0 ? l * two_over_pi : -l * two_over_pi; }
}  // namespace

double sqrt1pm1(double v) {
  // Near zero, sqrt(v + 1) - 1 subtracts two nearly equal numbers and loses digits, and the
  // rational form avoids that subtraction; v = 0 gives 0 / 1 = 0.
  if (v > -0.0625 && v < 0.0625) {
    const double n = (((0.03125 * v + 0.3125) * v + 0.75) * v + 0.5) * v;
    const double d = (((0.00390625 * v + 0.15625) * v + 0.9375) * v + 1.75) * v + 1;
    return n / d;
  }
  return std::sqrt(v + 1) - 1;
}

void perspective_formula::operator()(double& a, double& b) const {
  // At angle 0 the sine is 0, so t = dist and cos_dist = dist, and a nonzero dist returns the pair
  // unchanged.
  const double t = dist - b * sin_angle;
  if (zero_or_nan(t)) return;
  const double old_a = a, old_b = b;
  a = (dist * old_a) * (1 / t);
  b = (old_b * cos_dist) * (1 / t);
}

void rectangles_formula::operator()(double& a, double& b) const {
  a = reflect_in_cell(a, size_a);
  b = reflect_in_cell(b, size_b);
}

// k and 2k stay doubles: the same values as 32-bit integers wherever those are
// defined, and no overflow for large radii or a NaN point.
void rings_formula::operator()(double& a, double& b) const {
  const double dx = spacing * spacing + 1e-5;
  // The 1e-5 keeps r above zero, so the origin can still be divided by r.
  const double r = std::sqrt(a * a + b * b) + 1e-5;
  const double k = std::trunc((r + dx) / (2 * dx));
  // A point at radius 2.5 with spacing 1 gives k = 1 and big_r of about 0.5.
  const double big_r = (r + dx) - 2 * k * dx - dx + (1 - dx) * r;
  const double old_a = a, old_b = b;
  // a takes the old b and b takes the old a, each scaled by big_r / r.
  a = big_r * old_b / r;
  b = big_r * old_a / r;
}

void rings2_formula::operator()(double& a, double& b) const {
  const double r = std::sqrt(a * a + b * b) + 1e-5;
  // A NaN spacing or a NaN point leaves the pair as it was.
  if (zero_or_nan(dx) || zero_or_nan(r)) return;
  const double n = std::trunc((r / dx + 1) * 0.5);
  // With r and dx both about 1, n = 1 and f is about 2 - 3 = -1.
  const double f = 2 - (2 * n / r + 1) * dx;
  a = a * f;
  b = b * f;
}

// Only b changes, though it depends on both coordinates.
void secant2_formula::operator()(double& a, double& b) const {
  const double q = std::cos(std::sqrt(a * a + b * b) * factor);
  const double inverse = zero_or_nan(q) ? 0.0 : 1 / q;
  // The origin gives q = 1 and b = 0. A zero q gives b = -1, and a NaN q fails q >= 0, so it gives
  // b = 1.
  b = q >= 0 ? inverse - 1 : inverse + 1;
}

void tangent_formula::operator()(double& a, double& b) const {
  const double q = std::cos(b);
  if (zero_or_nan(q)) return;
  a = std::sin(a) / q;
  b = std::tan(b);
}

void bipolar_formula::operator()(double& a, double& b) const {
  const double t = a * a + b * b;
  const double theta = std::atan2(2 * b, t - 1);
  double y = theta * 0.5 + shift * -half_pi;
  // This wraps y into [-half_pi, half_pi]; for example, y = 2 becomes about -1.14. A NaN fails
  // both tests, enters the second branch and stays NaN.
  if (y > half_pi) y = std::fmod(y + half_pi, pi) - half_pi;
  else if (!(y >= -half_pi)) y = half_pi - std::fmod(half_pi - y, pi);
  a = std::log((2 * a + (t + 1)) / ((t + 1) - 2 * a)) * inverse_two_pi;
  b = y * two_over_pi;
}

void elliptic_formula::operator()(double& a, double& b) const {
  const double t = a * a + b * b + 1;
  // t - 2a equals (a - 1)^2 + b^2, so m is half the sum of the distances to (1, 0) and (-1, 0).
  // The origin gives m = 1 and maps to a = 0 and l = 0.
  const double m = (std::sqrt(t - 2 * a) + std::sqrt(2 * a + t)) * 0.5;
  const double q = a / m;
  const double l = std::log(m + (m > 1 ? std::sqrt(m - 1) : 0.0));
  a = std::atan2(q, std::max(1 - q * q, 0.0)) * two_over_pi;
  b = signed_by(b, l);
}

void elliptic_kelbrin_formula::operator()(double& a, double& b) const {
  const double t = a * a + b * b + 1;
  const double m = (sqrt1pm1(t - 2 * a) + sqrt1pm1(2 * a + t)) * 0.5;
  double q = a / (m + 1);
  // asin is undefined outside [-1, 1], so rounding must not push q beyond it.
  if (q < -1) q = -1;
  if (q > 1) q = 1;
  const double l = std::log1p(m + (m > 0 ? std::sqrt(m) : 0.0));
  a = std::asin(q) * two_over_pi;
  b = signed_by(b, l);
}

void splits_formula::operator()(double& a, double& b) const {
  // Zero counts as non-negative, so a = 0 becomes shift_a.
  a = a >= 0 ? a + shift_a : a - shift_a;
  b = b >= 0 ? b + shift_b : b - shift_b;
}

void add_perspective(xform& map, uint32_t plane, double angle, double dist) {
  add_plane_only<perspective_formula>(map, plane, angle, dist, std::sin(angle), std::cos(angle) * dist);
}
void add_rectangles(xform& map, uint32_t plane, double size_a, double size_b) {
  add_plane_only<rectangles_formula>(map, plane, size_a, size_b);
}
void add_rings(xform& map, uint32_t plane, double spacing) { add_plane_only<rings_formula>(map, plane, spacing); }
void add_rings2(xform& map, uint32_t plane, double spacing) {
  add_plane_only<rings2_formula>(map, plane, spacing, spacing * spacing + 1e-5);
}
void add_secant2(xform& map, uint32_t plane, double factor) { add_plane_only<secant2_formula>(map, plane, factor); }
void add_tangent(xform& map, uint32_t plane) { add_plane_only<tangent_formula>(map, plane); }
void add_bipolar(xform& map, uint32_t plane, double shift) { add_plane_only<bipolar_formula>(map, plane, shift); }
void add_elliptic(xform& map, uint32_t plane) { add_space_or_plane<tf_elliptic, elliptic_formula>(map, plane); }
void add_elliptic_kelbrin(xform& map, uint32_t plane) { add_plane_only<elliptic_kelbrin_formula>(map, plane); }
void add_splits_on_plane(xform& map, uint32_t plane, double shift_a, double shift_b) {
  add_plane_only<splits_formula>(map, plane, shift_a, shift_b);
}
