// One row of a variation table: a command (id, plane, numbers) applied once to a
// point from a given generator state, with the values a script outside the
// program computed from the formulas (tests/tools/classic_variations_reference.py).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "common/random.h"
#include "generator/transforms/transform_factory.h"

struct variation_case {
  uint32_t id;
  uint32_t plane;
  std::vector<double> numbers;
  uint64_t seed;  // the generator state before the apply
  double in[3];
  double out[3];
  int draws;  // generator steps the apply takes
};

// Bit for bit (so -0 differs from 0); any NaN equals any NaN.
inline bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline ifs_point variation_test_point(double x, double y, double z) {
  ifs_point p{};
  p.x = x; p.y = y; p.z = z; p.w = -0.625;
  p.red = 0.25f; p.green = 0.5f; p.blue = 0.75f; p.radius = 0.125f; p.reflection = 0.375f;
  p.max_radius = 2.0f; p.draw = true;
  return p;
}

// w, the colour, the radius and the flags: no variation touches them.
inline void expect_fields_kept(const ifs_point& p, const ifs_point& before) {
  EXPECT_PRED2(same_double, p.w, before.w);
  EXPECT_EQ(p.red, before.red);
  EXPECT_EQ(p.green, before.green);
  EXPECT_EQ(p.blue, before.blue);
  EXPECT_EQ(p.radius, before.radius);
  EXPECT_EQ(p.reflection, before.reflection);
  EXPECT_EQ(p.max_radius, before.max_radius);
  EXPECT_EQ(p.draw, before.draw);
}

// A command and the class the factory must create for it (null: accepted, but
// nothing appended).
struct created_class_case {
  uint32_t id;
  std::vector<double> numbers;
  uint32_t plane;
  const std::type_info* type;
};

inline void expect_created_classes(const std::vector<created_class_case>& cases) {
  for (const created_class_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "id " << c.id << " plane " << c.plane);
    xform map;
    ASSERT_TRUE(add_transform(map, c.id, c.numbers, c.plane));
    ASSERT_EQ(map.transforms.size(), c.type ? 1u : 0u);
    if (c.type) {
      const transform& made = *map.transforms[0];
      EXPECT_EQ(typeid(made), *c.type);
    }
  }
}

// Creates the transform through the factory, applies it once and compares
// coordinates, the generator steps and the untouched fields.
inline void check_variation_case(const variation_case& c, int row) {
  SCOPED_TRACE(::testing::Message() << "row " << row << " id " << c.id << " plane " << c.plane);
  xform map;
  ASSERT_TRUE(add_transform(map, c.id, c.numbers, c.plane));
  ASSERT_EQ(map.transforms.size(), 1u);
  rng_state = c.seed;
  const ifs_point before = variation_test_point(c.in[0], c.in[1], c.in[2]);
  ifs_point p = before;
  EXPECT_EQ(map.transforms[0]->apply(p), 0u);
  EXPECT_PRED2(same_double, p.x, c.out[0]);
  EXPECT_PRED2(same_double, p.y, c.out[1]);
  EXPECT_PRED2(same_double, p.z, c.out[2]);
  uint64_t expected_state = c.seed;
  for (int i = 0; i < c.draws; ++i) expected_state = xorshift_step(expected_state);
  EXPECT_EQ(rng_state, expected_state);
  expect_fields_kept(p, before);
}
