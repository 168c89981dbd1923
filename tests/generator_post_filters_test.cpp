// Post filters on points either side of their boundaries; expected values from
// tests/tools/post_filter_cases.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "generator/transforms/post_filters.h"

namespace {

// One table row: kind and numbers go to make_post_filter, in is the starting point, kept is the
// expected keep() result, and out is the point afterwards, which differs from in only for kept
// stereographic rows.
struct filter_case {
  const char* kind;
  std::vector<double> numbers;
  double in[4];  // x, y, z, w
  bool kept;
  double out[4];
};

// Bit-exact, NaN equal to NaN.
void expect_same(double got, double want, const char* what) {
  // NaN never compares equal to itself, so a NaN expectation is checked with isnan instead.
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what;
  } else {
    EXPECT_EQ(got, want) << what;
  }
}

// Ranges keep the lower bound and drop the upper one: x with {0, 1} keeps 0 but drops 1, -1e-300
// and NaN, and {1, 1} or {2, 1} keep nothing. A five-number plane tests a*x + b*y + c*z against
// the last two numbers and ignores w, so {1, 1, 1, 0, 1} drops (0.5, 0.25, 0.25), whose sum is
// exactly 1. Six numbers add d*w.
const filter_case cases[] = {
    {"x", {0.0, 1.0}, {0.0, 5.0, 5.0, 5.0}, true, {0.0, 5.0, 5.0, 5.0}},
    {"x", {0.0, 1.0}, {1.0, 0.0, 0.0, 0.0}, false, {1.0, 0.0, 0.0, 0.0}},
    {"x", {0.0, 1.0}, {0.999, 0.0, 0.0, 0.0}, true, {0.999, 0.0, 0.0, 0.0}},
    {"x", {0.0, 1.0}, {-1e-300, 0.0, 0.0, 0.0}, false, {-1e-300, 0.0, 0.0, 0.0}},
    {"x", {0.0, 1.0}, {NAN, 0.0, 0.0, 0.0}, false, {NAN, 0.0, 0.0, 0.0}},
    {"x", {1.0, 1.0}, {1.0, 0.0, 0.0, 0.0}, false, {1.0, 0.0, 0.0, 0.0}},
    {"x", {2.0, 1.0}, {1.5, 0.0, 0.0, 0.0}, false, {1.5, 0.0, 0.0, 0.0}},
    {"y", {-1.0, 0.5}, {9.0, -1.0, 9.0, 9.0}, true, {9.0, -1.0, 9.0, 9.0}},
    {"y", {-1.0, 0.5}, {0.0, 0.5, 0.0, 0.0}, false, {0.0, 0.5, 0.0, 0.0}},
    {"y", {-1.0, 0.5}, {0.0, 0.4999, 0.0, 0.0}, true, {0.0, 0.4999, 0.0, 0.0}},
    {"z", {0.25, 0.75}, {0.0, 0.0, 0.25, 0.0}, true, {0.0, 0.0, 0.25, 0.0}},
    {"z", {0.25, 0.75}, {0.0, 0.0, 0.2499999, 0.0}, false, {0.0, 0.0, 0.2499999, 0.0}},
    {"z", {0.25, 0.75}, {0.0, 0.0, 0.75, 0.0}, false, {0.0, 0.0, 0.75, 0.0}},
    {"w", {0.0, 1.0}, {0.0, 0.0, 0.0, 0.0}, true, {0.0, 0.0, 0.0, 0.0}},
    {"w", {0.0, 1.0}, {0.0, 0.0, 0.0, 1.0}, false, {0.0, 0.0, 0.0, 1.0}},
    {"w", {0.0, 1.0}, {0.0, 0.0, 0.0, -0.1}, false, {0.0, 0.0, 0.0, -0.1}},
    {"plane", {1.0, 1.0, 1.0, 0.0, 1.0}, {0.0, 0.0, 0.0, 0.0}, true, {0.0, 0.0, 0.0, 0.0}},
    {"plane", {1.0, 1.0, 1.0, 0.0, 1.0}, {0.5, 0.25, 0.25, 0.0}, false, {0.5, 0.25, 0.25, 0.0}},
    {"plane", {1.0, 1.0, 1.0, 0.0, 1.0}, {0.5, 0.25, 0.2499, 0.0}, true, {0.5, 0.25, 0.2499, 0.0}},
    {"plane", {1.0, 1.0, 1.0, 0.0, 1.0}, {-0.1, 0.05, 0.05, 7.0}, true, {-0.1, 0.05, 0.05, 7.0}},
    {"plane", {1.0, 1.0, 1.0, 0.0, 1.0}, {0.1, 0.2, 0.7, 0.0}, false, {0.1, 0.2, 0.7, 0.0}},
    {"plane", {0.5, -2.0, 3.0, -1.0, 1.0}, {1.0, 0.75, 0.0, 0.0}, true, {1.0, 0.75, 0.0, 0.0}},
    {"plane", {0.0, 0.0, 0.0, 1.0, 0.0, 1.0}, {9.0, 9.0, 9.0, 0.5}, true, {9.0, 9.0, 9.0, 0.5}},
    {"plane", {0.0, 0.0, 0.0, 1.0, 0.0, 1.0}, {9.0, 9.0, 9.0, 1.0}, false, {9.0, 9.0, 9.0, 1.0}},
    {"plane", {1.0, 1.0, 1.0, 1.0, 0.0, 2.0}, {0.5, 0.5, 0.5, 0.5}, false, {0.5, 0.5, 0.5, 0.5}},
    {"plane", {1.0, 1.0, 1.0, 1.0, 0.0, 2.0}, {0.5, 0.5, 0.5, 0.49}, true, {0.5, 0.5, 0.5, 0.49}},
    {"radius3d", {0.0, 1.0}, {0.0, 0.0, 0.0, 0.0}, true, {0.0, 0.0, 0.0, 0.0}},
    {"radius3d", {0.0, 1.0}, {1.0, 0.0, 0.0, 0.0}, false, {1.0, 0.0, 0.0, 0.0}},
    {"radius3d", {0.0, 1.0}, {0.6, 0.8, 0.0, 0.0}, false, {0.6, 0.8, 0.0, 0.0}},
    {"radius3d", {0.0, 1.0}, {0.5, 0.5, 0.7, 0.0}, true, {0.5, 0.5, 0.7, 0.0}},
    {"radius3d", {1.0, 2.0}, {0.0, 0.0, 1.0, 0.0}, true, {0.0, 0.0, 1.0, 0.0}},
    {"radius3d", {1.0, 2.0}, {0.0, 0.0, 0.999, 0.0}, false, {0.0, 0.0, 0.999, 0.0}},
    {"radius3d", {1.0, 2.0, 3.0, 0.5, 2.0}, {1.0, 2.0, 3.5, 0.0}, true, {1.0, 2.0, 3.5, 0.0}},
    {"radius3d", {1.0, 2.0, 3.0, 0.5, 2.0}, {1.0, 2.4, 3.0, 0.0}, false, {1.0, 2.4, 3.0, 0.0}},
    {"radius4d", {0.0, 1.0}, {0.5, 0.5, 0.5, 0.5}, false, {0.5, 0.5, 0.5, 0.5}},
    {"radius4d", {0.0, 1.0}, {0.5, 0.5, 0.5, 0.4999}, true, {0.5, 0.5, 0.5, 0.4999}},
    {"radius4d", {1.0, 1.0, 1.0, 1.0, 0.0, 0.5}, {1.0, 1.0, 1.0, 1.25}, true, {1.0, 1.0, 1.0, 1.25}},
    {"radius4d", {1.0, 1.0, 1.0, 1.0, 0.0, 0.5}, {1.0, 1.0, 1.0, 0.5}, false, {1.0, 1.0, 1.0, 0.5}},
    {"stereographic", {}, {1.0, 2.0, 3.0, 0.0}, true, {1.0, 2.0, 3.0, 0.0}},
    {"stereographic", {}, {1.0, -2.0, 3.0, 0.5}, true, {2.0, -4.0, 6.0, 0.5}},
    {"stereographic", {}, {1.0, 2.0, 3.0, 1.0}, false, {1.0, 2.0, 3.0, 1.0}},
    {"stereographic", {}, {1.0, 2.0, 3.0, NAN}, false, {1.0, 2.0, 3.0, NAN}},
    {"stereographic", {}, {0.1, 0.2, 0.3, -3.0}, true, {0.025, 0.05, 0.075, -3.0}},
    {"stereographic", {}, {0.1, 0.2, 0.3, 0.7}, true, {0.3333333333333333, 0.6666666666666666, 0.9999999999999999, 0.7}},
};

}  // namespace

// The radius kinds measure distance from a centre, which is the origin when only two numbers are
// given: radius3d {0, 1} drops (0.6, 0.8, 0) at distance exactly 1. Stereographic rows scale x, y
// and z by 1 / (1 - w): w = -3 gives 0.25, so 0.1 becomes 0.025, while w = 1 and w = NaN are
// dropped with the point left as it was.
TEST(PostFilters, KeepOrDropEitherSideOfTheBoundary) {
  for (const filter_case& c : cases) {
    // Every iteration runs the same expectations, so the trace adds kind and input to each
    // failure.
    SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.in[0]) + ", " + std::to_string(c.in[1]) + ", " +
                 std::to_string(c.in[2]) + ", " + std::to_string(c.in[3]));
    std::string error;
    auto filter = make_post_filter(c.kind, c.numbers, error);
    // ASSERT ends the whole test on a failed build, so later rows do not run after one.
    ASSERT_TRUE(filter) << error;
    EXPECT_EQ(error, "");
    // Every field besides x, y, z and w gets a distinct non-default value, so the checks after
    // keep() catch any write to them, even on dropped points.
    ifs_point p{};
    p.x = c.in[0];
    p.y = c.in[1];
    p.z = c.in[2];
    p.w = c.in[3];
    p.red = 0.25f;
    p.green = 0.5f;
    p.blue = 0.75f;
    p.radius = 0.125f;
    p.reflection = 0.375f;
    p.max_radius = 2.0f;
    p.draw = true;
    EXPECT_EQ(filter->keep(p), c.kept);
    expect_same(p.x, c.out[0], "x");
    expect_same(p.y, c.out[1], "y");
    expect_same(p.z, c.out[2], "z");
    expect_same(p.w, c.out[3], "w");
    EXPECT_EQ(p.red, 0.25f);
    EXPECT_EQ(p.green, 0.5f);
    EXPECT_EQ(p.blue, 0.75f);
    EXPECT_EQ(p.radius, 0.125f);
    EXPECT_EQ(p.reflection, 0.375f);
    EXPECT_EQ(p.max_radius, 2.0f);
    EXPECT_TRUE(p.draw);
  }
}

// The argument count as well as the kind picks the class: plane takes 5 numbers for
// pf_filter_plane3d and 6 for pf_filter_plane4d, and the two-number radius form fills its centre
// with zeros.
TEST(PostFilters, KindAndCountSelectTheClassAndFillItsFields) {
  std::string error;
  auto f = make_post_filter("radius3d", {0.5, 2}, error);
  auto* r3 = dynamic_cast<pf_filter_radius3d*>(f.get());
  ASSERT_TRUE(r3);
  EXPECT_EQ(r3->cx, 0.0);
  EXPECT_EQ(r3->cz, 0.0);
  EXPECT_EQ(r3->lo, 0.5);
  EXPECT_EQ(r3->hi, 2.0);
  // With six numbers, the radius4d centre takes the first four (cw is the fourth) and hi takes the
  // sixth.
  f = make_post_filter("radius4d", {1, 2, 3, 4, 5, 6}, error);
  auto* r4 = dynamic_cast<pf_filter_radius4d*>(f.get());
  ASSERT_TRUE(r4);
  EXPECT_EQ(r4->cw, 4.0);
  EXPECT_EQ(r4->hi, 6.0);
  f = make_post_filter("plane", {1, 2, 3, 4, 5, 6}, error);
  auto* p4 = dynamic_cast<pf_filter_plane4d*>(f.get());
  ASSERT_TRUE(p4);
  EXPECT_EQ(p4->d, 4.0);
  EXPECT_EQ(p4->lo, 5.0);
  EXPECT_TRUE(dynamic_cast<pf_filter_plane3d*>(make_post_filter("plane", {1, 2, 3, 4, 5}, error).get()));
  EXPECT_TRUE(dynamic_cast<pf_filter_w*>(make_post_filter("w", {1, 2}, error).get()));
  // The five builds above share error, and it is still empty, so a successful build writes no
  // message.
  EXPECT_EQ(error, "");

  struct refused {
    const char* kind;
    std::vector<double> numbers;
    const char* message;
  };
  // Each refusal returns an empty pointer and a fixed message. Kinds must match exactly, so
  // "radius" and the empty string are both unknown, and stereographic accepts no numbers at all.
  const refused refusals[] = {
      {"x", {1}, "post_filter x,... must be followed by 2 arguments."},
      {"y", {1, 2, 3}, "post_filter y,... must be followed by 2 arguments."},
      {"z", {}, "post_filter z,... must be followed by 2 arguments."},
      {"w", {1}, "post_filter w,... must be followed by 2 arguments."},
      {"plane", {1, 2, 3, 4}, "post_filter plane,... must be followed by either 5 or 6 arguments."},
      {"radius3d", {1, 2, 3}, "post_filter radius3d,... must be followed by either 2 or 5 arguments."},
      {"radius4d", {1, 2, 3, 4, 5}, "post_filter radius4d,... must be followed by either 2 or 6 arguments."},
      {"stereographic", {1}, "post_filter stereographic cannot have any more arguments."},
      {"radius", {1, 2},
       "post_filter's first argument must be one of: x,y,z,w,plane,radius3d,radius4d,stereographic."},
      {"", {}, "post_filter's first argument must be one of: x,y,z,w,plane,radius3d,radius4d,stereographic."},
  };
  for (const refused& r : refusals) {
    // A fresh string per row keeps one row's message from satisfying the next row's check.
    std::string message;
    EXPECT_FALSE(make_post_filter(r.kind, r.numbers, message)) << r.kind;
    EXPECT_EQ(message, r.message);
  }
}

// Two separate filters applied in turn compose: the first leaves w = 0.5 unchanged, so both scale
// by 2, taking (1, 2, -3) to (2, 4, -6) and then to (4, 8, -12).
TEST(PostFilters, TwoStereographicFiltersProjectTwice) {
  std::string error;
  auto first = make_post_filter("stereographic", {}, error), second = make_post_filter("stereographic", {}, error);
  ifs_point p{};
  p.x = 1.0;
  p.y = 2.0;
  p.z = -3.0;
  p.w = 0.5;
  ASSERT_TRUE(first->keep(p));
  ASSERT_TRUE(second->keep(p));
  EXPECT_EQ(p.x, 4.0);
  EXPECT_EQ(p.y, 8.0);
  EXPECT_EQ(p.z, -12.0);
  EXPECT_EQ(p.w, 0.5);
}
