// ifs-generate on a script of path, flame and stack blocks, a post filter and a
// corner colour; the bank must equal one built here from a chaos game written
// out by hand from the same formulas (the shared random generator, the sphere
// map and the bank writer do the rest).
#include <gtest/gtest.h>

#include "bank_reader_for_tests.h"
#include "common/parameter_table.h"
#include "common/random.h"
#include "generator/bank_export.h"
#include "generator/generator_state.h"
#include "generator/sphere_map.h"
#include "test_support.h"

namespace {

const char* block_script =
    "color00 0.2, 0.4, 0.6\n"
    "xform a, b\n"
    "scale 0.5\n"
    "[b] translate 1, 0, 0\n"
    "[a] path a, b\n"
    "[a] translate 0, 1, 0\n"
    "[a] end\n"
    "[b] flame 0.5, 0.5\n"
    "[b] scale 2\n"
    "[b] translate 0, 0, 1\n"
    "[b] endflame\n"
    "ifs\n"
    "clearstack s\n"
    "stack s\n"
    "translate 0, 0, 0.25\n"
    "endstack\n"
    "runstack s\n"
    "post_filter x, -10, 1.25\n";

// The same system, step by step.
std::string reference_bank(const std::string& file, uint64_t iterations) {
  reset_generator_state();
  define_builtin_parameters(0);
  map_init(get_parameter_number("sphere_packing"), get_parameter_number("bounding_sphere_factor"),
           get_parameter_number("sphere_distortion"));
  sphere_map.slice_count = 1;
  ifs_point p{};
  p.x = p.y = p.z = 1.0;
  p.red = 0.2f;
  p.green = 0.4f;
  p.blue = 0.6f;
  p.radius = static_cast<float>(get_parameter_number("base_sphere_radius"));
  int previous = -1;  // no step yet: the path's second position matches nothing
  for (uint64_t i = 0; i < iterations; ++i) {
    const int chosen = rng_uniform() <= 0.5 ? 0 : 1;  // two maps of weight 1
    p.x = p.x * 0.5;
    p.y = p.y * 0.5;
    p.z = p.z * 0.5;
    if (chosen == 0) {
      if (previous == 1) p.y = p.y + 1.0;  // path a, b: a now, b one step before
    } else {
      p.x = p.x + 1.0;
      // Flame: half of 2P plus half of P + (0, 0, 1).
      const double x = 0.0 + (p.x * 2.0) * 0.5 + (p.x + 0.0) * 0.5;
      const double y = 0.0 + (p.y * 2.0) * 0.5 + (p.y + 0.0) * 0.5;
      const double z = 0.0 + (p.z * 2.0) * 0.5 + (p.z + 1.0) * 0.5;
      const double w = 0.0 + p.w * 0.5 + p.w * 0.5;
      p.x = x;
      p.y = y;
      p.z = z;
      p.w = w;
    }
    p.z = p.z + 0.25;  // clearstack s, push, runstack s
    previous = chosen;
    if (p.x >= -10 && !(p.x >= 1.25)) {
      p.draw = true;
      insert_sample(p, 0);
    }
  }
  EXPECT_TRUE(write_map_bank(file));
  map_free();
  reset_generator_state();
  return read_file(file);
}

}  // namespace

TEST(BlockScript, PathFlameStackAndFilterGiveTheReferenceBank) {
  temp_folder folder;
  write_text_file(folder.file("s.ifs"), block_script);
  // No warm-up: the first steps read history that has not been written.
  write_text_file(folder.file("scene.txt"), "init_iterations 0\n");
  const run_result r = run_program(
      IFS_GENERATE_PATH, {"bankv3", "s.ifs", "out.bank", "scene.txt", "20000", "0", "1", "0"}, folder.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "");
  const test_bank_reader::bank b = test_bank_reader::read_bank(folder.file("out.bank"));
  ASSERT_TRUE(b.ok) << b.problem;
  ASSERT_GT(b.sphere_count, 100u);
  for (const auto& s : b.spheres) ASSERT_LT(s.x, 1.26);
  EXPECT_NEAR(b.default_color[0], 0.2, 1e-3);
  const std::string expected = reference_bank(folder.file("reference.bank"), 20000);
  EXPECT_TRUE(read_file(folder.file("out.bank")) == expected);
}

TEST(BlockScript, UnclosedBlocksAndStackLoopsStopTheRun) {
  temp_folder folder;
  write_text_file(folder.file("scene.txt"), "");
  const struct {
    std::string script, output;
  } cases[] = {
      {"xform a\nfinal\npath a\n", "Path command is missing end.\n"},
      {"xform a\nclearstack s\nstack s\nflame\nendstack\n", "flame command is missing endflame.\n"},
      {"xform a\nrunstack s\nstack s\nrunstack s\nendstack\n",
       "Error, stack s runs itself, directly or through other stacks.\n"},
      {"xform a\nelse\n", "Error in s.ifs on line 2. Missing path command before else.\n\n"},
  };
  for (const auto& c : cases) {
    write_text_file(folder.file("s.ifs"), c.script);
    const run_result r = run_program(
        IFS_GENERATE_PATH, {"bankv3", "s.ifs", "out.bank", "scene.txt", "1000", "0", "1", "0"}, folder.path());
    EXPECT_EQ(r.exit_code, 255) << c.script;
    EXPECT_EQ(r.output, c.output) << c.script;
  }
}
