/*
 * Implements the affine, rotation, radial power and centre transforms and their adders. Most
 * adders first use same_as to skip identity values, so a map gets nothing for a no-op, and store
 * only what apply needs, leaving apply to do plain arithmetic. Rotation adders pass degrees
 * through rotation_angle and take cos and sin once. tf_center and tf_decenter share global_center:
 * a center records the point and moves it to the origin, and a later decenter in any map adds that
 * stored point back. reset_global_center puts the stored centre back at the origin.
 */
#include "generator/transforms/affine_transforms.h"

#include <cmath>
#include <limits>
#include <memory>

#include "generator/transforms/adder_support.h"

// One instance for every map, so the order in which maps apply center and decenter decides what
// decenter adds.
center_state global_center;

void reset_global_center() { global_center = center_state(); }

namespace {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
// Beyond this many turns whole-turn steps would take too long (or, for huge
// angles, never end); such angles are first brought below one turn by fmod.
// Every angle below it is reduced step by step, so its result stays the same.
constexpr double stepped_reduction_limit = two_pi * 1048576.0;

// Appends the plane rotation of class T unless the angle reduces to 0 or is not finite.
template <typename T>
void add_plane_rotation(xform& map, double degrees) {
  // Reducing first means a whole number of turns, such as 360 or -720 degrees, comes out as
  // exactly 0 and appends nothing.
  const double a = rotation_angle(degrees);
  if (std::isnan(a) || a == 0.0) return;
  append<T>(map, std::cos(a), std::sin(a));
}

}  // namespace

double rotation_angle(double degrees) {
  if (!std::isfinite(degrees)) return std::numeric_limits<double>::quiet_NaN();
  // Multiplying by 1/360 and pi and then doubling gives degrees times pi over 180 with one fixed
  // rounding order: 90 gives 0.25 pi, then pi / 2.
  double a = degrees * 0.002777777777777778 * pi;
  a = a + a;
  // The loops below then add or subtract whole turns: -90 degrees, or -pi / 2, is raised to 3 pi /
  // 2.
  if (std::fabs(a) > stepped_reduction_limit) a = std::fmod(a, two_pi);
  while (a < 0) a += two_pi;
  while (a >= two_pi) a -= two_pi;
  return a;
}

uint32_t tf_scale::apply(ifs_point& p) {
  p.x = p.x * sx; p.y = p.y * sy; p.z = p.z * sz;
  return 0;
}

uint32_t tf_scale4d::apply(ifs_point& p) {
  p.x = p.x * sx; p.y = p.y * sy; p.z = p.z * sz; p.w = p.w * sw;
  return 0;
}

uint32_t tf_translate::apply(ifs_point& p) {
  p.x = p.x + tx; p.y = p.y + ty; p.z = p.z + tz;
  return 0;
}

uint32_t tf_translate4d::apply(ifs_point& p) {
  p.x = p.x + tx; p.y = p.y + ty; p.z = p.z + tz; p.w = p.w + tw;
  return 0;
}

uint32_t tf_linear::apply(ifs_point& p) {
  p.x = sx * p.x + tx; p.y = sy * p.y + ty; p.z = sz * p.z + tz;
  return 0;
}

uint32_t tf_matrixmul::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  // m is row-major: m[0], m[1], m[2] form the row that gives the new x. The brackets fix the order
  // of the additions.
  p.x = (x * m11 + y * m12) + z * m13;
  p.y = (x * m21 + y * m22) + z * m23;
  p.z = (x * m31 + y * m32) + z * m33;
  return 0;
}

uint32_t tf_quaternion_rotate::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z;
  // t0 to t3 are the quaternion product q times (0, x, y, z), t0 its scalar part; the three
  // outputs multiply that by the conjugate of q and keep the vector part.
  const double t0 = -(x * qx) - y * qy - z * qz;
  const double t1 = z * qy + qw * x - qz * y;
  const double t2 = qw * y - z * qx + qz * x;
  const double t3 = qw * z + y * qx - qy * x;
  p.x = qw * t1 - qx * t0 - qz * t2 + qy * t3;
  p.y = qz * t1 - qy * t0 + qw * t2 - qx * t3;
  p.z = qx * t2 - (qy * t1 + qz * t0) + qw * t3;
  return 0;
}

uint32_t tf_center::apply(ifs_point& p) {
  // Stores the point for a later decenter, then moves it to the origin.
  global_center = {p.x, p.y, p.z};
  p.x = 0.0; p.y = 0.0; p.z = 0.0;
  return 0;
}

uint32_t tf_decenter::apply(ifs_point& p) {
  p.x = p.x + global_center.x; p.y = p.y + global_center.y; p.z = p.z + global_center.z;
  return 0;
}

uint32_t tf_power4d::apply(ifs_point& p) {
  const double x = p.x, y = p.y, z = p.z, w = p.w;
  // r, r2 and r3 are the lengths of (x, y, z, w), (y, z, w) and (z, w), which give the three
  // hyperspherical angles below.
  const double r = std::sqrt(x * x + y * y + z * z + w * w);
  const double r2 = std::sqrt(y * y + z * z + w * w);
  const double r3 = std::sqrt(z * z + w * w);
  // Any zero length leaves the point unchanged, including a point with z = w = 0 such as (2, 0, 0,
  // 0).
  if (r == 0.0 || r2 == 0.0 || r3 == 0.0) return 0;
  const double p1 = std::acos(x / r);
  const double p2 = std::acos(y / r2);
  double p3 = std::acos(z / r3);
  // acos only gives [0, pi]; a negative w selects the other half of the last circle.
  if (w < 0) p3 = 2 * pi - p3;
  // The point is rebuilt from the same angles with its length raised to the exponent: length 2
  // with exponent 3 becomes 8.
  const double k = std::pow(r, exponent);
  p.x = std::cos(p1) * k;
  p.y = std::cos(p2) * (std::sin(p1) * k);
  p.z = std::cos(p3) * (std::sin(p2) * (std::sin(p1) * k));
  p.w = std::sin(p3) * (std::sin(p2) * (std::sin(p1) * k));
  return 0;
}

void add_scale(xform& map, double s) {
  // An s of 1 or NaN appends nothing.
  if (same_as(s, 1.0)) return;
  append<tf_scale>(map, s, s, s);
}

void add_scale(xform& map, double sx, double sy, double sz) {
  if (same_as(sx, 1.0) && same_as(sy, 1.0) && same_as(sz, 1.0)) return;
  append<tf_scale>(map, sx, sy, sz);
}

void add_scale4d(xform& map, double sx, double sy, double sz, double sw) {
  if (same_as(sx, 1.0) && same_as(sy, 1.0) && same_as(sz, 1.0) && same_as(sw, 1.0)) return;
  append<tf_scale4d>(map, sx, sy, sz, sw);
}

void add_translate(xform& map, double tx, double ty, double tz) {
  if (same_as(tx, 0.0) && same_as(ty, 0.0) && same_as(tz, 0.0)) return;
  append<tf_translate>(map, tx, ty, tz);
}

void add_translate4d(xform& map, double tx, double ty, double tz, double tw) {
  if (same_as(tx, 0.0) && same_as(ty, 0.0) && same_as(tz, 0.0) && same_as(tw, 0.0)) return;
  append<tf_translate4d>(map, tx, ty, tz, tw);
}

void add_linear(xform& map, double sx, double sy, double sz, double tx, double ty, double tz) {
  if (same_as(sx, 1.0) && same_as(sy, 1.0) && same_as(sz, 1.0) && same_as(tx, 0.0) && same_as(ty, 0.0) &&
      same_as(tz, 0.0))
    return;
  append<tf_linear>(map, sx, sy, sz, tx, ty, tz);
}

void add_matrixmul(xform& map, const double (&m)[9]) {
  // The only adder here without an identity test: every call appends a matrix.
  map.transforms.push_back(std::make_unique<tf_matrixmul>(m));
}

void add_quaternion_rotate(xform& map, double ax, double ay, double az, double degrees) {
  if (same_as(ax, 0.0) && same_as(ay, 0.0) && same_as(az, 0.0)) return;
  // The zero axis was rejected just above, so n is finite for any nonzero axis and normalises it
  // to unit length.
  const double n = 1.0 / std::sqrt(ax * ax + ay * ay + az * az);
  const double a = rotation_angle(degrees);
  if (std::isnan(a) || a == 0.0) return;
  // The quaternion holds half the angle, because q p q* turns the point through twice the angle
  // stored in it.
  const double h = a * 0.5;
  append<tf_quaternion_rotate>(map, std::cos(h), std::sin(h) * (n * ax), std::sin(h) * (n * ay),
                               std::sin(h) * (n * az));
}

void add_complex_rotatex(xform& map, double degrees) { add_plane_rotation<tf_complex_rotatex>(map, degrees); }
void add_complex_rotatey(xform& map, double degrees) { add_plane_rotation<tf_complex_rotatey>(map, degrees); }
void add_complex_rotatez(xform& map, double degrees) { add_plane_rotation<tf_complex_rotatez>(map, degrees); }
void add_complex_rotatexy(xform& map, double degrees) { add_plane_rotation<tf_complex_rotatexy>(map, degrees); }
void add_complex_rotateyz(xform& map, double degrees) { add_plane_rotation<tf_complex_rotateyz>(map, degrees); }
void add_complex_rotatexz(xform& map, double degrees) { add_plane_rotation<tf_complex_rotatexz>(map, degrees); }

void add_power4d(xform& map, double exponent) {
  if (same_as(exponent, 1.0)) return;
  append<tf_power4d>(map, exponent);
}

// center and decenter take no numbers and always append.
void add_center(xform& map) { append<tf_center>(map); }
void add_decenter(xform& map) { append<tf_decenter>(map); }
