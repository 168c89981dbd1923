/*
 * Implements the three-dimensional classic variations and the two adders that can skip one. Each
 * apply copies x, y and z before writing, so every output comes from the old point. Most derive
 * angles from atan2(y, x) and atan2(z, x) and a length from the local helper, with eps keeping
 * reciprocals finite near the origin. add_power drops an exponent of 1, and add_waves drops a
 * squared wavelength of 0; add_waves stores the squared wavelength that tf_waves divides by.
 */
#include "generator/transforms/classic_variations.h"

#include <cmath>

#include "generator/transforms/adder_support.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double inverse_pi = 0.3183098861837907;
// Keeps denominators away from 0 near the origin.
constexpr double eps = 1e-5;

double length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }
double cube(double v) { return v * v * v; }

}  // namespace

uint32_t tf_power::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double s = x * x + y * y + z * z;
  // Points closer than 0.01 to the origin are left unchanged.
  if (s < 0.0001) return 0;
  const double r = std::sqrt(s);
  const double cz = z / r;
  // cz is the cosine of the angle from the z axis, and power is the new length.
  const double power = std::pow(r, exponent);
  p.z = cz * power;
  const double planar = x * x + y * y;
  // On the z axis the planar factor would be 0 times infinity; x and y are
  // already at their limit there.
  if (planar == 0.0) return 0;
  // The square root of 1 - cz squared is the sine of that angle, and dividing by the planar length
  // makes (x, y) a unit direction. For example, (3, 4, 0) with exponent 2 gives r = 5, power = 25
  // and k = 5, so the point becomes (15, 20, 0), whose length is 25.
  const double k = std::sqrt(1 - cz * cz) * power * (1 / std::sqrt(planar));
  p.x = k * x;
  p.y = k * y;
  return 0;
}

uint32_t tf_sinusoidal::apply(ifs_point& p) {
  p.x = std::sin(p.x);
  p.y = std::sin(p.y);
  p.z = std::sin(p.z);
  return 0;
}

uint32_t tf_asinusoidal::apply(ifs_point& p) {
  // fmax/fmin pick the bound over a NaN.
  p.x = std::asin(std::fmin(std::fmax(p.x, -1.0), 1.0));
  // Clamping to [-1, 1] keeps asin defined: 2 maps to pi / 2 and -3 maps to -pi / 2.
  p.y = std::asin(std::fmin(std::fmax(p.y, -1.0), 1.0));
  p.z = std::asin(std::fmin(std::fmax(p.z, -1.0), 1.0));
  return 0;
}

uint32_t tf_spherical::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  // Inverts through the unit sphere: (0, 0, 2) becomes about (0, 0, 0.5).
  const double k = 1 / (x * x + y * y + z * z + eps);
  p.x = x * k;
  p.y = y * k;
  p.z = z * k;
  return 0;
}

uint32_t tf_swirl::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  // The squared length is used directly as the angle for all three outputs.
  const double q = x * x + y * y + z * z;
  const double sr = std::sin(q), cr = std::cos(q);
  p.x = x * sr - y * cr;
  p.y = y * sr + x * cr;
  p.z = x * cr - z * sr;
  return 0;
}

uint32_t tf_horseshoe::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double k = 1 / (length(x, y, z) + eps);
  p.x = (x - y) * (x + y) * k;
  p.y = 2 * x * y * k;
  p.z = (x - z) * (x + z) * k;
  return 0;
}

uint32_t tf_polar::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double r = length(x, y, z);
  // atan2 divided by pi keeps both angle outputs in [-1, 1]. For example, (0, 1, 0) becomes (0.5,
  // 0, 0).
  p.x = std::atan2(y, x) * inverse_pi;
  p.y = r - 1;
  p.z = std::atan2(z, x) * inverse_pi;
  return 0;
}

uint32_t tf_handkerchief::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double r = length(x, y, z), a = std::atan2(y, x), b = std::atan2(z, x);
  p.x = std::sin(a + r) * r;
  p.y = std::cos(a - r) * r;
  p.z = std::sin(b + r) * r;
  return 0;
}

uint32_t tf_heart::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double r = length(x, y, z), a = std::atan2(y, x), b = std::atan2(z, x);
  // Each angle is scaled by the length in its own plane, not by the full length r.
  const double t = a * std::sqrt(x * x + y * y);
  p.x = std::sin(t) * r;
  p.y = -std::cos(t) * r;
  p.z = -std::cos(b * std::sqrt(x * x + z * z)) * r;
  return 0;
}

uint32_t tf_disc::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double r = length(x, y, z), a = std::atan2(y, x), b = std::atan2(z, x);
  const double d = r * pi;
  p.x = std::sin(d) * (a * inverse_pi);
  p.y = std::cos(d) * (a * inverse_pi);
  p.z = std::cos(d) * (b * inverse_pi);
  return 0;
}

uint32_t tf_spiral::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double a = std::atan2(y, x), b = std::atan2(z, x);
  const double q = length(x, y, z) + eps, k = 1 / q;
  p.x = (std::cos(a) + std::sin(q)) * k;
  p.y = (std::sin(a) - std::cos(q)) * k;
  p.z = (std::cos(b) + std::sin(q)) * k;
  return 0;
}

uint32_t tf_hyperbolic::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double a = std::atan2(y, x), b = std::atan2(z, x);
  const double q = length(x, y, z) + eps, k = 1 / q;
  p.x = std::sin(a) * k;
  p.y = std::cos(a) * q;
  p.z = std::sin(b) * k;
  return 0;
}

uint32_t tf_diamond::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double r = length(x, y, z), a = std::atan2(y, x), b = std::atan2(z, x);
  p.x = std::sin(a) * std::cos(r);
  p.y = std::sin(r) * std::cos(a);
  p.z = std::sin(b) * std::cos(r);
  return 0;
}

uint32_t tf_ex::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  const double r = length(x, y, z), a = std::atan2(y, x), b = std::atan2(z, x);
  const double e1 = cube(std::sin(r + a)), e2 = cube(std::cos(a - r));
  const double e3 = cube(std::sin(r + b)), e4 = cube(std::cos(b - r));
  p.x = (e2 + e1) * r;
  p.y = (e1 - e2) * r;
  p.z = (e3 - e4) * r;
  return 0;
}

uint32_t tf_julia::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  // Takes only the half-angle root, with no random draw, unlike the plane julia formula.
  const double a = std::atan2(y, x), b = std::atan2(z, x);
  const double q = std::sqrt(length(x, y, z));
  p.x = std::cos(a / 2) * q;
  p.y = std::sin(a / 2) * q;
  p.z = std::sin(b / 2) * q;
  return 0;
}

uint32_t tf_bent::apply(ifs_point& p) {
  // Not less than 0 counts as non-negative: -0 does, a NaN does not.
  const bool x_negative = !(p.x >= 0), y_negative = !(p.y >= 0);
  // Both negative: x is doubled and y halved, and z is unchanged. Only x negative: x and z are
  // doubled. Only y negative: y and z are halved. For example, (-1, 2, 3) becomes (-2, 2, 6).
  if (x_negative && y_negative) {
    p.x = p.x * 2;
    p.y = p.y * 0.5;
  } else if (x_negative) {
    p.x = p.x * 2;
    p.z = p.z * 2;
  } else if (y_negative) {
    p.y = p.y * 0.5;
    p.z = p.z * 0.5;
  }
  return 0;
}

uint32_t tf_waves::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  // add_waves appends none with a squared wavelength of 0 or NaN.
  const double k = 1 / wavelength_sq, w = amplitude;
  p.x = x + w * std::sin(y * k);
  p.y = y + w * std::sin(x * k);
  p.z = z + w * std::sin(z * k);
  return 0;
}

uint32_t tf_fisheye::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  // The factor 2 / (r + 1) stays in (0, 2], and x and y trade places. For example, (1, 0, 0)
  // becomes (0, 1, 0).
  const double k = 2 / (length(x, y, z) + 1);
  p.x = y * k;
  p.y = x * k;
  p.z = z * k;
  return 0;
}

uint32_t tf_popcorn::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z, s = strength;
  // Each coordinate is pushed by the next one in the cycle x, y, z, x, with a minus sign.
  p.x = x - s * std::sin(std::tan(3 * y) + y);
  p.y = y - s * std::sin(std::tan(3 * z) + z);
  p.z = z - s * std::sin(std::tan(3 * x) + x);
  return 0;
}

uint32_t tf_exponential::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  p.x = std::cos(pi * y) * std::exp(x - 1);
  p.y = std::sin(pi * y) * std::exp(x - 1);
  // The z output takes its length from y and its angle from z.
  p.z = std::sin(pi * z) * std::exp(y - 1);
  return 0;
}

uint32_t tf_cosine::apply(ifs_point& p) {
  const double x = p.x, y = p.y;
  p.x = std::cosh(y) * std::cos(pi * x);
  p.y = -(std::sinh(y) * std::sin(pi * x));
  // z is taken from the old x alone, and the old z is not read.
  p.z = std::sin(x);
  return 0;
}

void add_power(xform& map, double exponent) {
  // An exponent of 1, or NaN, appends nothing.
  if (same_as(exponent, 1.0)) return;
  append<tf_power>(map, exponent);
}

void add_waves(xform& map, double amplitude, double wavelength) {
  const double wavelength_sq = wavelength * wavelength;
  // A wavelength of 0, a NaN, or a value so small that its square underflows to 0, such as 1e-200,
  // appends nothing.
  if (same_as(wavelength_sq, 0.0)) return;
  append<tf_waves>(map, amplitude, wavelength_sq);
}
