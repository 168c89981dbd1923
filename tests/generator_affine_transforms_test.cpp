/*
 * Tests the affine transforms, built through add_transform with a command id and its numbers or
 * through the add_* helpers. Each test fills the fixture's xform and run passes a point through
 * its transforms in order, so the results can be compared with formulas written out here, bit for
 * bit where rounding order matters. Arguments that leave points unchanged append nothing, angles
 * are reduced by whole turns, and non-finite angles append nothing. Generator state is reset
 * before and after each test because center and decenter share global_center.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "generator/generator_state.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/command_ids.h"
#include "generator/transforms/transform_factory.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;

// Colour, radius, reflection, max_radius and draw get values other than zero, so a test can see
// that a transform left them as they were.
ifs_point make_point(double x, double y, double z, double w = 0.0) {
  ifs_point p{};
  p.x = x; p.y = y; p.z = z; p.w = w;
  p.red = 0.25f; p.green = 0.5f; p.blue = 0.75f; p.radius = 0.125f; p.reflection = 0.375f;
  p.max_radius = 2.0f; p.draw = true;
  return p;
}

// The whole-turn reduction written out, as a reference for ordinary angles.
double stepped_angle(double degrees) {
  // Degrees become radians by multiplying by pi and then doubling the product by addition; the
  // loops take away or add whole turns until the angle lies in [0, two_pi), which for very large
  // angles takes many steps, so this reference is used only for ordinary ones.
  double a = degrees * 0.002777777777777778 * pi;
  a = a + a;
  while (a < 0) a += two_pi;
  while (a >= two_pi) a -= two_pi;
  return a;
}

struct affine_fixture : ::testing::Test {
  void SetUp() override { reset_generator_state(); }
  void TearDown() override { reset_generator_state(); }
  xform map;
  ifs_point run(ifs_point p) {
    // Every affine transform's apply is required to return 0.
    for (auto& t : map.transforms) EXPECT_EQ(t->apply(p), 0u);
    return p;
  }
};

}  // namespace

// Each case would leave every point as it was: unit scales, zero shifts, whole turns, a zero angle
// or a zero axis, and also a NaN scale; add_transform still returns true but appends nothing.
TEST_F(affine_fixture, IdentityNumbersAppendNothing) {
  const double nan = std::nan("");
  struct { uint32_t id; std::vector<double> numbers; } cases[] = {
      {id_scale, {1}}, {id_scale, {nan}}, {id_scale, {1, 1, 1}}, {id_scale, {1, 1, 1, 1}}, {id_translate, {0, 0, 0}},
      {id_translate, {0, -0.0, 0, 0}},
      {id_linear, {1, 1, 1, 0, 0, 0}}, {id_power4d, {1}}, {id_rotate_x, {360}}, {id_rotate_z, {0}},
      {id_rotate_xy, {-720}}, {id_rotate_xw, {360}},
      {id_rotate, {0, 0, 0, 90}}, {id_rotate, {0, 0, 1, 360}}, {id_rotate, {0, 0, 1, 0}},
  };
  for (auto& c : cases) {
    xform m;
    ASSERT_TRUE(add_transform(m, c.id, c.numbers, 0)) << c.id;
    EXPECT_TRUE(m.transforms.empty()) << "id " << c.id << " first number " << c.numbers[0];
  }
}

TEST_F(affine_fixture, FormulasMoveOnlyTheirCoordinates) {
  const double c = std::cos(stepped_angle(30)), s = std::sin(stepped_angle(30));
  const double x = 0.5, y = -1.5, z = 2.0, w = 3.0;
  // id_linear takes three factors, then three shifts: x = 0.5 * 2 + 1 = 2, y = -1.5 * 3 + 2 =
  // -2.5, z = 2 * 4 + 3 = 11. The w forms of the axis turns move the same coordinates as the plain
  // ones and keep w, and rotate_xy, yz and xz turn the pair named by neither letter with w.
  struct { uint32_t id; std::vector<double> numbers; double ex, ey, ez, ew; } cases[] = {
      {id_scale, {2}, 1.0, -3.0, 4.0, w},
      {id_scale, {2, 3, 4}, 1.0, -4.5, 8.0, w},
      {id_scale, {2, 3, 4, 5}, 1.0, -4.5, 8.0, 15.0},
      {id_translate, {1, 2, 3}, 1.5, 0.5, 5.0, w},
      {id_translate, {1, 2, 3, 4}, 1.5, 0.5, 5.0, 7.0},
      {id_linear, {2, 3, 4, 1, 2, 3}, 2.0, -2.5, 11.0, w},
      {id_matrixmul, {1, 2, 3, 4, 5, 6, 7, 8, 9}, (x * 1 + y * 2) + z * 3, (x * 4 + y * 5) + z * 6,
       (x * 7 + y * 8) + z * 9, w},
      {id_rotate_x, {30}, x, c * y - s * z, c * z + s * y, w},
      {id_rotate_xw, {30}, x, c * y - s * z, c * z + s * y, w},
      {id_rotate_y, {30}, c * x + s * z, y, c * z - s * x, w},
      {id_rotate_yw, {30}, c * x + s * z, y, c * z - s * x, w},
      {id_rotate_z, {30}, c * x - s * y, c * y + s * x, z, w},
      {id_rotate_zw, {30}, c * x - s * y, c * y + s * x, z, w},
      {id_rotate_xy, {30}, x, y, c * z + s * w, c * w - s * z},
      {id_rotate_yz, {30}, c * x + s * w, y, z, c * w - s * x},
      {id_rotate_xz, {30}, x, c * y + s * w, z, c * w - s * y},
  };
  for (auto& t : cases) {
    map = xform();
    ASSERT_TRUE(add_transform(map, t.id, t.numbers, 0));
    ASSERT_EQ(map.transforms.size(), 1u) << t.id;
    const ifs_point before = make_point(x, y, z, w);
    const ifs_point p = run(before);
    EXPECT_EQ(p.x, t.ex) << t.id;
    EXPECT_EQ(p.y, t.ey) << t.id;
    EXPECT_EQ(p.z, t.ez) << t.id;
    EXPECT_EQ(p.w, t.ew) << t.id;
    // Only the coordinates may change: colour, radius, reflection and draw pass through.
    EXPECT_EQ(p.red, before.red);
    EXPECT_EQ(p.radius, before.radius);
    EXPECT_EQ(p.reflection, before.reflection);
    EXPECT_EQ(p.draw, before.draw);
  }
}

// The plane rotations are one formula over six coordinate pairs: on many points
// and angles they give, bit for bit, the rotations written out coordinate by
// coordinate.
TEST_F(affine_fixture, PlaneRotationsMatchTheirWrittenOutFormulas) {
  uint64_t state = 0x9e3779b97f4a7c15ULL;
  // An xorshift sequence whose signed 64-bit value is scaled by 1e-18, so each number lies within
  // about ±9.23; degrees then lie within about ±461.
  auto next = [&state] {
    state ^= state << 13; state ^= state >> 7; state ^= state << 17;
    return static_cast<double>(static_cast<int64_t>(state)) * 1e-18;
  };
  const uint32_t ids[] = {id_rotate_x, id_rotate_y, id_rotate_z, id_rotate_xy, id_rotate_yz, id_rotate_xz};
  for (int i = 0; i < 2000; ++i) {
    const double degrees = next() * 50.0;
    const double x = next(), y = next(), z = next(), w = next();
    const double a = stepped_angle(degrees), c = std::cos(a), s = std::sin(a);
    for (uint32_t id : ids) {
      map = xform();
      ASSERT_TRUE(add_transform(map, id, {degrees}, 0));
      // A transform is added only when the angle does not reduce to 0, so an empty map means there
      // is nothing to compare.
      if (map.transforms.empty()) continue;  // the angle reduced to 0
      ifs_point e = make_point(x, y, z, w);
      switch (id) {
        case id_rotate_x: e.y = c * y - s * z; e.z = c * z + s * y; break;
        case id_rotate_y: e.x = c * x + s * z; e.z = c * z - s * x; break;
        case id_rotate_z: e.x = c * x - s * y; e.y = c * y + s * x; break;
        case id_rotate_xy: e.w = c * w - s * z; e.z = c * z + s * w; break;
        case id_rotate_yz: e.x = c * x + s * w; e.w = c * w - s * x; break;
        case id_rotate_xz: e.w = c * w - s * y; e.y = c * y + s * w; break;
      }
      const ifs_point p = run(make_point(x, y, z, w));
      ASSERT_EQ(p.x, e.x) << id;
      ASSERT_EQ(p.y, e.y) << id;
      ASSERT_EQ(p.z, e.z) << id;
      ASSERT_EQ(p.w, e.w) << id;
    }
  }
}

// The quaternion rotation and the 4-D power, bit for bit in the written order, at
// points where a regrouped sum would round differently.
TEST_F(affine_fixture, QuaternionAndPower4dKeepTheirOrderOfOperations) {
  const ifs_point points[] = {
      make_point(1.7379118170389019, -1.6701979560396221, -0.48798882384625797, -1.501332459499743),
      make_point(-0.89461131730248233, 2.4681482874670611, -0.1754872050586056, -2.5534497595729997),
      make_point(-0.20485305031759626, -0.9583941106969438, 1.2271440584642388, -2.8998837919420306),
  };
  // The axis (1, 2, 3) is divided by its length, the square root of 14, and the quaternion uses
  // half the reduced 50 degree angle.
  const double n = 1.0 / std::sqrt(1.0 * 1.0 + 2.0 * 2.0 + 3.0 * 3.0);
  const double h = stepped_angle(50) * 0.5;
  const double qw = std::cos(h), qx = std::sin(h) * (n * 1.0), qy = std::sin(h) * (n * 2.0),
               qz = std::sin(h) * (n * 3.0);
  for (const ifs_point& from : points) {
    const double x = from.x, y = from.y, z = from.z, w = from.w;
    map = xform();
    add_quaternion_rotate(map, 1, 2, 3, 50);
    ifs_point p = run(from);
    // t0 to t3 form the product of q with the point taken as a quaternion of zero real part; the
    // lines below multiply by the conjugate. The grouping is written out because floating-point
    // sums give other bits when regrouped.
    const double t0 = -(x * qx) - y * qy - z * qz, t1 = z * qy + qw * x - qz * y;
    const double t2 = qw * y - z * qx + qz * x, t3 = qw * z + y * qx - qy * x;
    EXPECT_EQ(p.x, qw * t1 - qx * t0 - qz * t2 + qy * t3);
    EXPECT_EQ(p.y, qz * t1 - qy * t0 + qw * t2 - qx * t3);
    EXPECT_EQ(p.z, qx * t2 - (qy * t1 + qz * t0) + qw * t3);
    EXPECT_EQ(p.w, w);

    map = xform();
    add_power4d(map, 2.5);
    p = run(from);
    const double r = std::sqrt(x * x + y * y + z * z + w * w), r2 = std::sqrt(y * y + z * z + w * w),
                 r3 = std::sqrt(z * z + w * w);
    // All three points have w below 0, which puts the last angle in the lower half turn.
    const double p1 = std::acos(x / r), p2 = std::acos(y / r2), p3 = 2 * pi - std::acos(z / r3);  // w < 0
    const double k = std::pow(r, 2.5);
    // The angles are not multiplied, so the map keeps the direction and raises the length r to
    // 2.5; each coordinate ends up multiplied by r to the power 1.5.
    EXPECT_EQ(p.x, std::cos(p1) * k);
    EXPECT_EQ(p.y, std::cos(p2) * (std::sin(p1) * k));
    EXPECT_EQ(p.z, std::cos(p3) * (std::sin(p2) * (std::sin(p1) * k)));
    EXPECT_EQ(p.w, std::sin(p3) * (std::sin(p2) * (std::sin(p1) * k)));
  }
}

TEST_F(affine_fixture, RotationsTurnTheRightWay) {
  struct { uint32_t id; double ax, ay, az; ifs_point from; double ex, ey, ez; } cases[] = {
      {id_rotate_x, 0, 0, 0, make_point(0, 1, 0), 0, 0, 1},   // about x: y towards z
      {id_rotate_y, 0, 0, 0, make_point(0, 0, 1), 1, 0, 0},   // about y: z towards x
      {id_rotate_z, 0, 0, 0, make_point(1, 0, 0), 0, 1, 0},   // about z: x towards y
      {id_rotate, 0, 0, 2, make_point(1, 0, 0), 0, 1, 0},   // axis (0, 0, 2) is the z axis
      {id_rotate, 1, 0, 0, make_point(0, 1, 0), 0, 0, 1},
  };
  for (auto& c : cases) {
    map = xform();
    std::vector<double> numbers =
        c.id == id_rotate ? std::vector<double>{c.ax, c.ay, c.az, 90} : std::vector<double>{90};
    ASSERT_TRUE(add_transform(map, c.id, numbers, 0));
    const ifs_point p = run(c.from);
    EXPECT_NEAR(p.x, c.ex, 1e-15) << c.id;
    EXPECT_NEAR(p.y, c.ey, 1e-15) << c.id;
    EXPECT_NEAR(p.z, c.ez, 1e-15) << c.id;
  }
  map = xform();
  add_quaternion_rotate(map, 0, 0, 2, 90);
  auto* q = dynamic_cast<tf_quaternion_rotate*>(map.transforms.at(0).get());
  ASSERT_NE(q, nullptr);
  // A 90 degree turn about z stores cos(45°) as the real part and sin(45°) on z, with the axis (0,
  // 0, 2) reduced to unit length.
  EXPECT_EQ(q->qw, std::cos(pi / 4));
  EXPECT_EQ(q->qx, 0.0);
  EXPECT_EQ(q->qy, 0.0);
  EXPECT_EQ(q->qz, std::sin(pi / 4));
}

TEST_F(affine_fixture, AnglesReduceByWholeTurns) {
  // -90 degrees is stored as 270 degrees.
  EXPECT_DOUBLE_EQ(rotation_angle(-90), 3 * pi / 2);
  // -90 and 270 degrees must give the same cosine and sine to within 1e-15, and the sine for -90
  // is exactly the sine of its reduced angle.
  add_complex_rotatez(map, -90);
  add_complex_rotatez(map, 270);
  auto* minus = dynamic_cast<tf_complex_rotatez*>(map.transforms.at(0).get());
  auto* plus = dynamic_cast<tf_complex_rotatez*>(map.transforms.at(1).get());
  ASSERT_TRUE(minus && plus);
  EXPECT_NEAR(minus->cos_angle, plus->cos_angle, 1e-15);
  EXPECT_NEAR(minus->sin_angle, plus->sin_angle, 1e-15);
  EXPECT_EQ(minus->sin_angle, std::sin(rotation_angle(-90)));

  // Ordinary angles, up to a million turns, keep the result of whole-turn steps bit for bit.
  for (double degrees : {0.0, 45.0, 359.999, 360.0, 765.0, -765.0, -1e-12, 1e-9, 123456.789, 3.6e8, -3.6e8 + 0.5})
    EXPECT_EQ(rotation_angle(degrees), stepped_angle(degrees)) << degrees;
}

TEST_F(affine_fixture, HugeAndInfiniteAnglesDoNotHang) {
  // Even 1e300 degrees or the largest double reduce to an angle in [0, two_pi) without stepping
  // turn by turn.
  for (double degrees : {1e300, -1e300, 1e20, -3.7e18, 1.7976931348623157e308}) {
    const double a = rotation_angle(degrees);
    EXPECT_GE(a, 0.0) << degrees;
    EXPECT_LT(a, two_pi) << degrees;
  }
  const double inf = INFINITY;
  // Infinite and NaN angles reduce to NaN, and the three add helpers then append no transform.
  for (double degrees : {inf, -inf, std::nan("")}) {
    EXPECT_TRUE(std::isnan(rotation_angle(degrees)));
    xform m;
    add_complex_rotatex(m, degrees);
    add_complex_rotatexz(m, degrees);
    add_quaternion_rotate(m, 1, 0, 0, degrees);
    EXPECT_TRUE(m.transforms.empty());
  }
}

TEST_F(affine_fixture, IdentityMatrixIsStillAppended) {
  // Unlike the identity cases given to add_transform, an identity matrix given to add_matrixmul
  // still appends a transform, one that leaves the point as it was.
  add_matrixmul(map, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  ASSERT_EQ(map.transforms.size(), 1u);
  const ifs_point p = run(make_point(0.1, -0.2, 0.3, 4));
  EXPECT_EQ(p.x, 0.1);
  EXPECT_EQ(p.y, -0.2);
  EXPECT_EQ(p.z, 0.3);
  EXPECT_EQ(p.w, 4.0);
}

TEST_F(affine_fixture, Power4dScalesTheLength) {
  add_power4d(map, 2);
  // The origin and a point with z and w both 0 come back unchanged.
  for (ifs_point fixed : {make_point(0, 0, 0, 0), make_point(3, 4, 0, 0)}) {
    const ifs_point p = run(fixed);
    EXPECT_EQ(p.x, fixed.x);
    EXPECT_EQ(p.y, fixed.y);
    EXPECT_EQ(p.z, fixed.z);
    EXPECT_EQ(p.w, fixed.w);
  }
  // Length 2 squared: every coordinate doubles (r to the power e - 1).
  for (double w : {1.0, -1.0}) {
    // The point (1, 1, 1, ±1) has length 2; squared, the length is 4, so each coordinate doubles
    // and w keeps its sign.
    const ifs_point p = run(make_point(1, 1, 1, w));
    EXPECT_NEAR(p.x, 2.0, 1e-14);
    EXPECT_NEAR(p.y, 2.0, 1e-14);
    EXPECT_NEAR(p.z, 2.0, 1e-14);
    EXPECT_NEAR(p.w, 2.0 * w, 1e-14);
  }
}

TEST_F(affine_fixture, CenterAndDecenterShareOneCentre) {
  xform early;
  // A decenter applied before any center uses the centre left by the reset and leaves the point at
  // (1, 2, 3).
  add_decenter(early);
  const ifs_point untouched = make_point(1, 2, 3);
  ifs_point p = untouched;
  early.transforms[0]->apply(p);
  EXPECT_EQ(p.x, 1.0);
  EXPECT_EQ(p.y, 2.0);
  EXPECT_EQ(p.z, 3.0);

  add_center(map);
  add_scale(map, 2);
  add_decenter(map);
  // center stores the point as global_center and moves it to the origin, scale 2 keeps it there,
  // and decenter adds the centre back, so (5, -6, 7) returns unchanged.
  p = run(make_point(5, -6, 7, 8));
  EXPECT_EQ(p.x, 5.0);
  EXPECT_EQ(p.y, -6.0);
  EXPECT_EQ(p.z, 7.0);
  EXPECT_EQ(p.w, 8.0);  // w is neither centred nor scaled
  EXPECT_EQ(global_center.x, 5.0);
  // The centre is shared: another map's decenter adds the stored centre.
  p = make_point(0, 0, 0);
  // The early map's decenter, added before the centre was set, now moves the origin to the stored
  // (5, -6, 7).
  early.transforms[0]->apply(p);
  EXPECT_EQ(p.y, -6.0);
}
