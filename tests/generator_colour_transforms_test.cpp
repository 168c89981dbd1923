/*
 * Checks the colour and radius transforms and the palette sampler against the shared
 * colour_source, covering both the four-corner blend and an image loaded by load_color_image. The
 * fixture resets generator state before and after each test, because palette_uv, the corners and
 * any loaded image are shared between tests. write_png builds small 8-bit images row by row, so
 * the expected samples can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "generator/generator_state.h"
#include "generator/transforms/colour_transforms.h"
#include "test_support.h"

namespace {

// Resetting on both sides keeps a moved palette_uv or a loaded image from leaking into the next
// test.
struct colour_fixture : ::testing::Test {
  void SetUp() override { reset_generator_state(); }
  void TearDown() override { reset_generator_state(); }
};

// Zero-initialised, so reflection, max_radius and the coordinates start at 0; only radius and draw
// are set.
ifs_point plain_point() {
  ifs_point p{};
  p.radius = 0.1f;
  p.draw = true;
  return p;
}

void write_png(const std::string& path, int width, int height, int color_type, const std::vector<uint8_t>& samples) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Assumes tightly packed rows of equal length. For example, a 2 x 2 RGB image has 12 samples, so
  // each row is 6 bytes.
  const size_t row_bytes = samples.size() / height;
  for (int y = 0; y < height; ++y) png_write_row(png, samples.data() + y * row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Exact float equality: the expected values must be computed in the same order and precision as
// the code under test.
void expect_color(const rgb_color& c, float r, float g, float b) {
  EXPECT_EQ(c.red, r);
  EXPECT_EQ(c.green, g);
  EXPECT_EQ(c.blue, b);
}

}  // namespace

TEST_F(colour_fixture, CornerBlendFollowsThePalettePoint) {
  expect_color(palette_color(), 0.18f, 0.44f, 0.15f);  // color00 at the start
  tf_color_palette to_far_corner(1, 1);
  ifs_point p = plain_point();
  to_far_corner.apply(p);
  // The start colour is color00, which is the blend at (0, 0), so reaching (0.5, 0.5) with a
  // target of (1, 1) means one apply moves palette_uv halfway.
  EXPECT_EQ(color_source.palette_uv.u, 0.5f);
  EXPECT_EQ(color_source.palette_uv.v, 0.5f);
  const corner_color_set& c = color_source.corner_colors;
  // Every weight is 0.25 at the middle.
  EXPECT_EQ(p.red, 0.25f * c.color00.red + 0.25f * c.color01.red + 0.25f * c.color10.red + 0.25f * c.color11.red);
  EXPECT_EQ(p.blue, 0.25f * c.color00.blue + 0.25f * c.color01.blue + 0.25f * c.color10.blue + 0.25f * c.color11.blue);
  // At (U, V) = (1, 0) the blend is color10; palette2 reads without moving.
  color_source.palette_uv = {1.0f, 0.0f};
  tf_color_palette2 read_only;
  read_only.apply(p);
  expect_color({p.red, p.green, p.blue}, 0.691f, 0.195f, 0.168f);
  EXPECT_EQ(color_source.palette_uv.u, 1.0f);
  // Single precision, each weight formed first and the terms summed in order: a
  // point where other groupings round differently.
  const float u = 0.001f, v = 0.004f;
  color_source.palette_uv = {u, v};
  EXPECT_EQ(palette_color().red, (1 - u) * (1 - v) * c.color00.red + (1 - u) * v * c.color01.red +
                                     u * (1 - v) * c.color10.red + (v * u) * c.color11.red);
}

TEST_F(colour_fixture, NumbersAreClampedToTheUnitRange) {
  // Constructor arguments are clamped into [0, 1]: 2 becomes 1 and -1 becomes 0.
  tf_color_palette target(2, -1);
  EXPECT_EQ(target.target_u, 1.0f);
  EXPECT_EQ(target.target_v, 0.0f);
  tf_color_rgb colour(0.5, 2, -3);
  ifs_point p = plain_point();
  colour.apply(p);
  expect_color({p.red, p.green, p.blue}, 0.5f, 1.0f, 0.0f);
  // NaN is not kept and becomes 0, like a value below the range.
  tf_color_rgb not_a_number(NAN, 0.25, 1);
  EXPECT_EQ(not_a_number.red, 0.0f);
}

TEST_F(colour_fixture, RadiusReflectionAndDrawTransforms) {
  ifs_point p = plain_point();
  tf_sphere_size half(0.5f);
  half.apply(p);
  // Each apply averages the radius with the argument: (0.5 + 0.1) * 0.5 = 0.3, then (0.5 + 0.3) *
  // 0.5 = 0.4.
  EXPECT_EQ(p.radius, (0.5f + 0.1f) * 0.5f);
  half.apply(p);
  EXPECT_EQ(p.radius, (0.5f + (0.5f + 0.1f) * 0.5f) * 0.5f);
  EXPECT_NEAR(p.radius, 0.4f, 1e-6);

  // Sets radius and max_radius outright, whatever the point held.
  tf_sphere_grow_max grow(0.2f, 0.7f);
  grow.apply(p);
  EXPECT_EQ(p.radius, 0.2f);
  EXPECT_EQ(p.max_radius, 0.7f);
  tf_sphere_grow(0.3f).apply(p);
  EXPECT_EQ(p.radius, 0.3f);

  tf_reflection shiny(1.0f);
  shiny.apply(p);
  // Reflection starts at 0; two applies giving 0.75 match moving halfway towards 1 each time, 0.5
  // and then 0.75.
  shiny.apply(p);
  EXPECT_EQ(p.reflection, 0.75f);

  // Zero and NaN turn drawing off; any other value turns it on. The apply always returns 0.
  struct { double v; bool draw; } cases[] = {{0, false}, {2, true}, {-1, true}, {NAN, false}};
  for (const auto& c : cases) {
    ifs_point q = plain_point();
    q.draw = !c.draw;
    EXPECT_EQ(tf_drawsphere(c.v).apply(q), 0u);
    EXPECT_EQ(q.draw, c.draw) << c.v;
  }
}

TEST_F(colour_fixture, ImageSamplingIsBilinearAndClampsAtTheLastPixel) {
  temp_folder folder;
  // RGB 2 x 2: reds 0, 255 on the top row, 51, 102 below; RGBA twin with alpha bytes that must not be read.
  write_png(folder.file("rgb.png"), 2, 2, PNG_COLOR_TYPE_RGB, {0, 10, 20, 255, 30, 40, 51, 50, 60, 102, 70, 80});
  write_png(folder.file("rgba.png"), 2, 2, PNG_COLOR_TYPE_RGBA,
            {0, 10, 20, 99, 255, 30, 40, 99, 51, 50, 60, 99, 102, 70, 80, 99});
  for (const char* name : {"rgb.png", "rgba.png"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(load_color_image(folder.file(name)), 0);
    // Close to 1 / 255, the scale from byte samples to colour.
    const float k = 0.003921569f;
    color_source.palette_uv = {0.25f, 0.25f};  // fx = fy = 0.5 between pixels 0 and 1
    const rgb_color c = palette_color();
    // Each weight is 0.25, so red is 0.25 * (102 + 255 + 51 + 0) * k, grouped as in the sampler.
    EXPECT_EQ(c.red, (0.5f * 0.5f) * (102 * k) + ((1 - 0.5f) * 0.5f) * (255 * k) + ((1 - 0.5f) * 0.5f) * (51 * k) +
                         ((1 - 0.5f) * (1 - 0.5f)) * (0 * k));
    EXPECT_EQ(c.green, (0.5f * 0.5f) * (70 * k) + ((1 - 0.5f) * 0.5f) * (30 * k) + ((1 - 0.5f) * 0.5f) * (50 * k) +
                           ((1 - 0.5f) * (1 - 0.5f)) * (10 * k));
    // U = V = 1 reads the last column and row for both neighbours.
    color_source.palette_uv = {1.0f, 1.0f};
    expect_color(palette_color(), 102 * k, 70 * k, 80 * k);
    color_source.palette_uv = {1.0f, 0.0f};
    expect_color(palette_color(), 255 * k, 30 * k, 40 * k);
  }
  // With one pixel, every (U, V) gives the same colour, because both neighbours clamp to pixel 0.
  write_png(folder.file("one.png"), 1, 1, PNG_COLOR_TYPE_RGB, {200, 100, 50});
  ASSERT_EQ(load_color_image(folder.file("one.png")), 0);
  const float k = 0.003921569f;
  for (float u : {0.0f, 0.3f, 1.0f}) {
    color_source.palette_uv = {u, 1.0f - u};
    expect_color(palette_color(), 200 * k, 100 * k, 50 * k);
  }
}

TEST_F(colour_fixture, LoadResults) {
  temp_folder folder;
  write_png(folder.file("grey.png"), 1, 1, PNG_COLOR_TYPE_GRAY, {7});
  write_png(folder.file("rgb.png"), 1, 1, PNG_COLOR_TYPE_RGB, {255, 255, 255});
  ASSERT_EQ(load_color_image(folder.file("rgb.png")), 0);
  // Neither RGB nor RGBA: dropped, and the corner blend serves again.
  EXPECT_EQ(load_color_image(folder.file("grey.png")), 1);
  EXPECT_EQ(color_source.color_image, nullptr);
  expect_color(palette_color(), 0.18f, 0.44f, 0.15f);
  // Not a PNG: the empty record stays installed, but nothing samples it.
  EXPECT_EQ(load_color_image(folder.file("absent.png")), -1);
  ASSERT_NE(color_source.color_image, nullptr);
  EXPECT_FALSE(color_source.color_image->loaded);
  expect_color(palette_color(), 0.18f, 0.44f, 0.15f);
}
