// Non-linear transforms of the program's own that work on x, y and z together:
// foci, sixteen rounds of coupled sine feedback (gnarl), a sine displacement of
// each coordinate by the next (waves2) and a random offset inside a box (cube).
// Every apply changes x, y and z only.
#pragma once

#include <cstdint>

#include "generator/transforms/transform.h"

class tf_foci final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_gnarl final : public transform {
 public:
  tf_gnarl(double amplitude, double inner_scale, double weight_prev, double weight_next, double weight_self)
      : amplitude(amplitude), inner_scale(inner_scale), weight_prev(weight_prev), weight_next(weight_next),
        weight_self(weight_self) {}
  uint32_t apply(ifs_point& p) override;
  double amplitude, inner_scale, weight_prev, weight_next, weight_self;
};

class tf_waves2 final : public transform {
 public:
  tf_waves2(double freq_x, double freq_y, double freq_z, double amp_x, double amp_y, double amp_z)
      : freq_x(freq_x), freq_y(freq_y), freq_z(freq_z), amp_x(amp_x), amp_y(amp_y), amp_z(amp_z) {}
  uint32_t apply(ifs_point& p) override;
  double freq_x, freq_y, freq_z, amp_x, amp_y, amp_z;
};

// Three uniform draws per apply, for x, y and z in this order.
class tf_cube final : public transform {
 public:
  tf_cube(double size_x, double size_y, double size_z) : size_x(size_x), size_y(size_y), size_z(size_z) {}
  uint32_t apply(ifs_point& p) override;
  double size_x, size_y, size_z;
};
