// The point colour source (corner colours or a PNG image, sampled at the
// wandering palette coordinates) and the transforms that set a point's colour,
// sphere radius, reflection and draw flag.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/png_image.h"
#include "generator/transforms/transform.h"

struct rgb_color {
  float red, green, blue;
};

struct corner_color_set {
  rgb_color color00{0.18f, 0.44f, 0.15f};    // palette corner (0, 0)
  rgb_color color01{1.0f, 0.737f, 0.314f};   // (0, 1)
  rgb_color color10{0.691f, 0.195f, 0.168f}; // (1, 0)
  rgb_color color11{0.945f, 0.898f, 0.844f}; // (1, 1)
};

struct palette_coordinates {
  float u = 0.0f, v = 0.0f;
};

// The generator's one colour source; the script sets it, the chaos game and the
// palette transforms read it, tf_color_palette moves palette_uv.
struct color_source_state {
  corner_color_set corner_colors;
  std::unique_ptr<raster_image> color_image;  // none: the corner blend serves
  float image_width = 0.0f, image_height = 0.0f;
  palette_coordinates palette_uv;
};
extern color_source_state color_source;
void reset_color_source();

// Colour at the current palette coordinates: the image sample when an image is
// loaded, else the bilinear blend of the corner colours.
rgb_color palette_color();
// Bilinear sample of the colour image at (U x width, V x height).
rgb_color sample_color_image();
// 0: the image is loaded and becomes the colour source; 1: the PNG is neither RGB
// nor RGBA (dropped, the corner blend serves again); -1: not readable as a PNG.
int32_t load_color_image(const std::string& file_name);

// The larger of the value and 0, then the smaller of that and 1 (NaN gives 0).
inline float clamp_unit(float value) {
  const float c = value > 0.0f ? value : 0.0f;
  return c < 1.0f ? c : 1.0f;
}

class tf_color_rgb final : public transform {
 public:
  tf_color_rgb(double r, double g, double b)
      : red(clamp_unit(static_cast<float>(r))), green(clamp_unit(static_cast<float>(g))),
        blue(clamp_unit(static_cast<float>(b))) {}
  uint32_t apply(ifs_point& p) override;
  float red, green, blue;
};

class tf_color_palette final : public transform {
 public:
  tf_color_palette(double u, double v)
      : target_u(clamp_unit(static_cast<float>(u))), target_v(clamp_unit(static_cast<float>(v))) {}
  uint32_t apply(ifs_point& p) override;
  float target_u, target_v;
};

class tf_color_palette2 final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
};

class tf_sphere_size final : public transform {
 public:
  explicit tf_sphere_size(float radius) : radius(radius) {}
  uint32_t apply(ifs_point& p) override;
  float radius;
};

// The factory also sets the map's grow_mode to 1.
class tf_sphere_grow final : public transform {
 public:
  explicit tf_sphere_grow(float radius) : radius(radius) {}
  uint32_t apply(ifs_point& p) override;
  float radius;
};

// The factory also sets the map's grow_mode to 2.
class tf_sphere_grow_max final : public transform {
 public:
  tf_sphere_grow_max(float radius, float max_radius) : radius(radius), max_radius(max_radius) {}
  uint32_t apply(ifs_point& p) override;
  float radius, max_radius;
};

class tf_reflection final : public transform {
 public:
  explicit tf_reflection(float reflection) : reflection(reflection) {}
  uint32_t apply(ifs_point& p) override;
  float reflection;
};

class tf_drawsphere final : public transform {
 public:
  explicit tf_drawsphere(double v) : draw(v != 0.0 && v == v) {}  // NaN counts as 0
  uint32_t apply(ifs_point& p) override;
  bool draw;
};
