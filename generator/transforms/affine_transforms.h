// Affine maps, rotations in three and four dimensions, the 4-D radial power and
// the centre pair. Each class keeps what its adder prepared; apply does no angle
// work, no allocation and no lookup, since it runs at every chaos-game step.
#pragma once

#include <cmath>
#include <cstdint>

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
  uint32_t apply(ifs_point& p) override {
    p.x = p.x * sx; p.y = p.y * sy; p.z = p.z * sz;
    return 0;
  }
  double sx, sy, sz;
};

class tf_scale4d final : public transform {
 public:
  tf_scale4d(double sx, double sy, double sz, double sw) : sx(sx), sy(sy), sz(sz), sw(sw) {}
  uint32_t apply(ifs_point& p) override {
    p.x = p.x * sx; p.y = p.y * sy; p.z = p.z * sz; p.w = p.w * sw;
    return 0;
  }
  double sx, sy, sz, sw;
};

class tf_translate final : public transform {
 public:
  tf_translate(double tx, double ty, double tz) : tx(tx), ty(ty), tz(tz) {}
  uint32_t apply(ifs_point& p) override {
    p.x = p.x + tx; p.y = p.y + ty; p.z = p.z + tz;
    return 0;
  }
  double tx, ty, tz;
};

class tf_translate4d final : public transform {
 public:
  tf_translate4d(double tx, double ty, double tz, double tw) : tx(tx), ty(ty), tz(tz), tw(tw) {}
  uint32_t apply(ifs_point& p) override {
    p.x = p.x + tx; p.y = p.y + ty; p.z = p.z + tz; p.w = p.w + tw;
    return 0;
  }
  double tx, ty, tz, tw;
};

class tf_linear final : public transform {
 public:
  tf_linear(double sx, double sy, double sz, double tx, double ty, double tz)
      : sx(sx), sy(sy), sz(sz), tx(tx), ty(ty), tz(tz) {}
  uint32_t apply(ifs_point& p) override {
    p.x = sx * p.x + tx; p.y = sy * p.y + ty; p.z = sz * p.z + tz;
    return 0;
  }
  double sx, sy, sz, tx, ty, tz;
};

class tf_matrixmul final : public transform {
 public:
  explicit tf_matrixmul(const double (&m)[9])
      : m11(m[0]), m12(m[1]), m13(m[2]), m21(m[3]), m22(m[4]), m23(m[5]), m31(m[6]), m32(m[7]), m33(m[8]) {}
  uint32_t apply(ifs_point& p) override {
    const double x = p.x, y = p.y, z = p.z;
    p.x = (x * m11 + y * m12) + z * m13;
    p.y = (x * m21 + y * m22) + z * m23;
    p.z = (x * m31 + y * m32) + z * m33;
    return 0;
  }
  double m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

// Rotation about an arbitrary axis: the vector part of q p q*.
class tf_quaternion_rotate final : public transform {
 public:
  tf_quaternion_rotate(double qw, double qx, double qy, double qz) : qw(qw), qx(qx), qy(qy), qz(qz) {}
  uint32_t apply(ifs_point& p) override {
    const double x = p.x, y = p.y, z = p.z;
    const double t0 = -(x * qx) - y * qy - z * qz;
    const double t1 = z * qy + qw * x - qz * y;
    const double t2 = qw * y - z * qx + qz * x;
    const double t3 = qw * z + y * qx - qy * x;
    p.x = qw * t1 - qx * t0 - qz * t2 + qy * t3;
    p.y = qz * t1 - qy * t0 + qw * t2 - qx * t3;
    p.z = qx * t2 - (qy * t1 + qz * t0) + qw * t3;
    return 0;
  }
  double qw, qx, qy, qz;
};

// Rotations in one coordinate plane; both new values come from the old ones.
class plane_rotation : public transform {
 public:
  plane_rotation(double cos_angle, double sin_angle) : cos_angle(cos_angle), sin_angle(sin_angle) {}
  double cos_angle, sin_angle;
};

// About x: y towards z.
class tf_complex_rotatex final : public plane_rotation {
 public:
  using plane_rotation::plane_rotation;
  uint32_t apply(ifs_point& p) override {
    const double c = cos_angle, s = sin_angle, y = p.y, z = p.z;
    p.y = c * y - s * z; p.z = c * z + s * y;
    return 0;
  }
};

// About y: z towards x.
class tf_complex_rotatey final : public plane_rotation {
 public:
  using plane_rotation::plane_rotation;
  uint32_t apply(ifs_point& p) override {
    const double c = cos_angle, s = sin_angle, x = p.x, z = p.z;
    p.x = c * x + s * z; p.z = c * z - s * x;
    return 0;
  }
};

// About z: x towards y.
class tf_complex_rotatez final : public plane_rotation {
 public:
  using plane_rotation::plane_rotation;
  uint32_t apply(ifs_point& p) override {
    const double c = cos_angle, s = sin_angle, x = p.x, y = p.y;
    p.x = c * x - s * y; p.y = c * y + s * x;
    return 0;
  }
};

// Keeps x and y, turns the z-w plane.
class tf_complex_rotatexy final : public plane_rotation {
 public:
  using plane_rotation::plane_rotation;
  uint32_t apply(ifs_point& p) override {
    const double c = cos_angle, s = sin_angle, z = p.z, w = p.w;
    p.w = c * w - s * z; p.z = c * z + s * w;
    return 0;
  }
};

// Keeps y and z, turns the x-w plane.
class tf_complex_rotateyz final : public plane_rotation {
 public:
  using plane_rotation::plane_rotation;
  uint32_t apply(ifs_point& p) override {
    const double c = cos_angle, s = sin_angle, x = p.x, w = p.w;
    p.x = c * x + s * w; p.w = c * w - s * x;
    return 0;
  }
};

// Keeps x and z, turns the y-w plane.
class tf_complex_rotatexz final : public plane_rotation {
 public:
  using plane_rotation::plane_rotation;
  uint32_t apply(ifs_point& p) override {
    const double c = cos_angle, s = sin_angle, y = p.y, w = p.w;
    p.w = c * w - s * y; p.y = c * y + s * w;
    return 0;
  }
};

// Changes the length of (x, y, z, w) to its power `exponent`, keeping the direction.
class tf_power4d final : public transform {
 public:
  explicit tf_power4d(double exponent) : exponent(exponent) {}
  uint32_t apply(ifs_point& p) override;
  double exponent;
};

class tf_center final : public transform {
 public:
  uint32_t apply(ifs_point& p) override {
    global_center = {p.x, p.y, p.z};
    p.x = 0.0; p.y = 0.0; p.z = 0.0;
    return 0;
  }
};

class tf_decenter final : public transform {
 public:
  uint32_t apply(ifs_point& p) override {
    p.x = p.x + global_center.x; p.y = p.y + global_center.y; p.z = p.z + global_center.z;
    return 0;
  }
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
