// The classic flame variations carried into three dimensions: each formula also
// moves z, in a way of its own per family. None draws random numbers; every
// apply changes x, y and z only.
#pragma once

#include <cstdint>

#include "generator/transforms/transform.h"
#include "generator/transforms/xform.h"

// Keeps the direction of the point and raises its distance from the origin to
// the power `exponent`; points within 0.01 of the origin stay where they are.
class tf_power final : public transform {
 public:
  explicit tf_power(double exponent) : exponent(exponent) {}
  uint32_t apply(ifs_point& p) override;
  double exponent;
};

class tf_sinusoidal final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

// asin of each coordinate clamped to [-1, 1]; a NaN becomes -1 first.
class tf_asinusoidal final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_spherical final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_swirl final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_horseshoe final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_polar final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_handkerchief final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_heart final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_disc final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_spiral final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_hyperbolic final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_diamond final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_ex final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

// Always the first square root: the space form draws nothing.
class tf_julia final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

// Scales by quadrant of (x, y); z takes the product of both factors.
class tf_bent final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_waves final : public transform {
 public:
  tf_waves(double amplitude, double wavelength_sq) : amplitude(amplitude), wavelength_sq(wavelength_sq) {}
  uint32_t apply(ifs_point& p) override;
  double amplitude, wavelength_sq;
};

class tf_fisheye final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_popcorn final : public transform {
 public:
  explicit tf_popcorn(double strength) : strength(strength) {}
  uint32_t apply(ifs_point& p) override;
  double strength;
};

class tf_exponential final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_cosine final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

// Adders of the space forms that take numbers: `power` 1 and a NaN append
// nothing; `waves` appends nothing when the wavelength squared is 0 (or NaN).
void add_power(xform& map, double exponent);
void add_waves(xform& map, double amplitude, double wavelength);
