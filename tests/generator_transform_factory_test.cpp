/*
 * Tests add_transform, which turns a command id and its numbers into a transform appended to an
 * xform, and add_model, which loads a PLY model named by a file string. Across the tests, a
 * command's id and its count of numbers together pick the class to build, and a refused command
 * must leave the map as it was. Weight and sphere grow commands also write map fields, weight,
 * sphere grow, colour, radius and draw numbers are stored in single precision, and colour numbers
 * are clamped.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/model_transform.h"
#include "generator/transforms/command_ids.h"
#include "generator/transforms/transform_factory.h"

// Each row gives an id, a count of numbers and whether add_transform accepts that pair. Refused
// rows must also leave the map untouched.
TEST(transform_factory, AcceptsOnlyTheListedCounts) {
  struct { uint32_t id; size_t count; bool accepted; } cases[] = {
      {id_scale, 0, false}, {id_scale, 1, true}, {id_scale, 2, false}, {id_scale, 3, true}, {id_scale, 4, true},
      {id_scale, 5, false},
      {id_translate, 2, false}, {id_translate, 3, true}, {id_translate, 4, true},
      {id_rotate, 4, true}, {id_rotate, 1, false}, {id_rotate, 2, false},
      {id_rotate_x, 1, true}, {id_rotate_x, 2, false}, {id_rotate_xy, 1, true}, {id_rotate_xz, 0, false},
      {id_rotate_zw, 1, true},
      {id_matrixmul, 9, true}, {id_matrixmul, 8, false}, {id_linear, 6, true}, {id_linear, 3, false},
      {id_weight, 1, true}, {id_weight, 0, false}, {id_weight, 2, false},
      {id_color, 0, true}, {id_color, 1, false}, {id_color, 2, true}, {id_color, 3, true}, {id_color, 4, false},
      {id_sphere_radius, 1, true}, {id_sphere_radius, 0, false}, {id_sphere_grow, 1, true}, {id_sphere_grow, 2, true},
      {id_sphere_grow, 3, false}, {id_sphere_grow, 0, false},
      {id_reflection, 1, true}, {id_reflection, 2, false}, {id_draw, 1, true}, {id_draw, 0, false},
      {id_center, 0, true}, {id_center, 1, false}, {id_decenter, 0, true}, {id_power4d, 1, true},
      {id_power4d, 0, false},
      // Ids that no keyword uses, the stack operations and ids out of range.
      {17, 0, false}, {20, 1, false}, {48, 1, false}, {51, 0, false}, {84, 0, false},
      {id_runstack, 0, false}, {id_clearstack, 0, false}, {1000, 1, false},
  };
  for (auto& c : cases) {
    xform map;
    // Sentinels that no accepted command in this table would produce, so any write by a refused
    // command shows up in the checks below.
    map.weight = 0.5;
    map.grow_mode = 7;
    // Every number is 2.0, so only the count decides acceptance here.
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
  // One id can build different classes by count: scale with 4 numbers gives tf_scale4d, and colour
  // with 0, 2 or 3 numbers gives palette2, palette or rgb. The rotate_xw, yw and zw ids build the
  // same classes as rotate_x, y and z.
  struct { uint32_t id; std::vector<double> numbers; const std::type_info& type; } cases[] = {
      {id_scale, {2}, typeid(tf_scale)}, {id_scale, {2, 1, 1}, typeid(tf_scale)},
      {id_scale, {1, 1, 1, 2}, typeid(tf_scale4d)},
      {id_translate, {0, 0, 1}, typeid(tf_translate)}, {id_translate, {0, 0, 0, 1}, typeid(tf_translate4d)},
      {id_rotate, {1, 1, 1, 10}, typeid(tf_quaternion_rotate)},
      {id_rotate_x, {10}, typeid(tf_complex_rotatex)}, {id_rotate_y, {10}, typeid(tf_complex_rotatey)},
      {id_rotate_z, {10}, typeid(tf_complex_rotatez)}, {id_rotate_xy, {10}, typeid(tf_complex_rotatexy)},
      {id_rotate_yz, {10}, typeid(tf_complex_rotateyz)}, {id_rotate_xz, {10}, typeid(tf_complex_rotatexz)},
      {id_rotate_xw, {10}, typeid(tf_complex_rotatex)}, {id_rotate_yw, {10}, typeid(tf_complex_rotatey)},
      {id_rotate_zw, {10}, typeid(tf_complex_rotatez)},
      {id_matrixmul, {1, 0, 0, 0, 1, 0, 0, 0, 1}, typeid(tf_matrixmul)}, {id_center, {}, typeid(tf_center)},
      {id_decenter, {}, typeid(tf_decenter)}, {id_color, {}, typeid(tf_color_palette2)},
      {id_color, {0, 1}, typeid(tf_color_palette)},
      {id_color, {1, 0, 0}, typeid(tf_color_rgb)}, {id_sphere_radius, {0.1}, typeid(tf_sphere_size)},
      {id_sphere_grow, {0.1}, typeid(tf_sphere_grow)},
      {id_sphere_grow, {0.1, 0.2}, typeid(tf_sphere_grow_max)}, {id_reflection, {0.5}, typeid(tf_reflection)},
      {id_draw, {0}, typeid(tf_drawsphere)}, {id_power4d, {3}, typeid(tf_power4d)},
      {id_linear, {1, 1, 1, 0, 0, 1}, typeid(tf_linear)},
  };
  for (auto& c : cases) {
    xform map;
    ASSERT_TRUE(add_transform(map, c.id, c.numbers, 0)) << c.id;
    ASSERT_EQ(map.transforms.size(), 1u) << c.id;
    const transform& made = *map.transforms[0];
    // typeid on a reference to the polymorphic base yields the most derived type, so a subclass of
    // the expected class would fail.
    EXPECT_EQ(typeid(made), c.type) << c.id;
  }
}

// Weight only overwrites map.weight, including with 0, and appends no transform.
TEST(transform_factory, WeightChangesTheMapOnly) {
  xform map;
  ASSERT_TRUE(add_transform(map, id_weight, {0.0}, 0));
  EXPECT_EQ(map.weight, 0.0);
  ASSERT_TRUE(add_transform(map, id_weight, {3.5}, 0));
  EXPECT_EQ(map.weight, 3.5);
  EXPECT_TRUE(map.transforms.empty());
}

// grow_mode follows the last accepted sphere grow: one number sets 1 and two numbers set 2. The
// refused three-number call changes nothing, which is why three transforms remain.
TEST(transform_factory, SphereGrowSetsTheGrowModeOfTheLastCommand) {
  xform map;
  ASSERT_TRUE(add_transform(map, id_sphere_grow, {0.1}, 0));
  EXPECT_EQ(map.grow_mode, 1u);
  ASSERT_TRUE(add_transform(map, id_sphere_grow, {0.1, 0.3}, 0));
  EXPECT_EQ(map.grow_mode, 2u);
  EXPECT_FALSE(add_transform(map, id_sphere_grow, {0.1, 0.2, 0.3}, 0));
  EXPECT_EQ(map.grow_mode, 2u);
  ASSERT_TRUE(add_transform(map, id_sphere_grow, {0.2}, 0));
  EXPECT_EQ(map.grow_mode, 1u);
  ASSERT_EQ(map.transforms.size(), 3u);
  auto* grow_max = dynamic_cast<tf_sphere_grow_max*>(map.transforms[1].get());
  ASSERT_NE(grow_max, nullptr);
  // Both numbers are kept as float, so 0.3 compares equal to 0.3f.
  EXPECT_EQ(grow_max->radius, 0.1f);
  EXPECT_EQ(grow_max->max_radius, 0.3f);
}

// Palette numbers 2 and -1 clamp to 1 and 0, and rgb (0.5, 2, -3) clamps to (0.5, 1, 0). A draw
// number of 2 reads as true.
TEST(transform_factory, ColourNumbersAreClampedSinglePrecision) {
  xform map;
  ASSERT_TRUE(add_transform(map, id_color, {2, -1}, 0));
  ASSERT_TRUE(add_transform(map, id_color, {0.5, 2, -3}, 0));
  ASSERT_TRUE(add_transform(map, id_sphere_radius, {0.1}, 0));
  ASSERT_TRUE(add_transform(map, id_draw, {2}, 0));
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

TEST(transform_factory, ModelTakesAFileNameAndAnOptionalScale) {
  const std::string file = std::string(SOURCE_DIR) + "/tests/data/ply/pyramid_ascii";
  const double placeholder = std::nan("");
  // The NaN number stands in the slot of the file name, which is passed separately. A second
  // number sets the scale, which defaults to 1.0, while zero or three numbers are refused.
  struct { std::vector<double> numbers; bool accepted; double scale; } cases[] = {
      {{placeholder}, true, 1.0}, {{placeholder, 2.5}, true, 2.5},
      {{}, false, 0}, {{placeholder, 2, 3}, false, 0},
  };
  // Captures the loader's stderr output so it stays out of the test log.
  testing::internal::CaptureStderr();
  for (auto& c : cases) {
    xform map;
    EXPECT_EQ(add_model(map, 0, c.numbers, {file}), c.accepted) << c.numbers.size();
    ASSERT_EQ(map.transforms.size(), c.accepted ? 1u : 0u);
    if (!c.accepted) continue;
    const auto* made = dynamic_cast<const tf_model_ply*>(map.transforms[0].get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->scale, c.scale);
    // The pyramid file used here holds 6 faces.
    EXPECT_EQ(made->face_count, 6);
  }
  xform map;
  // A missing file throws instead of returning false, and nothing is appended.
  EXPECT_THROW(add_model(map, 0, {placeholder}, {file + "_missing"}), std::runtime_error);
  EXPECT_TRUE(map.transforms.empty());
  testing::internal::GetCapturedStderr();
}
