// Affine maps, rotations in three and four dimensions, the 4-D radial power and
// the centre pair. Each class keeps what its adder prepared; apply does no angle
// work, no allocation and no lookup, since it runs at every chaos-game step.
#pragma once

#include <cmath>
#include <cstdint>

#include "generator/transforms/plane_form.h"
#include "generator/transforms/transform.h"
#include "generator/transforms/xform.h"

// The centre stored by the most recent `center` applied in any map; `decenter`
// adds it back. Shared by all maps for the whole run.
struct center_state {
  double x = 0.0, y = 0.0, z = 0.0;
};
extern center_state global_center;
void reset_global_center();

// Degrees to radians reduced to [0, 2 pi) in the order the adders use; NaN for
// an angle that is not finite.
double rotation_angle(double degrees);

class tf_scale final : public transform {
 public:
  tf_scale(double sx, double sy, double sz) : sx(sx), sy(sy), sz(sz) {}
  uint32_t apply(ifs_point& p) override;
  double sx, sy, sz;
};

class tf_scale4d final : public transform {
 public:
  tf_scale4d(double sx, double sy, double sz, double sw) : sx(sx), sy(sy), sz(sz), sw(sw) {}
  uint32_t apply(ifs_point& p) override;
  double sx, sy, sz, sw;
};

class tf_translate final : public transform {
 public:
  tf_translate(double tx, double ty, double tz) : tx(tx), ty(ty), tz(tz) {}
  uint32_t apply(ifs_point& p) override;
  double tx, ty, tz;
};

class tf_translate4d final : public transform {
 public:
  tf_translate4d(double tx, double ty, double tz, double tw) : tx(tx), ty(ty), tz(tz), tw(tw) {}
  uint32_t apply(ifs_point& p) override;
  double tx, ty, tz, tw;
};

class tf_linear final : public transform {
 public:
  tf_linear(double sx, double sy, double sz, double tx, double ty, double tz)
      : sx(sx), sy(sy), sz(sz), tx(tx), ty(ty), tz(tz) {}
  uint32_t apply(ifs_point& p) override;
  double sx, sy, sz, tx, ty, tz;
};

class tf_matrixmul final : public transform {
 public:
  explicit tf_matrixmul(const double (&m)[9])
      : m11(m[0]), m12(m[1]), m13(m[2]), m21(m[3]), m22(m[4]), m23(m[5]), m31(m[6]), m32(m[7]), m33(m[8]) {}
  uint32_t apply(ifs_point& p) override;
  double m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

// Rotation about an arbitrary axis: the vector part of q p q*.
class tf_quaternion_rotate final : public transform {
 public:
  tf_quaternion_rotate(double qw, double qx, double qy, double qz) : qw(qw), qx(qx), qy(qy), qz(qz) {}
  uint32_t apply(ifs_point& p) override;
  double qw, qx, qy, qz;
};

// Rotation in one coordinate plane, a towards b; both new values come from the old ones.
struct plane_rotation {
  double cos_angle, sin_angle;
  void operator()(double& a, double& b) const {
    const double c = cos_angle, s = sin_angle, old_a = a, old_b = b;
    a = c * old_a - s * old_b;
    b = c * old_b + s * old_a;
  }
};
// About x: y towards z. About y: z towards x. About z: x towards y.
using tf_complex_rotatex = on_plane<plane_rotation, pair_yz>;
using tf_complex_rotatey = on_plane<plane_rotation, coordinate_pair<&ifs_point::z, &ifs_point::x>>;
using tf_complex_rotatez = on_plane<plane_rotation, pair_xy>;
// The 4-D turns keep one pair and turn the other with w: xy turns z-w, yz turns
// x-w, xz turns y-w.
using tf_complex_rotatexy = on_plane<plane_rotation, coordinate_pair<&ifs_point::w, &ifs_point::z>>;
using tf_complex_rotateyz = on_plane<plane_rotation, coordinate_pair<&ifs_point::w, &ifs_point::x>>;
using tf_complex_rotatexz = on_plane<plane_rotation, coordinate_pair<&ifs_point::w, &ifs_point::y>>;

// Changes the length of (x, y, z, w) to its power `exponent`, keeping the direction.
class tf_power4d final : public transform {
 public:
  explicit tf_power4d(double exponent) : exponent(exponent) {}
  uint32_t apply(ifs_point& p) override;
  double exponent;
};

class tf_center final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_decenter final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

// Adders: append one object to the map, or nothing when the numbers give the
// identity (a NaN counts as the identity value). Angles are in degrees; an angle
// that is not finite appends nothing (the script refuses it before).
void add_scale(xform& map, double s);
void add_scale(xform& map, double sx, double sy, double sz);
void add_scale4d(xform& map, double sx, double sy, double sz, double sw);
void add_translate(xform& map, double tx, double ty, double tz);
void add_translate4d(xform& map, double tx, double ty, double tz, double tw);
void add_linear(xform& map, double sx, double sy, double sz, double tx, double ty, double tz);
void add_matrixmul(xform& map, const double (&m)[9]);
void add_quaternion_rotate(xform& map, double ax, double ay, double az, double degrees);
void add_complex_rotatex(xform& map, double degrees);
void add_complex_rotatey(xform& map, double degrees);
void add_complex_rotatez(xform& map, double degrees);
void add_complex_rotatexy(xform& map, double degrees);
void add_complex_rotateyz(xform& map, double degrees);
void add_complex_rotatexz(xform& map, double degrees);
void add_power4d(xform& map, double exponent);
void add_center(xform& map);
void add_decenter(xform& map);
