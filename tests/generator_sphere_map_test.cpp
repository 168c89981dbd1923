/*
 * Tests the global sphere_map, which stores samples as leaves keyed by six 16-bit keys, three
 * coarse then three fine. map_init sets the scales and jitter. insert_sample derives keys from a
 * point and drops unusable ones, insert_by_keys takes keys directly, and both either merge into an
 * existing leaf or add a new one. all_leaves walks the leaves in key order. Keys sit in nodes that
 * split when full, nodes and leaves live in block pools, and a leaf cache falls back to the trees
 * once it stops knowing every leaf. The fixture resets the map around each test and starts it at
 * fine scale 200, ratio 0.077 and no distortion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "generator/sphere_map.h"
#include "sphere_map_leaves_for_tests.h"

namespace {

struct sphere_map_fixture : ::testing::Test {
  void SetUp() override {
    reset_sphere_map();
    map_init(200, 0.077, 0);
  }
  void TearDown() override { reset_sphere_map(); }

  // Colour, reflection, cap and draw are fixed, so only position and radius vary between samples.
  static ifs_point sample(double x, double y, double z, float radius = 0.01f) {
    ifs_point p{};
    p.x = x; p.y = y; p.z = z;
    p.red = 0.5f; p.green = 0.25f; p.blue = 1.0f;
    p.radius = radius;
    p.reflection = 0.0f;
    p.max_radius = 0.0f;
    p.draw = true;
    return p;
  }
};

}  // namespace

TEST_F(sphere_map_fixture, SetUpFromTheSettings) {
  // Coarse scale is 200 × 0.077 = 15.4, and fine_per_coarse is 1 / 0.077 ≈ 12.99 rounded to 13.
  // With distortion 0, jitter is off and its amplitude is one fine step, 1 / 200.
  EXPECT_EQ(sphere_map.fine_scale, 200.0);
  EXPECT_EQ(sphere_map.coarse_scale, 200 * 0.077);
  EXPECT_EQ(sphere_map.fine_per_coarse, 13);
  EXPECT_FALSE(sphere_map.jitter);
  EXPECT_EQ(sphere_map.jitter_amplitude, static_cast<float>(1.0 / 200));
  EXPECT_EQ(sphere_map.jitter_lcg_state, 123456u);
  // Each pool starts with one block.
  EXPECT_EQ(sphere_map.nodes.blocks.size(), 1u);
  EXPECT_EQ(sphere_map.leaves.blocks.size(), 1u);
  map_init(100, 0.5, NAN);  // a NaN distortion counts as none
  EXPECT_EQ(sphere_map.fine_per_coarse, 2);
  EXPECT_FALSE(sphere_map.jitter);
  // A nonzero distortion turns jitter on and becomes its amplitude.
  map_init(100, 0.4, 0.01);  // ratio 2.5: halves to even
  EXPECT_EQ(sphere_map.fine_per_coarse, 2);
  EXPECT_TRUE(sphere_map.jitter);
  EXPECT_EQ(sphere_map.jitter_amplitude, 0.01f);
  // map_free releases every block of both pools.
  map_free();
  EXPECT_TRUE(sphere_map.nodes.blocks.empty());
  EXPECT_TRUE(sphere_map.leaves.blocks.empty());
}

TEST_F(sphere_map_fixture, GrowModesMergeRadii) {
  // Mode 0 halves toward each new radius: 1, 3, 5 gives (1 + 3) / 2 = 2, then (2 + 5) / 2 = 3.5.
  // Mode 1 adds cubes, so two radii of 1 give the cube root of 2, about 1.26. Modes 2 and up do
  // the same but clamp to the sample's max_radius: a cap of 1.1 wins, a cap of 5 does not, and a
  // NaN cap gives NaN.
  struct { uint32_t mode; std::vector<float> radii; float cap; float expected; } cases[] = {
      {0, {1, 3}, 0, 2.0f},
      {0, {1, 3, 5}, 0, 3.5f},
      {1, {1, 1}, 0, std::pow(2.0f, 0.33333334f)},
      {2, {1, 1}, 1.1f, 1.1f},
      {2, {1, 1}, 5.0f, std::pow(2.0f, 0.33333334f)},
      {2, {1, 1}, NAN, NAN},
      {7, {1, 1}, 1.1f, 1.1f},  // every mode above 1 caps
  };
  for (const auto& c : cases) {
    // A new map per case, so each case starts with no leaves.
    map_init(200, 0.077, 0);
    for (float r : c.radii) {
      ifs_point p = sample(0.3, 0.2, 0.1, r);
      p.max_radius = c.cap;
      p.reflection = 1.0f;
      insert_sample(p, c.mode);
    }
    const auto leaves = all_leaves();
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(sphere_map.sphere_count, 1u);
    EXPECT_EQ(sphere_map.cell_count, 1u);
    // count tallies the samples and red is summed at 0.5 per sample, while a steady reflection of
    // 1 stays 1.
    EXPECT_EQ(leaves[0].leaf.count, static_cast<float>(c.radii.size()));
    EXPECT_EQ(leaves[0].leaf.red, 0.5f * c.radii.size());
    EXPECT_EQ(leaves[0].leaf.reflection, 1.0f);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(leaves[0].leaf.radius));
    else
      EXPECT_EQ(leaves[0].leaf.radius, c.expected) << "mode " << c.mode;
  }
}

TEST_F(sphere_map_fixture, ReflectionIsAveragedTowardsTheNewestSample) {
  // Unlike red, reflection is not summed: each new value is averaged with the stored one.
  for (float q : {1.0f, 0.0f, 0.5f}) {
    ifs_point p = sample(0, 0, 0);
    p.reflection = q;
    insert_sample(p, 0);
  }
  EXPECT_EQ(all_leaves()[0].leaf.reflection, 0.5f);  // 1, then 0.5, then 0.5
}

TEST_F(sphere_map_fixture, KeysOfASample) {
  // Coarse scale 15.4, fine scale 200, 13 fine steps per coarse step.
  insert_sample(sample(1.0, -2.0, 0.004), 0);
  // keys holds the three coarse keys and then the three fine keys. Each fine key is the fine index
  // minus fine_per_coarse times its coarse key.
  const auto leaves = all_leaves();
  ASSERT_EQ(leaves.size(), 1u);
  // cx = round(15.4) = 15, fx = 200 - 13 * 15 = 5; cy = -31, fy = -400 + 403 = 3;
  // z: 0.0616 -> 0, 0.8 -> 1.
  EXPECT_EQ(leaves[0].keys, (std::array<int16_t, 6>{15, -31, 0, 5, 3, 1}));
}

TEST_F(sphere_map_fixture, UnusableSamplesAreDropped) {
  // Each value is tried on x, y and z in turn, and none may create a cell or a sphere. For
  // example, 3000 × 15.4 = 46200 is past the int16 range.
  const double coarse = 200 * 0.077;
  const double cases[] = {
      32767 / coarse,  // the empty key
      3000.0,          // would wrap around the 16-bit keys
      -3000.0,
      NAN,
      INFINITY,
      -INFINITY,
      1e300,
  };
  for (double x : cases) {
    insert_sample(sample(x, 0, 0), 0);
    insert_sample(sample(0, x, 0), 0);
    insert_sample(sample(0, 0, x), 0);
  }
  EXPECT_EQ(sphere_map.cell_count, 0u);
  EXPECT_EQ(sphere_map.sphere_count, 0u);
  EXPECT_TRUE(all_leaves().empty());

  // insert_by_keys also refuses empty_key at any of the six levels.
  for (int level = 0; level < 6; ++level) {
    int16_t k[6] = {1, 2, 3, 4, 5, 6};
    k[level] = empty_key;
    insert_by_keys(k[0], k[1], k[2], k[3], k[4], k[5], 0, 0, 0, 0.01f);
  }
  EXPECT_EQ(sphere_map.sphere_count, 0u);
  EXPECT_TRUE(all_leaves().empty());

  // The most negative coarse key still fits and is kept.
  insert_sample(sample(-32768 / coarse, 0, 0), 0);
  // -32768 / coarse maps exactly to coarse key -32768.
  ASSERT_EQ(all_leaves().size(), 1u);
  EXPECT_EQ(all_leaves()[0].keys[0], -32768);
}

TEST_F(sphere_map_fixture, FineKeysThatDoNotFitAreDropped) {
  // 100,000 fine steps per coarse step: a fine key can leave the 16-bit range.
  map_init(200, 1e-5, 0);
  insert_sample(sample(200, 0, 0), 0);  // coarse 0, fine 40000: dropped
  EXPECT_EQ(sphere_map.sphere_count, 0u);
  insert_sample(sample(100, 0, 0), 0);  // fine 20000: kept
  ASSERT_EQ(all_leaves().size(), 1u);
  EXPECT_EQ(all_leaves()[0].keys[3], 20000);

  // A coarse key in range with a fine index of 2^51 or more, past 2^63, or not
  // finite (coarse scale 1 in each case).
  const struct { double packing, factor, x; } far_fine[] = {
      {1e18, 1e-18, 1.0}, {1e18, 1e-18, -1.0}, {1e18, 1e-18, 100.0}, {1e308, 1e-308, 10.0}, {1e308, 1e-308, -10.0}};
  // With packing 1e18 the fine index is x × 1e18. At x = 1 it is 1e18, past 2^51; at x = 100 it is
  // 1e20, past 2^63; and 10 × 1e308 overflows to infinity. Each value is tried on every axis.
  for (const auto& c : far_fine) {
    map_init(c.packing, c.factor, 0);
    insert_sample(sample(c.x, 0, 0), 0);
    insert_sample(sample(0, c.x, 0), 0);
    insert_sample(sample(0, 0, c.x), 0);
    EXPECT_EQ(sphere_map.sphere_count, 0u) << c.packing << " " << c.x;
  }
}

TEST_F(sphere_map_fixture, SliceFilterKeepsTheCellsOfItsSlice) {
  const double coarse = 200 * 0.077;
  // |1| + |-1| + |0| = 2: slice 2 of 3, and a negative count acts like 3.
  struct { int32_t index, count; bool kept; } cases[] = {
      {2, 3, true}, {0, 3, false}, {1, 3, false}, {2, -3, true}, {0, 1, true}, {0, 2, true}, {1, 2, false},
      {0, 0, false}, {1, 1, false},  // no remainder of 1 equals 1
  };
  for (const auto& c : cases) {
    map_init(200, 0.077, 0);
    sphere_map.slice_index = c.index;
    sphere_map.slice_count = c.count;
    // The sample's coarse keys are 1, -1 and 0. A cell is kept when the sum of the absolute coarse
    // keys modulo |slice_count| equals slice_index, and a count of 0 keeps nothing.
    insert_sample(sample(1 / coarse, -1 / coarse, 0), 0);
    EXPECT_EQ(sphere_map.sphere_count, c.kept ? 1u : 0u) << c.index << " of " << c.count;
  }
}

TEST_F(sphere_map_fixture, SeventhKeySplitsTheRootInPlace) {
  const double coarse = 200 * 0.077;
  // x = k / coarse gives coarse x keys 0 to 6, so seven cells share one root.
  for (int k = 0; k < 7; ++k) insert_sample(sample(k / coarse, 0, 0), 0);
  // The root stays node 0 and keeps only the middle key 3. The keys below and above it move to two
  // new children, and a child index of 0 would mean no child.
  const sphere_map_node& root = sphere_map.nodes.at(0);
  EXPECT_EQ(root.keys[0], 3);
  EXPECT_EQ(root.keys[1], empty_key);
  ASSERT_NE(root.children[0], 0u);
  ASSERT_NE(root.children[1], 0u);
  const sphere_map_node& left = sphere_map.nodes.at(root.children[0]);
  const sphere_map_node& right = sphere_map.nodes.at(root.children[1]);
  EXPECT_EQ(std::vector<int16_t>(left.keys, left.keys + 4), (std::vector<int16_t>{0, 1, 2, empty_key}));
  EXPECT_EQ(std::vector<int16_t>(right.keys, right.keys + 4), (std::vector<int16_t>{4, 5, 6, empty_key}));
  // Every key is still found: inserting again adds no sphere.
  for (int k = 0; k < 7; ++k) insert_sample(sample(k / coarse, 0, 0), 0);
  // Seven spheres and seven cells after fourteen inserts means the second pass found every leaf it
  // had made.
  EXPECT_EQ(sphere_map.sphere_count, 7u);
  EXPECT_EQ(sphere_map.cell_count, 7u);
  for (const auto& l : all_leaves()) EXPECT_EQ(l.leaf.count, 2.0f);
}

TEST_F(sphere_map_fixture, ManyKeysInAnyOrderWalkSortedAndAreFoundAgain) {
  // Orders that split the root, leftmost, rightmost and middle children.
  std::vector<int> keys;
  // Keys -300 to 300 are inserted ascending, descending and in three shuffles. The shuffles come
  // from a fixed seed, so every run repeats them.
  for (int k = -300; k <= 300; ++k) keys.push_back(k);
  std::vector<std::vector<int>> orders = {keys, {keys.rbegin(), keys.rend()}};
  std::mt19937 random(11);
  for (int i = 0; i < 3; ++i) {
    std::shuffle(keys.begin(), keys.end(), random);
    orders.push_back(keys);
  }
  for (const auto& order : orders) {
    map_init(200, 0.077, 0);
    // Pass one puts 601 spheres in cell (0, 0, 0), differing in the first fine key. Passes two and
    // three give each k its own cell (k, 1, 2) with one sphere, and the third pass merges into it:
    // count 2, radius (0.02 + 0.04) / 2 = 0.03.
    for (int k : order) insert_by_keys(0, 0, 0, static_cast<int16_t>(k), 0, 0, 0.1f, 0.2f, 0.3f, 0.01f);
    for (int k : order) insert_by_keys(static_cast<int16_t>(k), 1, 2, 3, 4, static_cast<int16_t>(-k), 0, 0, 0, 0.02f);
    for (int k : order) insert_by_keys(static_cast<int16_t>(k), 1, 2, 3, 4, static_cast<int16_t>(-k), 0, 0, 0, 0.04f);
    EXPECT_EQ(sphere_map.sphere_count, 2 * order.size());
    EXPECT_EQ(sphere_map.cell_count, order.size() + 1);  // (0, 0, 0) and every (k, 1, 2)
    const auto leaves = all_leaves();
    ASSERT_EQ(leaves.size(), 2 * order.size());
    // std::array compares lexicographically, so the walk must be strictly ascending, coarse keys
    // first.
    for (size_t i = 1; i < leaves.size(); ++i) EXPECT_LT(leaves[i - 1].keys, leaves[i].keys);
    for (const auto& l : leaves) {
      if (l.keys[1] == 1) {
        EXPECT_EQ(l.leaf.count, 2.0f);
        EXPECT_EQ(l.leaf.radius, 0.03f);
      } else {
        EXPECT_EQ(l.leaf.count, 1.0f);
      }
    }
  }
}

TEST_F(sphere_map_fixture, PoolsGrowByBlocks) {
  // More leaves than one block holds: a second leaf block is taken and records
  // across the boundary stay intact.
  const int count = 140000;
  // Keys (i / 1000, 0, 0, i % 1000, 0, 0) rise with i, so key order equals insert order. Radius i,
  // exact in float below 2^24, marks each leaf's position.
  for (int i = 0; i < count; ++i)
    insert_by_keys(static_cast<int16_t>(i / 1000), 0, 0, static_cast<int16_t>(i % 1000), 0, 0, 0, 0, 0,
                   static_cast<float>(i));
  EXPECT_EQ(sphere_map.sphere_count, static_cast<uint32_t>(count));
  // 140,000 leaves fill more than one block but not two, and capacity_bytes sums the block sizes:
  // 2 × 4194304.
  EXPECT_EQ(sphere_map.leaves.blocks.size(), 2u);
  EXPECT_EQ(sphere_map.leaves.capacity_bytes, 2u * 4194304u);
  int i = 0;
  bool ordered = true;
  for (const auto& l : all_leaves()) ordered = ordered && l.leaf.radius == static_cast<float>(i++);
  EXPECT_TRUE(ordered);
  EXPECT_EQ(i, count);
}

TEST_F(sphere_map_fixture, KeysFindTheirLeavesAgainAfterTheCacheGrew) {
  // 200,000 spheres: the leaf cache doubles several times, with collisions.
  auto keys_of = [](int i) {
    return std::array<int16_t, 6>{static_cast<int16_t>(i % 37 - 18), static_cast<int16_t>(i % 11), 0,
                                  static_cast<int16_t>(i / 407 - 200), static_cast<int16_t>(i % 13), 5};
  };
  const int count = 200000;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      const auto k = keys_of(i);
      insert_by_keys(k[0], k[1], k[2], k[3], k[4], k[5], 0, 0, 0, static_cast<float>(i));
    }
  }
  EXPECT_GT(sphere_map.leaf_cache.bits, leaf_cache_table::first_bits);
  EXPECT_EQ(sphere_map.sphere_count, static_cast<uint32_t>(count));
  const auto leaves = all_leaves();
  ASSERT_EQ(leaves.size(), static_cast<size_t>(count));
  for (const auto& l : leaves) ASSERT_EQ(l.leaf.count, 2.0f);
}

TEST_F(sphere_map_fixture, KeysFindTheirLeavesAgainWhenTheCacheCannotGrow) {
  // 100,000 spheres in a cache held at its first size: it stops knowing every
  // leaf, forgets keys and finds them again in the trees.
  sphere_map.leaf_cache.most_bits = leaf_cache_table::first_bits;
  const int count = 100000;
  // The middle pass derives the last fine key from the reversed index, so it does not repeat the
  // first pass's key sequence.
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 0; i < count; ++i)
      insert_by_keys(static_cast<int16_t>(i % 31), 0, static_cast<int16_t>(i / 3100), static_cast<int16_t>(i % 97), 1,
                     static_cast<int16_t>(pass == 1 ? count - 1 - i : i) % 7, 0, 0, 0, 0.01f);
  EXPECT_EQ(sphere_map.leaf_cache.bits, leaf_cache_table::first_bits);
  EXPECT_FALSE(sphere_map.leaf_cache.complete);
  const auto leaves = all_leaves();
  EXPECT_EQ(sphere_map.sphere_count, leaves.size());
  // The counts must add up to exactly 300,000 samples, which float holds exactly. So no sample was
  // lost or counted twice, even when the cache missed.
  float samples = 0;
  for (const auto& l : leaves) samples += l.leaf.count;
  EXPECT_EQ(samples, 3.0f * count);
}

TEST_F(sphere_map_fixture, RunningPastTheIndexRangeIsOutOfMemory) {
  // With a limit of 3, the third leaf would need index 3 and throws instead.
  sphere_map.leaves.record_limit = 3;  // leaves 1 and 2 fit
  insert_by_keys(0, 0, 0, 0, 0, 1, 0, 0, 0, 0.01f);
  insert_by_keys(0, 0, 0, 0, 0, 2, 0, 0, 0, 0.01f);
  try {
    insert_by_keys(0, 0, 0, 0, 0, 3, 0, 0, 0, 0.01f);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  // After the throw, both pools and the leaf cache have been released.
  EXPECT_TRUE(sphere_map.nodes.blocks.empty());
  EXPECT_TRUE(sphere_map.leaves.blocks.empty());
  EXPECT_EQ(sphere_map.leaf_cache.entries, nullptr);
}

TEST_F(sphere_map_fixture, LeafCountStopsAtTwoToTheTwentyFour) {
  insert_sample(sample(0, 0, 0), 0);
  // The one leaf is leaf 1; bring it to the float limit.
  sphere_map.leaves.at(1).count = 16777216.0f;
  // 16777216 is 2^24, the point past which adding 1 in float no longer changes the value.
  insert_sample(sample(0, 0, 0), 0);
  // The second sample merges into the same leaf, and its count stays at 2^24.
  EXPECT_EQ(sphere_map.leaves.at(1).count, 16777216.0f);
  EXPECT_EQ(sphere_map.sphere_count, 1u);
}
