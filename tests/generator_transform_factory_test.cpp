#include <gtest/gtest.h>

#include <typeinfo>

#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/transform_factory.h"

TEST(transform_factory, AcceptsOnlyTheListedCounts) {
  struct { uint32_t id; size_t count; bool accepted; } cases[] = {
      {0, 0, false}, {0, 1, true}, {0, 2, false}, {0, 3, true}, {0, 4, true}, {0, 5, false},
      {1, 2, false}, {1, 3, true}, {1, 4, true},
      {3, 4, true}, {3, 1, false}, {3, 2, false},
      {4, 1, true}, {4, 2, false}, {41, 1, true}, {43, 0, false}, {46, 1, true},
      {13, 9, true}, {13, 8, false}, {52, 6, true}, {52, 3, false},
      {14, 1, true}, {14, 0, false}, {14, 2, false},
      {2, 0, true}, {2, 1, false}, {2, 2, true}, {2, 3, true}, {2, 4, false},
      {7, 1, true}, {7, 0, false}, {8, 1, true}, {8, 2, true}, {8, 3, false}, {8, 0, false},
      {9, 1, true}, {9, 2, false}, {49, 1, true}, {49, 0, false},
      {15, 0, true}, {15, 1, false}, {16, 0, true}, {47, 1, true}, {47, 0, false},
      // Ids that no keyword uses, the stack operations and ids out of range.
      {17, 0, false}, {20, 1, false}, {48, 1, false}, {51, 0, false}, {84, 0, false},
      {89, 0, false}, {90, 0, false}, {1000, 1, false},
  };
  for (auto& c : cases) {
    xform map;
    map.weight = 0.5;
    map.grow_mode = 7;
    std::vector<double> numbers(c.count, 2.0);
    EXPECT_EQ(add_transform(map, c.id, numbers, 0), c.accepted) << "id " << c.id << " count " << c.count;
    if (!c.accepted) {
      EXPECT_TRUE(map.transforms.empty());
      EXPECT_EQ(map.weight, 0.5);
      EXPECT_EQ(map.grow_mode, 7u);
    }
  }
}

TEST(transform_factory, CreatesTheClassOfTheIdAndCount) {
  struct { uint32_t id; std::vector<double> numbers; const std::type_info& type; } cases[] = {
      {0, {2}, typeid(tf_scale)}, {0, {2, 1, 1}, typeid(tf_scale)}, {0, {1, 1, 1, 2}, typeid(tf_scale4d)},
      {1, {0, 0, 1}, typeid(tf_translate)}, {1, {0, 0, 0, 1}, typeid(tf_translate4d)},
      {3, {1, 1, 1, 10}, typeid(tf_quaternion_rotate)},
      {4, {10}, typeid(tf_complex_rotatex)}, {5, {10}, typeid(tf_complex_rotatey)},
      {6, {10}, typeid(tf_complex_rotatez)}, {41, {10}, typeid(tf_complex_rotatexy)},
      {42, {10}, typeid(tf_complex_rotateyz)}, {43, {10}, typeid(tf_complex_rotatexz)},
      {44, {10}, typeid(tf_complex_rotatex)}, {45, {10}, typeid(tf_complex_rotatey)},
      {46, {10}, typeid(tf_complex_rotatez)},
      {13, {1, 0, 0, 0, 1, 0, 0, 0, 1}, typeid(tf_matrixmul)}, {15, {}, typeid(tf_center)},
      {16, {}, typeid(tf_decenter)}, {2, {}, typeid(tf_color_palette2)}, {2, {0, 1}, typeid(tf_color_palette)},
      {2, {1, 0, 0}, typeid(tf_color_rgb)}, {7, {0.1}, typeid(tf_sphere_size)}, {8, {0.1}, typeid(tf_sphere_grow)},
      {8, {0.1, 0.2}, typeid(tf_sphere_grow_max)}, {9, {0.5}, typeid(tf_reflection)},
      {49, {0}, typeid(tf_drawsphere)}, {47, {3}, typeid(tf_power4d)}, {52, {1, 1, 1, 0, 0, 1}, typeid(tf_linear)},
  };
  for (auto& c : cases) {
    xform map;
    ASSERT_TRUE(add_transform(map, c.id, c.numbers, 0)) << c.id;
    ASSERT_EQ(map.transforms.size(), 1u) << c.id;
    const transform& made = *map.transforms[0];
    EXPECT_EQ(typeid(made), c.type) << c.id;
  }
}

TEST(transform_factory, WeightChangesTheMapOnly) {
  xform map;
  ASSERT_TRUE(add_transform(map, 14, {0.0}, 0));
  EXPECT_EQ(map.weight, 0.0);
  ASSERT_TRUE(add_transform(map, 14, {3.5}, 0));
  EXPECT_EQ(map.weight, 3.5);
  EXPECT_TRUE(map.transforms.empty());
}

TEST(transform_factory, SphereGrowSetsTheGrowModeOfTheLastCommand) {
  xform map;
  ASSERT_TRUE(add_transform(map, 8, {0.1}, 0));
  EXPECT_EQ(map.grow_mode, 1u);
  ASSERT_TRUE(add_transform(map, 8, {0.1, 0.3}, 0));
  EXPECT_EQ(map.grow_mode, 2u);
  EXPECT_FALSE(add_transform(map, 8, {0.1, 0.2, 0.3}, 0));
  EXPECT_EQ(map.grow_mode, 2u);
  ASSERT_TRUE(add_transform(map, 8, {0.2}, 0));
  EXPECT_EQ(map.grow_mode, 1u);
  ASSERT_EQ(map.transforms.size(), 3u);
  auto* grow_max = dynamic_cast<tf_sphere_grow_max*>(map.transforms[1].get());
  ASSERT_NE(grow_max, nullptr);
  EXPECT_EQ(grow_max->radius, 0.1f);
  EXPECT_EQ(grow_max->max_radius, 0.3f);
}

TEST(transform_factory, ColourNumbersAreClampedSinglePrecision) {
  xform map;
  ASSERT_TRUE(add_transform(map, 2, {2, -1}, 0));
  ASSERT_TRUE(add_transform(map, 2, {0.5, 2, -3}, 0));
  ASSERT_TRUE(add_transform(map, 7, {0.1}, 0));
  ASSERT_TRUE(add_transform(map, 49, {2}, 0));
  auto* palette = dynamic_cast<tf_color_palette*>(map.transforms[0].get());
  auto* rgb = dynamic_cast<tf_color_rgb*>(map.transforms[1].get());
  auto* size = dynamic_cast<tf_sphere_size*>(map.transforms[2].get());
  auto* draw = dynamic_cast<tf_drawsphere*>(map.transforms[3].get());
  ASSERT_TRUE(palette && rgb && size && draw);
  EXPECT_EQ(palette->target_u, 1.0f);
  EXPECT_EQ(palette->target_v, 0.0f);
  EXPECT_EQ(rgb->red, 0.5f);
  EXPECT_EQ(rgb->green, 1.0f);
  EXPECT_EQ(rgb->blue, 0.0f);
  EXPECT_EQ(size->radius, 0.1f);
  EXPECT_TRUE(draw->draw);
}
