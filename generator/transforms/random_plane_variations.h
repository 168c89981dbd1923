// Later flame variations on one coordinate plane that draw from the shared
// generator at every apply: thirteen families. blur, gaussian, julian and
// preblur also have space forms. preblur and radial_blur keep a ring of their
// own last four draws, filled by their constructors while the script is read.
#pragma once

#include <cstdint>

#include "generator/transforms/plane_form.h"
#include "generator/transforms/xform.h"

struct arch_formula {
  void operator()(double& a, double& b) const;
};
struct blade_formula {
  void operator()(double& a, double& b) const;
};
struct blur_formula {
  void operator()(double& a, double& b) const;
};
struct gaussian_formula {
  void operator()(double& a, double& b) const;
};
// power is never 0 (no object is made for it); abs_power holds |power| even
// for the smallest 32-bit power.
struct julian_formula {
  int32_t power;
  uint32_t abs_power;
  double dist, exponent;
  void operator()(double& a, double& b) const;
};
struct juliascope_formula {
  int32_t power;
  uint32_t abs_power;
  double dist, exponent;
  void operator()(double& a, double& b) const;
};
struct noise_formula {
  void operator()(double& a, double& b) const;
};
struct pie_formula {
  double slices, rotation, thickness;
  void operator()(double& a, double& b) const;
};
struct preblur_plane_formula {
  preblur_plane_formula();  // four draws
  void operator()(double& a, double& b);
  int32_t ring_index;
  double ring[4];
};
struct radial_blur_formula {
  explicit radial_blur_formula(double angle);  // four draws
  void operator()(double& a, double& b);
  double angle;  // in quarter turns
  double ring[4];
  uint32_t ring_index;
};
struct rays_formula {
  void operator()(double& a, double& b) const;
};
struct square_formula {
  void operator()(double& a, double& b) const;
};
struct twintrian_formula {
  void operator()(double& a, double& b) const;
};

using tf_arch_xy = on_plane<arch_formula, pair_xy>;
using tf_arch_xz = on_plane<arch_formula, pair_xz>;
using tf_arch_yz = on_plane<arch_formula, pair_yz>;
using tf_blade_xy = on_plane<blade_formula, pair_xy>;
using tf_blade_xz = on_plane<blade_formula, pair_xz>;
using tf_blade_yz = on_plane<blade_formula, pair_yz>;
using tf_blur_xy = on_plane<blur_formula, pair_xy>;
using tf_blur_xz = on_plane<blur_formula, pair_xz>;
using tf_blur_yz = on_plane<blur_formula, pair_yz>;
using tf_gaussian_xy = on_plane<gaussian_formula, pair_xy>;
using tf_gaussian_xz = on_plane<gaussian_formula, pair_xz>;
using tf_gaussian_yz = on_plane<gaussian_formula, pair_yz>;
using tf_julian_xy = on_plane<julian_formula, pair_xy>;
using tf_julian_xz = on_plane<julian_formula, pair_xz>;
using tf_julian_yz = on_plane<julian_formula, pair_yz>;
using tf_juliascope_xy = on_plane<juliascope_formula, pair_xy>;
using tf_juliascope_xz = on_plane<juliascope_formula, pair_xz>;
using tf_juliascope_yz = on_plane<juliascope_formula, pair_yz>;
using tf_noise_xy = on_plane<noise_formula, pair_xy>;
using tf_noise_xz = on_plane<noise_formula, pair_xz>;
using tf_noise_yz = on_plane<noise_formula, pair_yz>;
using tf_pie_xy = on_plane<pie_formula, pair_xy>;
using tf_pie_xz = on_plane<pie_formula, pair_xz>;
using tf_pie_yz = on_plane<pie_formula, pair_yz>;
using tf_preblur_xy = on_plane<preblur_plane_formula, pair_xy>;
using tf_preblur_xz = on_plane<preblur_plane_formula, pair_xz>;
using tf_preblur_yz = on_plane<preblur_plane_formula, pair_yz>;
using tf_radial_blur_xy = on_plane<radial_blur_formula, pair_xy>;
using tf_radial_blur_xz = on_plane<radial_blur_formula, pair_xz>;
using tf_radial_blur_yz = on_plane<radial_blur_formula, pair_yz>;
using tf_rays_xy = on_plane<rays_formula, pair_xy>;
using tf_rays_xz = on_plane<rays_formula, pair_xz>;
using tf_rays_yz = on_plane<rays_formula, pair_yz>;
using tf_square_xy = on_plane<square_formula, pair_xy>;
using tf_square_xz = on_plane<square_formula, pair_xz>;
using tf_square_yz = on_plane<square_formula, pair_yz>;
using tf_twintrian_xy = on_plane<twintrian_formula, pair_xy>;
using tf_twintrian_xz = on_plane<twintrian_formula, pair_xz>;
using tf_twintrian_yz = on_plane<twintrian_formula, pair_yz>;

// Adders: plane 1 to 3 append the plane form; plane 0 appends the space form of
// blur, gaussian, julian and preblur and nothing for the others. julian and
// juliascope append nothing for power 0 (the factory's 32-bit truncation of the
// script's number, which gives 0 for NaN).
void add_arch(xform& map, uint32_t plane);
void add_blade(xform& map, uint32_t plane);
void add_blur(xform& map, uint32_t plane);
void add_gaussian(xform& map, uint32_t plane);
void add_julian(xform& map, uint32_t plane, int32_t power, double dist);
void add_juliascope(xform& map, uint32_t plane, int32_t power, double dist);
void add_noise(xform& map, uint32_t plane);
void add_pie(xform& map, uint32_t plane, double slices, double rotation, double thickness);
void add_preblur(xform& map, uint32_t plane);
void add_radial_blur(xform& map, uint32_t plane, double angle);
void add_rays(xform& map, uint32_t plane);
void add_square(xform& map, uint32_t plane);
void add_twintrian(xform& map, uint32_t plane);
