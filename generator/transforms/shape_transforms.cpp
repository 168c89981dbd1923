/*
 * Space transforms that move x, y and z together. cube draws three uniforms per apply; the others
 * draw nothing.
 */
#include "generator/transforms/shape_transforms.h"

#include <cmath>

#include "common/random.h"

uint32_t tf_foci::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  // n = 1/(4e) = e^-x / 2, so n + e is cosh(x) and e - n is sinh(x).
  const double e = std::exp(x) * 0.5, n = 0.25 / e;
  // The denominator is cosh(x) - cos(y) cos(z): a pole where it is 0.
  const double k = 1 / (n + e - std::cos(y) * std::cos(z));
  p.x = (e - n) * k;
  p.y = std::sin(y) * k;
  p.z = std::sin(z) * k;
  return 0;
}

uint32_t tf_gnarl::apply(ifs_point& p) {
  const double a = amplitude, b = inner_scale, pw = weight_prev, nw = weight_next, sw = weight_self;
  // Each round computes all three new values from the previous round's x, y and z before replacing
  // them, so the update is simultaneous.
  double x = p.x, y = p.y, z = p.z;
  for (int i = 0; i < 16; ++i) {
    const double new_y = y - a * std::sin(b * std::sin(nw * z + pw * x + sw * y) + x);
    const double new_z = z - a * std::sin(b * std::sin(pw * y + nw * x + sw * z) + y);
    const double new_x = x - a * std::sin(b * std::sin(pw * z + nw * y + sw * x) + z);
    x = new_x;
    y = new_y;
    z = new_z;
  }
  p.x = x;
  p.y = y;
  p.z = z;
  return 0;
}

uint32_t tf_waves2::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  p.x = x + amp_x * std::sin(freq_x * y);
  p.y = y + amp_y * std::sin(freq_y * z);
  p.z = z + amp_z * std::sin(freq_z * x);
  return 0;
}

uint32_t tf_cube::apply(ifs_point& p) {
  // The draws are made in separate statements, so x, y and z take the first, second and third
  // draw.
  const double u1 = rng_uniform();
  const double u2 = rng_uniform();
  const double u3 = rng_uniform();
  p.x = p.x + (u1 - 0.5) * size_x;
  p.y = p.y + (u2 - 0.5) * size_y;
  p.z = p.z + (u3 - 0.5) * size_z;
  return 0;
}
