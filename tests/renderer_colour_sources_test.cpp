// Colour sources on the CPU: their matrices on known colours, how a source
// changes the sample image, and how the sources are read and jittered.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/parameter_table.h"
#include "renderer/colour_sources.h"
#include "renderer/config/parameter_store.h"
#include "renderer/render_random.h"
#include "renderer/renderer_state.h"
#include "test_support.h"

namespace {

struct matrix_case {
  int mode;
  float k, strength;
  float colour[3];
  double expected[3];
};

// From tests/tools/colour_source_matrices.py (double precision).
const matrix_case matrix_cases[] = {
    {0, 1.0f, 0.0f, {0.8f, 0.4f, 0.2f}, {0.799997060, 0.399997082, 0.200014399}},
    {0, 1.0f, 1.0f, {0.8f, 0.4f, 0.2f}, {0.800697654, 0.284808554, 0.791299262}},
    {0, 0.5f, 2.0f, {0.8f, 0.4f, 0.2f}, {0.800697654, 0.284808554, 0.791299262}},
    {0, 1.0f, 3.14159265f, {0.25f, 0.5f, 0.75f}, {0.657497462, 0.407501335, 0.157493763}},
    {1, 1.0f, 0.0f, {0.8f, 0.4f, 0.2f}, {0.496800000, 0.496800000, 0.496800000}},
    {1, 0.5f, 0.5f, {0.8f, 0.4f, 0.2f}, {0.724197795, 0.424197812, 0.274210799}},
    {1, 1.0f, 1.0f, {0.1f, 0.9f, 0.3f}, {0.100000279, 0.900000721, 0.300005788}},
    {2, 1.0f, 0.5f, {0.8f, 0.4f, 0.2f}, {0.399998530, 0.199998541, 0.100007199}},
    {2, 0.0f, 0.25f, {0.8f, 0.4f, 0.2f}, {0.799997060, 0.399997082, 0.200014399}},
    {2, 0.25f, 3.0f, {0.1f, 0.9f, 0.3f}, {0.150000418, 1.350001081, 0.450008683}},
};

TEST(colour_source_matrix, turns_known_colours_as_the_yuv_pair_says) {
  for (const matrix_case& c : matrix_cases) {
    const vec3 out = hsv_colour_matrix(static_cast<hsv_mode>(c.mode), c.k, c.strength) *
                     load3(c.colour);
    EXPECT_NEAR(out.x, c.expected[0], 2e-6) << c.mode << " " << c.k << " " << c.strength;
    EXPECT_NEAR(out.y, c.expected[1], 2e-6) << c.mode << " " << c.k << " " << c.strength;
    EXPECT_NEAR(out.z, c.expected[2], 2e-6) << c.mode << " " << c.k << " " << c.strength;
  }
  // Removing all saturation leaves the luma in all three channels.
  const vec3 grey = hsv_colour_matrix(saturation_mode, 1.0f, 0.0f) * vec3{0.8f, 0.4f, 0.2f};
  EXPECT_EQ(grey.x, grey.y);
  EXPECT_EQ(grey.y, grey.z);
  EXPECT_NEAR(grey.x, 0.299 * 0.8 + 0.587 * 0.4 + 0.114 * 0.2, 1e-6);
}

// A 3 x 2 picture: hit pixels 0, 2, 4 and 5; every hit point lies on the x axis
// at x = pixel index (origin (i, 0, -1), direction +z, distance 1 / 0.99999).
struct hsv_scene {
  std::vector<hit_record> hits = std::vector<hit_record>(6);
  std::vector<ray_vector> directions, origins;
  std::vector<shadow_point> points;
  std::vector<float> image;
  hsv_scene() {
    const uint32_t states[6] = {ray_hit, ray_to_trace, ray_hit, ray_finished, ray_hit, ray_hit};
    for (int i = 0; i < 6; ++i) {
      hits[i].state = states[i];
      hits[i].distance = 1.0f / 0.99999f;
      directions.push_back({0.0f, 0.0f, 1.0f, 0.0f});
      origins.push_back({static_cast<float>(i), 0.0f, -1.0f, 0.0f});
      for (float v : {0.8f, 0.4f, 0.2f, 0.5f}) image.push_back(v);
    }
    points = {{0, {}}, {1, {}}, {0, {}}, {0, {}}};  // pixel 2 cannot see the source
  }
};

TEST(apply_hsv_source, changes_exactly_the_pixels_that_see_the_source) {
  hsv_scene s;
  // A value source at x = -1 with falloff 2 and strength 0.5: the factor is
  // 1 / (d^2 x 0.99999 + 0.00001) for the distance d = pixel index + 1.
  const float source[3] = {-1.0f, 0.0f, 0.0f};
  apply_hsv_source(s.hits.data(), s.image.data(), s.directions.data(), s.origins.data(),
                   s.points.data(), source, 2, 3, value_mode, 0.5f, 2.0f);
  for (int pixel = 0; pixel < 6; ++pixel) {
    double scale = 1.0;
    if (pixel == 0 || pixel == 4 || pixel == 5) {
      const double d = pixel + 1.0;
      const double k = 1.0 / (d * d * 0.99999 + 0.00001);
      scale = (1 - k) + k * 0.5;
    }
    // The YUV pair is a rounded inverse: a few 1e-6 off the exact scaling.
    EXPECT_NEAR(s.image[4 * pixel], 0.8 * scale, 2e-5) << pixel;
    EXPECT_NEAR(s.image[4 * pixel + 1], 0.4 * scale, 2e-5) << pixel;
    EXPECT_NEAR(s.image[4 * pixel + 2], 0.2 * scale, 2e-5) << pixel;
    EXPECT_EQ(s.image[4 * pixel + 3], 0.5f) << pixel;  // alpha stays
  }
  // Untouched pixels keep their exact values; the hidden point's mask is cleared
  // so that the next source sees it again.
  EXPECT_EQ(s.image[4 * 1], 0.8f);
  EXPECT_EQ(s.image[4 * 2], 0.8f);
  EXPECT_EQ(s.image[4 * 3], 0.8f);
  for (const shadow_point& p : s.points) EXPECT_EQ(p.mask, 0u);
}

TEST(apply_hsv_source, neutral_sources_keep_colours_and_two_hue_sources_add_up) {
  hsv_scene s;
  const float far_away[3] = {1000.0f, 0.0f, 0.0f};
  const float near[3] = {0.0f, 0.0f, 0.0f};
  // Strength 1 for saturation and value, 0 for hue: no change anywhere (up to
  // the rounding of the YUV pair).
  for (hsv_mode mode : {hue_mode, saturation_mode, value_mode}) {
    apply_hsv_source(s.hits.data(), s.image.data(), s.directions.data(), s.origins.data(),
                     s.points.data(), near, 2, 3, mode, mode == hue_mode ? 0.0f : 1.0f, 0.0f);
    s.points[1].mask = 1;
  }
  for (int pixel = 0; pixel < 6; ++pixel) EXPECT_NEAR(s.image[4 * pixel], 0.8, 1e-4) << pixel;
  // Two hue sources of 0.5 radians with falloff 0 turn like one of 1 radian.
  hsv_scene once, twice;
  for (hsv_scene* t : {&once, &twice}) t->points[1].mask = 0;
  apply_hsv_source(once.hits.data(), once.image.data(), once.directions.data(),
                   once.origins.data(), once.points.data(), far_away, 2, 3, hue_mode, 1.0f, 0.0f);
  for (int n = 0; n < 2; ++n)
    apply_hsv_source(twice.hits.data(), twice.image.data(), twice.directions.data(),
                     twice.origins.data(), twice.points.data(), far_away, 2, 3, hue_mode, 0.5f,
                     0.0f);
  for (size_t k = 0; k < once.image.size(); ++k) EXPECT_NEAR(once.image[k], twice.image[k], 5e-5);
  EXPECT_NEAR(once.image[0], 0.800697654, 1e-5);  // the table's hue case of 1 radian
}

class colour_source_settings : public ::testing::Test {
 protected:
  void SetUp() override { reset_renderer_globals(); }
  void TearDown() override { reset_renderer_globals(); }
  void settings(const std::string& text) {
    define_builtin_parameters(0.0);
    write_text_file(folder.file("settings.txt"), text);
    ASSERT_TRUE(read_settings_file(folder.file("settings.txt")));
  }
  temp_folder folder;
};

TEST_F(colour_source_settings, kinds_act_in_a_fixed_order_and_keys_in_record_order) {
  settings(
      "valuesource 7, 8, 9, 0.5, 1\n"
      "huesource 1, 2, 3, 0.25, 2\n"
      "saturationsource 4, 5, 6, 0.75\n"
      "huesource 10, 11, 12, 1, 0\n");
  const std::vector<hsv_source> s = read_colour_sources();
  ASSERT_EQ(s.size(), 4u);
  const float expected[4][6] = {{1, 2, 3, 0.25f, 2, hue_mode},
                                {10, 11, 12, 1, 0, hue_mode},
                                {4, 5, 6, 0.75f, 0, saturation_mode},
                                {7, 8, 9, 0.5f, 1, value_mode}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s[i].position[0], expected[i][0]) << i;
    EXPECT_EQ(s[i].position[1], expected[i][1]) << i;
    EXPECT_EQ(s[i].position[2], expected[i][2]) << i;
    EXPECT_EQ(s[i].strength, expected[i][3]) << i;
    EXPECT_EQ(s[i].falloff, expected[i][4]) << i;  // a missing falloff is 0
    EXPECT_EQ(s[i].mode, static_cast<hsv_mode>(expected[i][5])) << i;
  }
}

TEST_F(colour_source_settings, jitter_uses_the_diffusion_of_the_same_kind_and_index) {
  settings(
      "huesource 1, 2, 3, 1, 0\n"
      "huesource 4, 5, 6, 1, 0\n"
      "valuesource 7, 8, 9, 1, 0\n"
      "hue_diffusion 0\n"
      "hue_diffusion 0.5\n"
      "value_diffusion 2\n");
  std::vector<hsv_source> s = read_colour_sources();
  jitter_colour_sources(s);
  // The same gaussian stream, drawn here in the order x, y, z per source.
  reset_render_random();
  const float base[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const float diffusion[3] = {0.0f, 0.5f, 2.0f};
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a) {
      const float expected = base[i][a] + static_cast<float>(gaussian_random()) * diffusion[i];
      EXPECT_EQ(s[static_cast<size_t>(i)].position[a], expected) << i << " " << a;
    }
  EXPECT_EQ(s[0].position[0], 1.0f);
  EXPECT_NE(s[1].position[0], 4.0f);
}

}  // namespace
