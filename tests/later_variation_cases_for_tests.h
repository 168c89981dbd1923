// A table row for the later variation tests: the command (id, numbers, plane)
// is added with the generator at `start` (constructors may draw), the object is
// applied `repeats` times, and the point and the generator state must come out
// as tests/tools/later_variations.py computed them, bit for bit (NaN matches
// NaN). Rows may also append nothing (power 0, a plane-only family without a
// plane word).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "common/random.h"
#include "generator/transforms/command_ids.h"
#include "generator/transforms/transform_factory.h"
#include "variation_cases_for_tests.h"

namespace later_variation_tests {

constexpr double inf_v = std::numeric_limits<double>::infinity();
constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();

struct later_case {
  uint32_t id;
  std::vector<double> numbers;
  uint32_t plane;
  uint64_t start;
  int repeats;
  double point[3];
  bool appended;
  double expected[3];
  uint64_t end;
};

inline void run_cases(const std::vector<later_case>& cases) {
  const uint64_t saved = rng_state;
  int row = 0;
  for (const later_case& c : cases) {
    ++row;
    SCOPED_TRACE(::testing::Message() << "row " << row << " id " << c.id << " plane " << c.plane);
    rng_state = c.start;
    xform map;
    ASSERT_TRUE(add_transform(map, c.id, c.numbers, c.plane));
    ASSERT_EQ(map.transforms.size(), c.appended ? 1u : 0u);
    const ifs_point before = variation_test_point(c.point[0], c.point[1], c.point[2]);
    ifs_point p = before;
    for (int i = 0; i < c.repeats; ++i)
      for (auto& t : map.transforms) EXPECT_EQ(t->apply(p), 0u);
    const double got[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(same_double(got[k], c.expected[k])) << "coordinate " << k << ": " << got[k] << " expected "
                                                    << c.expected[k];
    EXPECT_EQ(rng_state, c.end);
    expect_fields_kept(p, before);
  }
  rng_state = saved;
}

struct family_numbers {
  uint32_t id;
  std::vector<double> numbers;
};

// Every plane class of the families: the coordinate outside its plane, w, the
// colour, the radius and the flags come out as they went in.
inline void expect_plane_forms_keep_the_rest(const std::vector<family_numbers>& families) {
  const uint64_t saved = rng_state;
  const double points[][3] = {{0.7, -1.3, 0.45}, {-2.2, 0.35, -0.8}, {0, 0, 0}, {1e6, -3e-7, nan_v}};
  const int untouched[4] = {-1, 2, 1, 0};  // by plane: z for xy, y for xz, x for yz
  for (const family_numbers& f : families) {
    for (uint32_t plane = plane_xy; plane <= plane_yz; ++plane) {
      xform map;
      ASSERT_TRUE(add_transform(map, f.id, f.numbers, plane)) << f.id;
      ASSERT_EQ(map.transforms.size(), 1u) << "id " << f.id << " plane " << plane;
      for (const auto& xyz : points) {
        const ifs_point before = variation_test_point(xyz[0], xyz[1], xyz[2]);
        ifs_point p = before;
        EXPECT_EQ(map.transforms[0]->apply(p), 0u);
        const double in[3] = {before.x, before.y, before.z}, out[3] = {p.x, p.y, p.z};
        const int k = untouched[plane];
        EXPECT_TRUE(same_double(out[k], in[k])) << "id " << f.id << " plane " << plane;
        expect_fields_kept(p, before);
      }
    }
  }
  rng_state = saved;
}

}  // namespace later_variation_tests
