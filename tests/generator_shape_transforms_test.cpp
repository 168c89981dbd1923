// The shape transforms foci, gnarl, waves2 and cube against values computed
// outside the program (tests/tools/classic_variations_reference.py shape),
// cube's three draws included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "generator/transforms/command_ids.h"
#include "generator/transforms/shape_transforms.h"
#include "generator/transforms/transform_factory.h"
#include "variation_cases_for_tests.h"

namespace {

// Output of tests/tools/classic_variations_reference.py shape.
const variation_case shape_cases[] = {
    {id_foci, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.95ecf20228302p-2, -0x1.ad5f00cf13379p-1, 0x1.369a1f2b20de1p+0}, 0},
    {id_foci, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.b893014d7b82fp+0, 0x1.00e7d892c08e0p-1, -0x1.466ed0e8bf85dp-2}, 0},
    {id_foci, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.a3a9da435a63ap-4, 0x1.9abef75f0bbbfp+0, 0x1.28138f549e49bp+0}, 0},
    {id_gnarl, 0, {0x1.3333333333333p-2, 0x1.b333333333333p+0, 0x1.3333333333333p-1, -0x1.999999999999ap-2, 0x1.ccccccccccccdp-1}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.ff1de673a6644p-3, 0x1.c0ae71b961884p-2, -0x1.380c2571d9844p-3}, 0},
    {id_gnarl, 0, {0x1.3333333333333p-2, 0x1.b333333333333p+0, 0x1.3333333333333p-1, -0x1.999999999999ap-2, 0x1.ccccccccccccdp-1}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {0x1.2a1701f0eff98p-2, 0x1.095a64c8e575bp-3, -0x1.c0efcb2785bcbp-2}, 0},
    {id_gnarl, 0, {0x1.3333333333333p-2, 0x1.b333333333333p+0, 0x1.3333333333333p-1, -0x1.999999999999ap-2, 0x1.ccccccccccccdp-1}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.0e14ce6a24003p-2, -0x1.5395f73a34f18p-2, 0x1.a43d5ce6af9d4p-5}, 0},
    {id_waves2, 0, {0x1.8000000000000p+0, -0x1.0000000000000p+1, 0x1.999999999999ap-1, 0x1.0000000000000p-2, 0x1.0000000000000p-1, -0x1.3333333333333p-2}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.548f0185ee74cp-4, -0x1.09a8c70a4279ap+0, 0x1.20f1c6b532576p+0}, 0},
    {id_waves2, 0, {0x1.8000000000000p+0, -0x1.0000000000000p+1, 0x1.999999999999ap-1, 0x1.0000000000000p-2, 0x1.0000000000000p-1, -0x1.3333333333333p-2}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.eaecfed49e2dep-1, 0x1.47886e9df8e49p-1, -0x1.33aa0d1a5da90p-6}, 0},
    {id_waves2, 0, {0x1.8000000000000p+0, -0x1.0000000000000p+1, 0x1.999999999999ap-1, 0x1.0000000000000p-2, 0x1.0000000000000p-1, -0x1.3333333333333p-2}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.2cfc34bb02412p-2, 0x1.bc655f77f43d6p-2, 0x1.2d0ec161b010bp-1}, 0},
    {id_cube, 0, {0x1.0000000000000p-1, 0x1.0000000000000p+1, -0x1.8000000000000p+0}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.2605461f2aef6p-2, -0x1.5ecc4c83d6d9ap+0, 0x1.ab4c9a7bf8375p+0}, 3},
    {id_cube, 0, {0x1.0000000000000p-1, 0x1.0000000000000p+1, -0x1.8000000000000p+0}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.1ce514de9baa9p+0, -0x1.14cacba8f5002p-2, 0x1.c0cb3a462820ep-3}, 3},
    {id_cube, 0, {0x1.0000000000000p-1, 0x1.0000000000000p+1, -0x1.8000000000000p+0}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.302a30f9577aep-5, 0x1.d66a68ae15ffcp-3, 0x1.11b300e25e9dbp+0}, 3},
    // Edge points.
    {id_foci, 0, {}, 88172645463325252ULL, {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0}, {0x1.14fc6ceb099bfp+1, 0x0.0p+0, 0x0.0p+0}, 0},
    {id_cube, 0, {0x0.0p+0, 0x0.0p+0, 0x0.0p+0}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, 3},
    {id_cube, 0, {0x1.0000000000000p+1, 0x0.0p+0, 0x0.0p+0}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.fcf6fdc62447ap-3, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, 3},
    {id_gnarl, 0, {0x0.0p+0, 0x1.b333333333333p+0, 0x1.3333333333333p-1, -0x1.999999999999ap-2, 0x1.ccccccccccccdp-1}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, 0},
    {id_waves2, 0, {0x1.8000000000000p+0, -0x1.0000000000000p+1, 0x1.999999999999ap-1, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, 0},
};

}  // namespace

// Every row goes through check_variation_case, with row counting from 0 in table order. In the
// edge rows, cube with sizes 0, 0, 0, gnarl with amplitude 0 and waves2 with its last three values
// 0 return the point unchanged, while cube with x size 2 changes only x.
TEST(shape_transforms, MatchTheReferenceValues) {
  int row = 0;
  for (const variation_case& c : shape_cases) check_variation_case(c, row++);
  // The rows draw from the shared random state, and resetting it lets later tests start again from
  // rng_start_value.
  rng_reset();
}

TEST(shape_transforms, CountsClassesAndFields) {
  // Each transform accepts exactly one parameter count: 0 for foci, 5 for gnarl, 6 for waves2 and
  // 3 for cube. One more or one fewer is refused.
  struct { uint32_t id; size_t count; bool accepted; } counts[] = {
      {id_foci, 0, true}, {id_foci, 1, false}, {id_gnarl, 5, true}, {id_gnarl, 4, false}, {id_gnarl, 6, false},
      {id_waves2, 6, true}, {id_waves2, 5, false}, {id_cube, 3, true}, {id_cube, 1, false}, {id_cube, 4, false},
  };
  for (auto& c : counts) {
    // A fresh map for each row, so the size check sees only this row's call.
    xform map;
    EXPECT_EQ(add_transform(map, c.id, std::vector<double>(c.count, 0.0), plane_none), c.accepted) << c.id;
    // No identity is skipped: zeros still append.
    EXPECT_EQ(map.transforms.size(), c.accepted ? 1u : 0u) << c.id;
  }
  // One map holds all four transforms in call order. This checks that add_transform builds the
  // class for each id and copies the parameters into its fields in the given order.
  xform map;
  ASSERT_TRUE(add_transform(map, id_foci, {}, plane_none));
  ASSERT_TRUE(add_transform(map, id_gnarl, {1, 2, 3, 4, 5}, plane_none));
  ASSERT_TRUE(add_transform(map, id_waves2, {1, 2, 3, 4, 5, 6}, plane_none));
  ASSERT_TRUE(add_transform(map, id_cube, {1, 2, 3}, plane_none));
  ASSERT_EQ(map.transforms.size(), 4u);
  const transform& first = *map.transforms[0];
  // typeid on the dereferenced transform gives its dynamic class; foci has no fields to compare.
  EXPECT_EQ(typeid(first), typeid(tf_foci));
  // A reference dynamic_cast throws std::bad_cast when the class is wrong, and the test then
  // fails.
  const auto& g = dynamic_cast<tf_gnarl&>(*map.transforms[1]);
  EXPECT_EQ(std::vector<double>({g.amplitude, g.inner_scale, g.weight_prev, g.weight_next, g.weight_self}),
            std::vector<double>({1, 2, 3, 4, 5}));
  const auto& w = dynamic_cast<tf_waves2&>(*map.transforms[2]);
  EXPECT_EQ(std::vector<double>({w.freq_x, w.freq_y, w.freq_z, w.amp_x, w.amp_y, w.amp_z}),
            std::vector<double>({1, 2, 3, 4, 5, 6}));
  const auto& c = dynamic_cast<tf_cube&>(*map.transforms[3]);
  EXPECT_EQ(std::vector<double>({c.size_x, c.size_y, c.size_z}), std::vector<double>({1, 2, 3}));
}

// cube with 2, 0, 0 moves x by at most 1 either way, keeps y and z, and takes
// three draws each time.
TEST(shape_transforms, CubeSpreadsWithinItsBox) {
  xform map;
  // The y and z sizes are zero, yet each apply must still take all three draws.
  ASSERT_TRUE(add_transform(map, id_cube, {2, 0, 0}, plane_none));
  rng_reset();
  // Each starts at the far end of the expected range, so the first result sets both.
  double lowest = 1, highest = -1;
  // state mirrors rng_state by stepping xorshift three times per apply. Any call that takes more
  // or fewer draws fails at once.
  uint64_t state = rng_start_value;
  for (int i = 0; i < 2000; ++i) {
    // A new point at x 0 on each pass, so every result is a single move from 0 rather than a sum
    // of moves.
    ifs_point p = variation_test_point(0, 0.5, -0.5);
    map.transforms[0]->apply(p);
    for (int d = 0; d < 3; ++d) state = xorshift_step(state);
    ASSERT_EQ(rng_state, state);
    ASSERT_EQ(p.y, 0.5);
    ASSERT_EQ(p.z, -0.5);
    lowest = std::min(lowest, p.x);
    highest = std::max(highest, p.x);
  }
  // The first two checks keep x within [-1, 1]. The last two need the 2000 results to come within
  // 0.01 of both ends, which a spread narrower than the box would fail.
  EXPECT_GE(lowest, -1.0);
  EXPECT_LE(highest, 1.0);
  EXPECT_LT(lowest, -0.99);
  EXPECT_GT(highest, 0.99);
  // Leaves the shared random state as the next test expects it.
  rng_reset();
}
