// ifs-generate bankv3 from scripts to banks, checked with the independent reader.
#include <gtest/gtest.h>

#include <cmath>

#include "bank_reader_for_tests.h"
#include "test_support.h"

namespace {

using test_bank_reader::bank;

struct script_bank : ::testing::Test {
  temp_folder folder;
  bank generate(const std::string& script, const std::string& iterations = "100000") {
    write_text_file(folder.file("s.ifs"), script);
    write_text_file(folder.file("scene.txt"), "");
    const run_result r = run_program(
        IFS_GENERATE_PATH, {"bankv3", "s.ifs", "out.bank", "scene.txt", iterations, "0", "1", "0"}, folder.path());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output, "");
    return test_bank_reader::read_bank(folder.file("out.bank"));
  }
};

// Two maps that halve x: a onto [0, 1], b onto [1, 2].
const std::string two_halves = "xform a, b\nscale 0.5\n[b] translate 1, 0, 0\n";

}  // namespace

TEST_F(script_bank, BundledExampleFillsTheTurnedTetrahedron) {
  const run_result r = run_program(IFS_GENERATE_PATH,
                                   {"bankv3", std::string(SOURCE_DIR) + "/examples/sierpinski.ifs", "ex.bank",
                                    std::string(SOURCE_DIR) + "/examples/scene.txt", "200000", "0", "1", "0"},
                                   folder.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const bank b = test_bank_reader::read_bank(folder.file("ex.bank"));
  ASSERT_TRUE(b.ok) << b.problem;
  ASSERT_GT(b.sphere_count, 1000u);
  // Undo the final map's turn of 45 degrees about y, then test the four faces of
  // the tetrahedron with corners (1, 1, 1), (1, -1, -1), (-1, 1, -1), (-1, -1, 1).
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4), tolerance = 0.03;
  const double corners[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  double nearest[4] = {9, 9, 9, 9};
  for (const auto& sp : b.spheres) {
    const double x = c * sp.x - s * sp.z, y = sp.y, z = c * sp.z + s * sp.x;
    ASSERT_GE(x + y + z, -1 - tolerance);
    ASSERT_GE(x - y - z, -1 - tolerance);
    ASSERT_GE(-x + y - z, -1 - tolerance);
    ASSERT_GE(-x - y + z, -1 - tolerance);
    for (int k = 0; k < 4; ++k)
      nearest[k] = std::min(nearest[k], std::hypot(x - corners[k][0], y - corners[k][1], z - corners[k][2]));
  }
  for (double d : nearest) EXPECT_LT(d, 0.05);
}

TEST_F(script_bank, PrefixedColoursFollowTheMaps) {
  const bank b = generate(two_halves + "[a] color 1, 0, 0\n[b] color 0, 0, 1\n");
  ASSERT_TRUE(b.ok) << b.problem;
  EXPECT_TRUE(b.flags & 4);  // spheres carry colours
  size_t red = 0, blue = 0;
  for (const auto& sp : b.spheres) {
    ASSERT_LT(std::fabs(sp.y) + std::fabs(sp.z), 0.02);
    if (sp.x < 0.9) {
      EXPECT_EQ(sp.red, 1.0);
      EXPECT_EQ(sp.blue, 0.0);
      ++red;
    } else if (sp.x > 1.1) {
      EXPECT_EQ(sp.red, 0.0);
      EXPECT_EQ(sp.blue, 1.0);
      ++blue;
    }
  }
  EXPECT_GT(red, 50u);
  EXPECT_GT(blue, 50u);
}

TEST_F(script_bank, DrawAndWeightDecideWhatIsRecorded) {
  // Points of map a are not drawn: only b's half holds spheres.
  bank b = generate(two_halves + "[a] draw 0\n");
  ASSERT_TRUE(b.ok) << b.problem;
  ASSERT_GT(b.sphere_count, 50u);
  for (const auto& sp : b.spheres) ASSERT_GT(sp.x, 0.97);
  // Map a never runs: the walk stays at b's fixed point (2, 0, 0).
  b = generate(two_halves + "[a] weight 0\n");
  ASSERT_TRUE(b.ok) << b.problem;
  ASSERT_GE(b.sphere_count, 1u);
  for (const auto& sp : b.spheres) ASSERT_LT(std::hypot(sp.x - 2, sp.y, sp.z), 0.02);
}

TEST_F(script_bank, RotationsAndFourDimensionsThroughTheScript) {
  // A segment along x, turned by 90 degrees about z, lies along y; a turn in the
  // z-w plane (word xy) moves nothing of x and y.
  const bank b = generate(two_halves + "ifs\nrotate xy, 37\nfinal\nrotate z, 90\ntranslate 0, 0, 1\n");
  ASSERT_TRUE(b.ok) << b.problem;
  ASSERT_GT(b.sphere_count, 50u);
  double longest = 0;
  for (const auto& sp : b.spheres) {
    ASSERT_LT(std::fabs(sp.x), 0.02);
    ASSERT_LT(std::fabs(sp.z - 1), 0.02);
    longest = std::max(longest, sp.y);
  }
  EXPECT_GT(longest, 1.9);
}
