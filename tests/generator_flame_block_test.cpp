// Flame blocks: weighted sums of the enclosed transforms' copies (expected sums
// from tests/tools/flame_sums.py), what the block leaves alone, closing and checks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "generator/generator_state.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/flame_block.h"
#include "generator/transforms/path_transforms.h"
#include "generator/transforms/transform_factory.h"

namespace {

// Every coordinate v becomes v * f + t; the colour and radius change too, so the
// test sees that the block drops what its copies did to them.
struct affine_all : transform {
  affine_all(double f, double t) : f(f), t(t) {}
  uint32_t apply(ifs_point& p) override {
    p.x = p.x * f + t;
    p.y = p.y * f + t;
    p.z = p.z * f + t;
    p.w = p.w * f + t;
    p.red = 0.0f;
    p.radius = 9.0f;
    p.draw = false;
    return 0;
  }
  double f, t;
};
void t1(xform& m) { m.transforms.push_back(std::make_unique<affine_all>(2.0, 0.0)); }
void t2(xform& m) { m.transforms.push_back(std::make_unique<affine_all>(1.0, 1.0)); }
void t3(xform& m) { m.transforms.push_back(std::make_unique<affine_all>(-0.5, 0.125)); }
// endflame on the map: the newest open block takes distance n - index.
void close_flame(xform& m) {
  const uint32_t n = static_cast<uint32_t>(m.transforms.size());
  for (uint32_t i = n; i-- > 0;)
    if (m.transforms[i]->close_flame(n - i)) return;
  FAIL() << "no open block";
}

struct sum_case {
  const char* name;
  double expected[4];
};
const sum_case expected_sums[] = {
    {"two transforms, no weights", {1.9, -1.0999999999999999, 4.300000000000001, 1.75}},
    {"weights 0.5, 0.5 over three", {0.9375, -0.31249999999999994, 1.9375000000000004, 0.875}},
    {"more weights than transforms", {0.1, 0.6, -0.30000000000000004, 0.125}},
    {"nothing enclosed", {0.0, 0.0, 0.0, 0.0}},
    {"nested block counts once", {7.875, 5.375, 9.875, 7.75}},
    {"passed-over transforms take no weight", {0.05000000000000002, 1.5499999999999998, -1.1500000000000001, 0.125}},
};

// The same blocks as the script builds them.
const std::function<void(xform&)> builders[] = {
    [](xform& m) { add_flame(m, {}); t1(m); t2(m); close_flame(m); },
    [](xform& m) { add_flame(m, {0.5, 0.5}); t1(m); t2(m); t3(m); close_flame(m); },
    [](xform& m) { add_flame(m, {0.25, 2.0, 7.0, 9.0}); t1(m); t3(m); close_flame(m); },
    [](xform& m) { add_flame(m, {3.0}); close_flame(m); },
    [](xform& m) {
      add_flame(m, {0.5, 3.0}); t1(m);
      add_flame(m, {2.0}); t2(m); t3(m); close_flame(m);
      t3(m); close_flame(m);
    },
    [](xform& m) {
      // A path whose pattern was never compiled passes its block over.
      add_flame(m, {0.5, 4.0, 8.0});
      add_path(m, "a"); t2(m);
      m.transforms[1]->close_path(2);
      t3(m); close_flame(m);
    },
};

}  // namespace

TEST(FlameBlock, SumsOfTheWeightedCopies) {
  static_assert(std::size(builders) == std::size(expected_sums));
  for (size_t c = 0; c < std::size(builders); ++c) {
    SCOPED_TRACE(expected_sums[c].name);
    xform map;
    builders[c](map);
    ifs_point p{};
    p.x = 0.3;
    p.y = -0.7;
    p.z = 1.1;
    p.w = 0.25;
    p.red = 0.5f;
    p.green = 0.25f;
    p.blue = 0.125f;
    p.radius = 0.01f;
    p.reflection = 0.5f;
    p.max_radius = 0.75f;
    p.draw = true;
    // The stepping continues at the block's end.
    EXPECT_EQ(map.transforms[0]->apply(p), map.transforms.size() - 1);
    EXPECT_EQ(p.x, expected_sums[c].expected[0]);
    EXPECT_EQ(p.y, expected_sums[c].expected[1]);
    EXPECT_EQ(p.z, expected_sums[c].expected[2]);
    EXPECT_EQ(p.w, expected_sums[c].expected[3]);
    EXPECT_EQ(p.red, 0.5f);
    EXPECT_EQ(p.green, 0.25f);
    EXPECT_EQ(p.blue, 0.125f);
    EXPECT_EQ(p.radius, 0.01f);
    EXPECT_EQ(p.reflection, 0.5f);
    EXPECT_EQ(p.max_radius, 0.75f);
    EXPECT_TRUE(p.draw);
  }
}

TEST(FlameBlock, TheFactoryTakesAnyCountOfWeights) {
  xform map;
  ASSERT_TRUE(add_transform(map, id_flame, {}, plane_none));
  ASSERT_TRUE(add_transform(map, id_flame, {1, 2, 3, 4, 5}, plane_none));
  auto* plain = dynamic_cast<tf_flam3*>(map.transforms[0].get());
  auto* weighted = dynamic_cast<tf_flam3*>(map.transforms[1].get());
  ASSERT_TRUE(plain && weighted);
  EXPECT_EQ(plain->weights, std::vector<double>{1.0});
  EXPECT_EQ(plain->last_weight, 0);
  EXPECT_EQ(plain->first, 1u);
  EXPECT_EQ(plain->owner, &map);
  EXPECT_EQ(weighted->weights, (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(weighted->last_weight, 4);
  EXPECT_EQ(weighted->first, 2u);
  // endflame closes the inner block first; end is the list's length then.
  t1(map);
  close_flame(map);
  EXPECT_EQ(weighted->end, 3u);
  EXPECT_EQ(plain->end, 0xFFFFFFFFu);
  close_flame(map);
  EXPECT_EQ(plain->end, 3u);
  EXPECT_FALSE(plain->close_flame(1));
  EXPECT_FALSE(plain->close_path(1));
}

TEST(FlameBlock, PaletteMovesOfTheCopiesStay) {
  reset_generator_state();
  xform map;
  add_flame(map, {});
  map.transforms.push_back(std::make_unique<tf_color_palette>(1.0, 1.0));
  close_flame(map);
  ifs_point p{};
  p.red = 0.5f;
  map.transforms[0]->apply(p);
  EXPECT_EQ(p.red, 0.5f);
  EXPECT_EQ(color_source.palette_uv.u, 0.5f);
  EXPECT_EQ(color_source.palette_uv.v, 0.5f);
  reset_generator_state();
}

TEST(FlameBlock, OpenBlocksAreReportedAndNeverRunPastTheirList) {
  xform map;
  add_flame(map, {0.5});
  t2(map);
  std::string error;
  EXPECT_FALSE(map.transforms[0]->check(1, {}, error));
  EXPECT_EQ(error, "flame command is missing endflame.");
  // Applied all the same (a record nobody checked): stops at the list's end.
  ifs_point p{};
  p.x = 1.0;
  EXPECT_EQ(map.transforms[0]->apply(p), 1u);
  EXPECT_EQ(p.x, 1.0);
  // An enclosed block whose skip would not move forward ends the sum there.
  xform stuck;
  add_flame(stuck, {});
  add_path(stuck, "a");  // open: its skip is -1 as a signed count
  t2(stuck);
  ifs_point q{};
  q.x = 2.0;
  stuck.transforms[0]->apply(q);
  EXPECT_EQ(q.x, 2.0);

  // check_transforms refuses an open block in the final map or a stack record.
  for (int where = 0; where < 2; ++where) {
    reset_generator_state();
    model.xform_list.push_back(std::make_unique<xform>());
    auto holder = std::make_unique<xform>();
    add_flame(*holder, {});
    if (where == 0) model.final_xform = std::move(holder);
    else model.stack_list.push_back(std::move(holder));
    error.clear();
    EXPECT_FALSE(check_transforms(error));
    EXPECT_EQ(error, "flame command is missing endflame.");
  }
  reset_generator_state();
}
