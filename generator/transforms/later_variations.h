// The space forms of the later flame variations: each works on x, y and z
// together and leaves w, the colour, the radius and the flags alone. julian,
// blur, preblur and gaussian draw from the shared generator at every apply.
#pragma once

#include <cstdint>

#include "generator/transforms/transform.h"
#include "generator/transforms/xform.h"

class tf_julian final : public transform {
 public:
  tf_julian(double power, double dist);
  uint32_t apply(ifs_point& p) override;
  double inv_power;  // 1 / power
  double exponent;   // applied to x^2 + y^2 + z^2
  double abs_power;  // branch count
};

// A random point: radius uniform in [0, 1], two uniform angles.
class tf_blur final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

// Moves the point by a pseudo-normal amount (six uniforms less 3) in a random
// direction; the ring keeps the last six draws so that each call draws one anew.
class tf_preblur final : public transform {
 public:
  tf_preblur();  // fills the ring: six draws while the script is read
  uint32_t apply(ifs_point& p) override;
  int32_t ring_index;
  double ring[6];
};

class tf_cross final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

// A random point at a pseudo-normal distance; y and z get the same value.
class tf_gaussian final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_elliptic final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

// Moves each coordinate away from 0 by its own shift.
class tf_splits final : public transform {
 public:
  tf_splits(double shift_x, double shift_y, double shift_z) : shift_x(shift_x), shift_y(shift_y), shift_z(shift_z) {}
  uint32_t apply(ifs_point& p) override;
  double shift_x, shift_y, shift_z;
};

// The splits command with three numbers: always the space form.
void add_splits(xform& map, double shift_x, double shift_y, double shift_z);
