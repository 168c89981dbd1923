// More later flame variations on one coordinate plane: ten deterministic
// families. elliptic and splits also have space forms.
#pragma once

#include <cstdint>

#include "generator/transforms/plane_form.h"
#include "generator/transforms/xform.h"

// The angle is in radians; the adder stores its sine and cos(angle) * dist.
struct perspective_formula {
  double angle, dist, sin_angle, cos_dist;
  void operator()(double& a, double& b) const;
};
struct rectangles_formula {
  double size_a, size_b;
  void operator()(double& a, double& b) const;
};
struct rings_formula {
  double spacing;
  void operator()(double& a, double& b) const;
};
// dx = spacing * spacing + 1e-5, stored by the adder.
struct rings2_formula {
  double spacing, dx;
  void operator()(double& a, double& b) const;
};
struct secant2_formula {
  double factor;
  void operator()(double& a, double& b) const;
};
struct tangent_formula {
  void operator()(double& a, double& b) const;
};
struct bipolar_formula {
  double shift;
  void operator()(double& a, double& b) const;
};
struct elliptic_formula {
  void operator()(double& a, double& b) const;
};
struct elliptic_kelbrin_formula {
  void operator()(double& a, double& b) const;
};
struct splits_formula {
  double shift_a, shift_b;
  void operator()(double& a, double& b) const;
};

using tf_perspective_xy = on_plane<perspective_formula, pair_xy>;
using tf_perspective_xz = on_plane<perspective_formula, pair_xz>;
using tf_perspective_yz = on_plane<perspective_formula, pair_yz>;
using tf_rectangles_xy = on_plane<rectangles_formula, pair_xy>;
using tf_rectangles_xz = on_plane<rectangles_formula, pair_xz>;
using tf_rectangles_yz = on_plane<rectangles_formula, pair_yz>;
using tf_rings_xy = on_plane<rings_formula, pair_xy>;
using tf_rings_xz = on_plane<rings_formula, pair_xz>;
using tf_rings_yz = on_plane<rings_formula, pair_yz>;
using tf_rings2_xy = on_plane<rings2_formula, pair_xy>;
using tf_rings2_xz = on_plane<rings2_formula, pair_xz>;
using tf_rings2_yz = on_plane<rings2_formula, pair_yz>;
using tf_secant2_xy = on_plane<secant2_formula, pair_xy>;
using tf_secant2_xz = on_plane<secant2_formula, pair_xz>;
using tf_secant2_yz = on_plane<secant2_formula, pair_yz>;
using tf_tangent_xy = on_plane<tangent_formula, pair_xy>;
using tf_tangent_xz = on_plane<tangent_formula, pair_xz>;
using tf_tangent_yz = on_plane<tangent_formula, pair_yz>;
using tf_bipolar_xy = on_plane<bipolar_formula, pair_xy>;
using tf_bipolar_xz = on_plane<bipolar_formula, pair_xz>;
using tf_bipolar_yz = on_plane<bipolar_formula, pair_yz>;
using tf_elliptic_xy = on_plane<elliptic_formula, pair_xy>;
using tf_elliptic_xz = on_plane<elliptic_formula, pair_xz>;
using tf_elliptic_yz = on_plane<elliptic_formula, pair_yz>;
using tf_elliptic_kelbrin_xy = on_plane<elliptic_kelbrin_formula, pair_xy>;
using tf_elliptic_kelbrin_xz = on_plane<elliptic_kelbrin_formula, pair_xz>;
using tf_elliptic_kelbrin_yz = on_plane<elliptic_kelbrin_formula, pair_yz>;
using tf_splits_xy = on_plane<splits_formula, pair_xy>;
using tf_splits_xz = on_plane<splits_formula, pair_xz>;
using tf_splits_yz = on_plane<splits_formula, pair_yz>;

// sqrt(1 + v) - 1, through a rational form near 0.
double sqrt1pm1(double v);

// Adders: plane 1 to 3 append the plane form (no identity is skipped); plane 0
// appends the space form of elliptic and nothing for the others.
void add_perspective(xform& map, uint32_t plane, double angle, double dist);
void add_rectangles(xform& map, uint32_t plane, double size_a, double size_b);
void add_rings(xform& map, uint32_t plane, double spacing);
void add_rings2(xform& map, uint32_t plane, double spacing);
void add_secant2(xform& map, uint32_t plane, double factor);
void add_tangent(xform& map, uint32_t plane);
void add_bipolar(xform& map, uint32_t plane, double shift);
void add_elliptic(xform& map, uint32_t plane);
void add_elliptic_kelbrin(xform& map, uint32_t plane);
// splits with two numbers; with three it is the space form (add_splits).
void add_splits_on_plane(xform& map, uint32_t plane, double shift_a, double shift_b);
