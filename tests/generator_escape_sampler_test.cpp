#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

#include "escape_reference_hits.h"
#include "generator/escape_sampler.h"
#include "generator/sphere_map.h"
#include "sphere_map_leaves_for_tests.h"

namespace {

struct escape_fixture : ::testing::Test {
  void SetUp() override { reset_sphere_map(); }
  void TearDown() override { reset_sphere_map(); }
};

// Grid indexes of the spheres in the map, from their keys.
std::set<std::array<int, 3>> sampled_grid_points(double packing) {
  std::set<std::array<int, 3>> points;
  const int offset = static_cast<int>(std::lround(6 * packing));
  for (const found_leaf& f : all_leaves()) {
    std::array<int, 3> p;
    for (int axis = 0; axis < 3; ++axis)
      p[axis] = f.keys[axis] * sphere_map.fine_per_coarse + f.keys[3 + axis] + offset;
    points.insert(p);
  }
  return points;
}

}  // namespace

// Values from tests/tools/escape_reference.py samples (same libm, same order of
// operations: equal to the bit).
TEST(EscapeSampler, DistanceEstimates) {
  const struct { point4 p; double distance; } cases[] = {
      {{{0.3, -0.2, 0.1, 1.0}}, 0.38697531173047617},
      {{{1.5, 1.5, 1.5, 1.0}}, 1.8042979505919932},
      {{{-0.5, 0.25, 0.0, 0.125}}, -10.092495707002206},
      {{{0.2, 0.0, 0.0, 0.0}}, -56943838.865356684},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_distance(c.p), c.distance) << c.p.c[0] << " " << c.p.c[3];
  // The origin never escapes and its derivative stays 0: ln(0) x 0 / 0.
  EXPECT_TRUE(std::isnan(escape_distance({{0.0, 0.0, 0.0, 0.0}})));
}

TEST(EscapeSampler, RayMarching) {
  const struct { point4 o, v; bool hit; double distance; } cases[] = {
      // Fifty estimates without coming near: a miss.
      {{{0.5, 0.5, 0.5, 1.0}}, {{0.5, 0.5, 0.5, -0.5}}, false, 15.047582349682624},
      // Marched beyond 10.
      {{{3.0, 0.0, 0.0, 1.0}}, {{0.6, 0.0, 0.0, -0.8}}, false, 10.837515181185669},
      // A start inside the set: a hit at a negative distance (which adds no sphere).
      {{{-0.75, 0.1, 0.0, 0.0}}, {{1.0, 0.0, 0.0, 0.0}}, true, -0.2538345496361858},
  };
  for (const auto& c : cases) {
    const march_result r = march_ray(c.o, c.v);
    EXPECT_EQ(r.hit, c.hit) << c.o.c[0];
    EXPECT_EQ(r.distance, c.distance) << c.o.c[0];
  }
}

TEST_F(escape_fixture, TinyGridsHitWhereTheReferenceHits) {
  for (const escape_reference_grid& grid : escape_reference_grids()) {
    map_init(grid.packing, 0.077, 1.0 / grid.packing);
    sample_escape_grid(grid.packing, grid.frame, 0.25f);
    const std::set<std::array<int, 3>> expected(grid.hits.begin(), grid.hits.end());
    EXPECT_EQ(sampled_grid_points(grid.packing), expected) << "packing " << grid.packing;
    EXPECT_EQ(sphere_map.sphere_count, grid.hits.size());
    for (const found_leaf& f : all_leaves()) {
      EXPECT_EQ(f.leaf.count, 1.0f);
      EXPECT_EQ(f.leaf.radius, 0.25f);
      EXPECT_EQ(f.leaf.reflection, 0.0f);
      EXPECT_EQ(f.leaf.red, 1.0f);
      EXPECT_EQ(f.leaf.green, 1.0f);
      EXPECT_EQ(f.leaf.blue, 0.0f);
    }
    map_free();
  }
}

TEST_F(escape_fixture, SlicesShareTheGridByCoarseCell) {
  const escape_reference_grid& grid = escape_reference_grids()[0];
  std::set<std::array<int, 3>> together;
  for (int slice = 0; slice < 3; ++slice) {
    // A coarse scale of 1: cells of one unit, so the hits spread over several.
    map_init(grid.packing, 1.0 / grid.packing, 1.0 / grid.packing);
    sphere_map.slice_index = slice;
    sphere_map.slice_count = 3;
    sample_escape_grid(grid.packing, grid.frame, 0.25f);
    for (const found_leaf& f : all_leaves())
      EXPECT_EQ((std::abs(f.keys[0]) + std::abs(f.keys[1]) + std::abs(f.keys[2])) % 3, slice);
    const auto part = sampled_grid_points(grid.packing);
    EXPECT_LT(part.size(), grid.hits.size());
    for (const auto& p : part) EXPECT_TRUE(together.insert(p).second);
    map_free();
  }
  const std::set<std::array<int, 3>> whole(grid.hits.begin(), grid.hits.end());
  EXPECT_EQ(together, whole);
}

TEST_F(escape_fixture, GridKeysAndTheKeysTheMapCannotHold) {
  // Fine scale 6553.4, coarse scale 6553.4 x 0.5: fine_per_coarse 2; a grid
  // point at 5 has the coarse index 16383.5 -> 16384 and the fine index 32767.
  map_init(6553.4, 0.5, 0);
  const struct { double x, y, z; bool kept; std::array<int16_t, 6> keys; } cases[] = {
      {0, 0, 0, true, {0, 0, 0, 0, 0, 0}},
      {1, -1, 0.5, true, {3277, -3277, 1638, -1, 1, 1}},
      {5, 0, 0, true, {16384, 0, 0, -1, 0, 0}},
      {-5, 0, 0, true, {-16384, 0, 0, 1, 0, 0}},
      {10, 0, 0, false, {}},  // coarse index 32767: the empty key
      {-10, 0, 0, true, {-32767, 0, 0, 0, 0, 0}},
      {12, 0, 0, false, {}},  // beyond the 16-bit range
  };
  for (const auto& c : cases) {
    const double point[3] = {c.x, c.y, c.z};
    int16_t keys[6];
    ASSERT_EQ(escape_grid_keys(point, keys), c.kept) << c.x;
    if (c.kept) {
      EXPECT_EQ(std::to_array(keys), c.keys) << c.x;
    }
  }
}

TEST(EscapeSampler, PackingThatCannotMoveTheGridIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct { double packing; bool usable; } cases[] = {
      {200, true}, {0.01, true}, {1e12, true},
      {0, false}, {-1, false}, {-200, false}, {nan, false}, {inf, false}, {-inf, false},
      // 1 / packing below half a unit in the last place of 6: -6 + step stays -6.
      {1e16, false}, {1e300, false},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_packing_usable(c.packing), c.usable) << c.packing;
}
