/*
 * Implements the space forms of the later variations on x, y and z. julian, blur, preblur and
 * gaussian draw from the shared random generator; cross, elliptic and splits are fixed formulas.
 * add_splits appends the one form here that is built from script numbers.
 */
#include "generator/transforms/later_variations.h"

#include <cmath>

#include "common/random.h"
#include "generator/transforms/adder_support.h"

namespace {
constexpr double two_pi = 6.283185307179586;
constexpr double two_over_pi = 0.6366197723675814;
}  // namespace

// inv_power is declared before exponent, which reads it. With power 2 and dist 1, exponent is
// 0.25, so the radius becomes sqrt(r).
tf_julian::tf_julian(double power, double dist)
    : inv_power(1.0 / power), exponent(inv_power * dist * 0.5), abs_power(std::fabs(power)) {}

uint32_t tf_julian::apply(ifs_point& p) {
  // The branch stays a double: with the largest power and a draw of 1.0 it is 2^31.
  const double k = std::trunc(rng_uniform() * abs_power);
  const double x = p.x, y = p.y, z = p.z;
  const double t1 = (std::atan2(y, x) + two_pi * k) * inv_power;
  // z takes its angle from the (x, z) plane but shares the branch k with y.
  const double t2 = (std::atan2(z, x) + two_pi * k) * inv_power;
  const double r = std::pow(x * x + y * y + z * z, exponent);
  p.x = r * std::cos(t1);
  p.y = r * std::sin(t1);
  p.z = r * std::sin(t2);
  return 0;
}

uint32_t tf_blur::apply(ifs_point& p) {
  const double r = rng_uniform();
  const double phi = rng_full_angle(rng_next());
  const double theta = rng_full_angle(rng_next());
  p.x = r * std::cos(phi);
  p.y = r * std::sin(phi);
  p.z = r * std::sin(theta);
  return 0;
}

tf_preblur::tf_preblur() : ring_index(0) {
  for (double& v : ring) v = rng_uniform();
}

uint32_t tf_preblur::apply(ifs_point& p) {
  const double phi = rng_full_angle(rng_next());
  // The sum is taken before the oldest ring entry is replaced, so each apply uses six stored draws
  // and keeps one new draw for later calls.
  const double s = ring[0] + ring[1] + ring[2] + ring[3] + ring[4] + ring[5] - 3;
  ring[ring_index] = rng_uniform();
  // Cycles through 0 to 5, replacing entries oldest first.
  ring_index = (ring_index + 1) % 6;
  const double theta = rng_half_angle(rng_next());
  const double sin_theta = std::sin(theta);
  p.x = p.x + sin_theta * s * std::cos(phi);
  p.y = p.y + sin_theta * s * std::sin(phi);
  p.z = p.z + std::cos(theta) * s;
  return 0;
}

uint32_t tf_cross::apply(ifs_point& p) {
  const double d = p.x * p.x - p.y * p.y - p.z * p.z;
  const double f = std::sqrt(1 / (d * d + 1e-5));
  p.x = f * p.x;
  p.y = f * p.y;
  p.z = f * p.z;
  return 0;
}

uint32_t tf_gaussian::apply(ifs_point& p) {
  const double angle = rng_full_angle(rng_next());
  const double u2 = rng_uniform(), u3 = rng_uniform(), u4 = rng_uniform(), u5 = rng_uniform();
  const double s = u2 + u3 + u4 + u5 - 2;
  p.x = s * std::cos(angle);
  p.y = s * std::sin(angle);
  p.z = s * std::sin(angle);
  return 0;
}

namespace {
// The signed logarithmic part of elliptic for one of y and z, paired with x.
double elliptic_side(double x, double c) {
  const double q = x * x + c * c + 1;
  const double m = (std::sqrt(q - 2 * x) + std::sqrt(q + 2 * x)) / 2;
  // The two roots are at least |x - 1| and |x + 1|, so m is at least 1. The test only keeps
  // rounding from giving sqrt a negative argument.
  const double l = std::log(m + (m > 1 ? std::sqrt(m - 1) : 0.0));
  // The sign of c picks the sign; c = 0 takes the negative branch.
  return c > 0 ? l * two_over_pi : -l * two_over_pi;
}
}  // namespace

uint32_t tf_elliptic::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double q = x * x + y * y + z * z + 1;
  const double m = (std::sqrt(q - 2 * x) + std::sqrt(q + 2 * x)) / 2;
  const double a = x / m;
  p.x = std::atan2(a, 1 - a * a) * two_over_pi;
  p.y = elliptic_side(x, y);
  p.z = elliptic_side(x, z);
  return 0;
}

uint32_t tf_splits::apply(ifs_point& p) {
  // 0 counts as positive, so it moves by +shift_x.
  p.x = p.x >= 0 ? p.x + shift_x : p.x - shift_x;
  p.y = p.y >= 0 ? p.y + shift_y : p.y - shift_y;
  p.z = p.z >= 0 ? p.z + shift_z : p.z - shift_z;
  return 0;
}

void add_splits(xform& map, double shift_x, double shift_y, double shift_z) {
  append<tf_splits>(map, shift_x, shift_y, shift_z);
}
