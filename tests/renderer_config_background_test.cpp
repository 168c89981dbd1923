#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <vector>

#include "renderer/config/background.h"
#include "renderer/config/parameter_store.h"
#include "renderer/renderer_state.h"
#include "test_support.h"

namespace {

using rgba = std::array<float, 4>;

void expect_color(const rgba& got, const rgba& want) {
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "component " << i;
}

// A 3 x 3 picture: the centre (1,1), its right (2,1), lower (1,2) and lower-right
// (2,2) neighbours have distinct colours, everything else is grey.
std::vector<uint8_t> test_pixels(int channels) {
  std::vector<uint8_t> pixels(9 * channels, 50);
  auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &pixels[(y * 3 + x) * channels];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  };
  set(1, 1, 100, 0, 0);
  set(2, 1, 200, 0, 0);
  set(1, 2, 0, 100, 0);
  set(2, 2, 0, 200, 40);
  return pixels;
}

void write_image(const std::string& path, uint32_t format, const void* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 3;
  image.height = 3;
  image.format = format;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr)) << image.message;
}

class Background : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_renderer_globals();
  }
  void TearDown() override {
    reset_renderer_globals();
  }
  void settings(const std::string& text) {
    write_text_file(folder.file("scene.txt"), text);
    ASSERT_TRUE(read_settings_file(folder.file("scene.txt")));
  }
  temp_folder folder;
};

TEST_F(Background, KindFromSettings) {
  read_background();
  EXPECT_EQ(background_state.background_kind, background_solid);
  const float up[3] = {0, 1, 0};
  expect_color(background_color(up), {0, 0, 0, 0});

  const struct {
    std::string xml_type;
    int32_t kind;
  } cases[] = {{"gradient", background_gradient}, {"Gradient", background_solid}, {"skydome", background_skydome},
               {"opencl", background_opencl},     {"other", background_solid},    {" gradient", background_solid}};
  for (const auto& c : cases) {
    reset_renderer_globals();
    write_text_file(folder.file("p.xml"), "<param><background_type>" + c.xml_type +
                                              "</background_type><background_solid_color>0.1, 0.2, 0.3"
                                              "</background_solid_color></param>");
    ASSERT_TRUE(read_param_xml(folder.file("p.xml")));
    read_background();
    EXPECT_EQ(background_state.background_kind, c.kind) << c.xml_type;
  }
  expect_color(background_color(up), {0.1f, 0.2f, 0.3f, 0});
}

TEST_F(Background, GradientColours) {
  const struct {
    float direction[3];
    rgba color;
  } cases[] = {
      {{0, 0, 1}, {78 / 255.0f, 49 / 255.0f, 44 / 255.0f, 1}},
      {{0, 0, 5}, {78 / 255.0f, 49 / 255.0f, 44 / 255.0f, 1}},
      {{1, 0, 0}, {44 / 255.0f, 106 / 255.0f, 194 / 255.0f, 1}},
      {{0, -3, 0}, {44 / 255.0f, 106 / 255.0f, 194 / 255.0f, 1}},
      {{0, 0, -1}, {-1.3490195f, -0.6196078f, 0.2823529f, 1}},
      {{0, 0, 0}, {0, 0, 0, 1}},
      {{NAN, 0, 1}, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction[0] << "," << c.direction[1] << "," << c.direction[2]);
    expect_color(gradient_color(c.direction), c.color);
  }
  // At the top of the lower formula (t = 1, 30 degrees up) the sky is light blue.
  const float t_one[3] = {std::sqrt(3.0f), 0, 1};
  rgba light = gradient_color(t_one);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(light[i], (i == 2 ? 255 : 238) / 255.0f, 1e-5f);

  background_state.background_kind = background_gradient;
  const float along_x[3] = {1, 0, 0};
  expect_color(background_color(along_x), {44 / 255.0f, 106 / 255.0f, 194 / 255.0f, 1});
}

TEST_F(Background, SkydomeLooksUpTheImage) {
  std::vector<uint8_t> rgb = test_pixels(3), rgba_pixels = test_pixels(4);
  std::vector<uint16_t> rgb16(rgb.begin(), rgb.end());
  for (uint16_t& sample : rgb16) sample = static_cast<uint16_t>(sample * 257);
  std::vector<uint8_t> grey(9, 50);
  write_image(folder.file("rgb.png"), PNG_FORMAT_RGB, rgb.data());
  write_image(folder.file("rgba.png"), PNG_FORMAT_RGBA, rgba_pixels.data());
  write_image(folder.file("rgb16.png"), PNG_FORMAT_LINEAR_RGB, rgb16.data());
  write_image(folder.file("grey.png"), PNG_FORMAT_GRAY, grey.data());

  // Straight up: the centre pixel, blended half and half with its right and lower
  // neighbours: red (100+200)/2 / 2, green (100+200)/2 / 2, blue 40/2 / 2.
  const float up[3] = {0, 2, 0};
  const rgba centre = {75 * 0.003921569f, 75 * 0.003921569f, 10 * 0.003921569f, 1};
  const struct {
    std::string file;
    bool usable;
  } cases[] = {{"rgb.png", true}, {"rgba.png", true}, {"rgb16.png", true}, {"grey.png", false},
               {"missing.png", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    reset_renderer_globals();
    // The settings file lower-cases its values, so the file name comes from the XML file.
    write_text_file(folder.file("p.xml"), "<param><background_skydome>" + folder.file(c.file) +
                                              "</background_skydome></param>");
    ASSERT_TRUE(read_param_xml(folder.file("p.xml")));
    settings("Background_Type  Skydome\n");
    read_background();
    ASSERT_EQ(background_state.background_kind, background_skydome);
    expect_color(background_color(up), c.usable ? centre : rgba{0, 0, 0, 1});
    if (c.usable) {
      // On the horizon along +x (no quarter turn): u = 1.5, v = 2.97 clamped to the
      // last row 2, which has no lower neighbour: pixels (1,2) and (2,2) half and half.
      const float horizon[3] = {1, 0, 0};
      expect_color(skydome_color(horizon), {0, 150 * 0.003921569f, 20 * 0.003921569f, 1});
      // Just above it the quarter turn applies: u = 2.97 clamped to column 2, which has
      // no right neighbour, v = 1.5: pixels (2,1) and (2,2) half and half.
      const float above[3] = {1, 0.001f, 0};
      const rgba got = skydome_color(above);
      const rgba want = {100 * 0.003921569f, 100 * 0.003921569f, 20 * 0.003921569f, 1};
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << "component " << i;
    }
    const float zero[3] = {0, 0, 0};
    expect_color(skydome_color(zero), {0, 0, 0, 1});
    // Every direction stays inside the image and gives a colour of it.
    for (float x = -1; x <= 1; x += 0.25f)
      for (float y = -1; y <= 1; y += 0.25f)
        for (float z = -1; z <= 1; z += 0.25f) {
          const float d[3] = {x, y, z};
          rgba color = skydome_color(d);
          for (int i = 0; i < 3; ++i) {
            EXPECT_GE(color[i], 0.0f);
            EXPECT_LE(color[i], 200 * 0.003921569f + 1e-6f);
          }
          EXPECT_EQ(color[3], 1.0f);
        }
  }
}

// An image record whose rows do not hold every pixel is never read into: the
// lookups that would need a short row give the no-image colour.
TEST_F(Background, SkydomeShortRowsAreNotRead) {
  raster_image& image = background_state.skydome_image;
  image.loaded = true;
  image.width = 3;
  image.height = 3;
  image.channels = 3;
  image.bit_depth = 8;
  image.color_type = 2;
  image.rows.assign(3, std::vector<uint8_t>(9, 51));
  background_state.background_kind = background_skydome;
  const float up[3] = {0, 1, 0};
  expect_color(background_color(up), {0.2f, 0.2f, 0.2f, 1});
  image.rows[2].resize(1);  // the centre's lower neighbour row
  expect_color(background_color(up), {0, 0, 0, 1});
  image.rows.resize(2);
  expect_color(background_color(up), {0, 0, 0, 1});
}

}  // namespace
