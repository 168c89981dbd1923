/*
 * Holds the formulas of the plane variations that draw from the shared generator, and the adders
 * that append them in plane or space form. Each operator() turns the old pair (a, b) into the new
 * one. The number and order of draws in each call fix the sequence that the rest of the run sees.
 * preblur and radial_blur keep a ring of four earlier draws and use each draw only on later calls.
 * julian and juliascope get their abs_power and exponent from add_julian_plane.
 */
#include "generator/transforms/random_plane_variations.h"

#include <cmath>

#include "common/random.h"
#include "generator/transforms/later_variations.h"

namespace {
constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
constexpr double two_pi = 6.283185307179586;

double full_angle() { return rng_full_angle(rng_next()); }
double half_angle() { return rng_half_angle(rng_next()); }
}  // namespace

void arch_formula::operator()(double& a, double& b) const {
  const double theta = half_angle();
  const double s = std::sin(theta), q = std::cos(theta);
  // A zero or NaN cosine leaves the pair as it was, though the angle has already been drawn.
  if (q == 0 || std::isnan(q)) return;
  a = s;
  b = s * s / q;
}

void blade_formula::operator()(double& a, double& b) const {
  const double t = std::sqrt(a * a + b * b) * rng_uniform();
  const double s = std::sin(t), q = std::cos(t);
  // Both outputs depend on the old a only; b is read just for the radius.
  const double old_a = a;
  a = (q + s) * old_a;
  b = (q - s) * old_a;
}

void blur_formula::operator()(double& a, double& b) const {
  const double theta = full_angle();
  const double rho = rng_uniform();
  a = std::cos(theta) * rho;
  b = std::sin(theta) * rho;
}

void gaussian_formula::operator()(double& a, double& b) const {
  const double theta = full_angle();
  const double u2 = rng_uniform(), u3 = rng_uniform(), u4 = rng_uniform(), u5 = rng_uniform();
  // The sum of four draws less 2 is the radius, centred on 0 when each draw averages one half.
  const double s = u2 + u3 + u4 + u5 - 2;
  a = std::cos(theta) * s;
  b = std::sin(theta) * s;
}

void julian_formula::operator()(double& a, double& b) const {
  const uint32_t k = rng_index(rng_next(), abs_power);
  const double theta = (static_cast<double>(k) * two_pi + std::atan2(b, a)) / power;
  // rho = (a² + b²)^exponent; with exponent dist / power / 2 that is r^(dist/power), so power 2
  // and dist 1 give the square root of r.
  const double rho = std::pow(a * a + b * b, exponent);
  a = a + std::cos(theta) * rho;
  b = b + std::sin(theta) * rho;
}

void juliascope_formula::operator()(double& a, double& b) const {
  const uint32_t k = rng_index(rng_next(), abs_power);
  const double phi = std::atan2(b, a);
  const double turns = static_cast<double>(k) * two_pi;
  // Even k adds the angle of the point, odd k subtracts it.
  const double theta = (k % 2 == 0 ? turns + phi : turns - phi) / power;
  const double rho = std::pow(a * a + b * b, exponent);
  a = a + std::cos(theta) * rho;
  b = b + std::sin(theta) * rho;
}

void noise_formula::operator()(double& a, double& b) const {
  const double theta = 2 * (pi * rng_uniform());
  const double rho = rng_uniform();
  a = std::cos(theta) * (rho * a);
  b = std::sin(theta) * (rho * b);
}

// The slice number stays a double: the same value as a 32-bit truncation where
// that is defined, and no overflow for large slice counts.
void pie_formula::operator()(double& a, double& b) const {
  // Adding 0.5 before truncation rounds to the nearest slice: with 6 slices, a draw of 0.95 gives
  // 6.2, slice 6, which lands at the same angle as slice 0.
  const double slice = std::trunc(rng_uniform() * slices + 0.5);
  const double theta = (full_angle() * thickness + slice * two_pi) / slices + rotation;
  const double rho = rng_uniform();
  a = std::cos(theta) * rho;
  b = std::sin(theta) * rho;
}

preblur_plane_formula::preblur_plane_formula() : ring_index(0) {
  for (double& v : ring) v = rng_uniform();
}

void preblur_plane_formula::operator()(double& a, double& b) {
  const double theta = full_angle();
  // The sum uses the ring as filled by earlier calls or the constructor; the draw made now first
  // counts on the next call.
  const double s = ring[0] + ring[1] + ring[2] + ring[3] - 2;
  ring[ring_index] = rng_uniform();
  // ring_index cycles through 0, 1, 2, 3, so each slot is replaced every fourth call.
  ring_index = (ring_index + 1) % 4;
  a = a + std::cos(theta) * s;
  b = b + std::sin(theta) * s;
}

radial_blur_formula::radial_blur_formula(double angle) : angle(angle), ring_index(0) {
  for (double& v : ring) v = rng_uniform();
}

void radial_blur_formula::operator()(double& a, double& b) {
  const double s = ring[0] + ring[1] + ring[2] + ring[3] - 2;
  ring[ring_index] = rng_uniform();
  ring_index = (ring_index + 1) % 4;
  // angle is in quarter turns: angle 1 gives q = pi/2, a spin of s radians with zoom -1, so the
  // result is the rotated pair less the old pair.
  const double q = angle * half_pi;
  const double r = std::sqrt(a * a + b * b);
  const double phi = std::atan2(b, a) + std::sin(q) * s;
  const double zoom = std::cos(q) * s - 1;
  const double old_a = a, old_b = b;
  a = std::cos(phi) * r + old_a * zoom;
  b = std::sin(phi) * r + old_b * zoom;
}

void rays_formula::operator()(double& a, double& b) const {
  const double t = std::tan(half_angle());
  // The 1e-5 keeps f finite at the origin.
  const double f = 1 / (a * a + b * b + 1e-5);
  a = std::cos(a) * (t * f);
  b = std::sin(b) * (t * f);
}

void square_formula::operator()(double& a, double& b) const {
  a = rng_uniform() - 0.5;
  b = rng_uniform() - 0.5;
}

void twintrian_formula::operator()(double& a, double& b) const {
  const double t = (std::sqrt(a * a + b * b) + 1e-5) * rng_uniform();
  const double s = std::sin(t);
  double d = std::log10(s * s) + std::cos(t);
  // A near-zero or NaN factor is replaced by -30.
  if (std::fabs(d) < 1e-5 || std::isnan(d)) d = -30;
  const double old_a = a;
  a = d * old_a;
  b = (d - s * pi) * old_a;
}

namespace {
// julian and juliascope share their fields; power 0 appends nothing.
template <typename Formula>
void add_julian_plane(xform& map, uint32_t plane, int32_t power, double dist) {
  if (power == 0) return;
  // Unsigned negation: |power| of the smallest 32-bit value is 2^31.
  const uint32_t abs_power = power < 0 ? 0u - static_cast<uint32_t>(power) : static_cast<uint32_t>(power);
  // The last argument is the exponent: power -3 with dist 1 gives abs_power 3 and exponent -1/6.
  append_on_plane<Formula>(map, plane, power, abs_power, dist, dist / power * 0.5);
}
}  // namespace

void add_arch(xform& map, uint32_t plane) { add_plane_only<arch_formula>(map, plane); }
void add_blade(xform& map, uint32_t plane) { add_plane_only<blade_formula>(map, plane); }
void add_blur(xform& map, uint32_t plane) { add_space_or_plane<tf_blur, blur_formula>(map, plane); }
void add_gaussian(xform& map, uint32_t plane) { add_space_or_plane<tf_gaussian, gaussian_formula>(map, plane); }
void add_julian(xform& map, uint32_t plane, int32_t power, double dist) {
  if (power == 0) return;
  // The space form takes the power as a double and only dist; it gets no abs_power or exponent.
  if (plane == plane_none) append<tf_julian>(map, static_cast<double>(power), dist);
  else add_julian_plane<julian_formula>(map, plane, power, dist);
}
void add_juliascope(xform& map, uint32_t plane, int32_t power, double dist) {
  add_julian_plane<juliascope_formula>(map, plane, power, dist);
}
void add_noise(xform& map, uint32_t plane) { add_plane_only<noise_formula>(map, plane); }
void add_pie(xform& map, uint32_t plane, double slices, double rotation, double thickness) {
  add_plane_only<pie_formula>(map, plane, slices, rotation, thickness);
}
void add_preblur(xform& map, uint32_t plane) { add_space_or_plane<tf_preblur, preblur_plane_formula>(map, plane); }
void add_radial_blur(xform& map, uint32_t plane, double angle) {
  add_plane_only<radial_blur_formula>(map, plane, angle);
}
void add_rays(xform& map, uint32_t plane) { add_plane_only<rays_formula>(map, plane); }
void add_square(xform& map, uint32_t plane) { add_plane_only<square_formula>(map, plane); }
void add_twintrian(xform& map, uint32_t plane) { add_plane_only<twintrian_formula>(map, plane); }
