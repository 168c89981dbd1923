/*
 * Keeps the one colour source and turns it into point colours. palette_color samples the loaded
 * image bilinearly at the palette coordinates, or else blends the four corner colours.
 * tf_color_palette first moves those shared coordinates halfway to its target and then samples;
 * tf_color_palette2 samples without moving them. The other transforms copy or average their own
 * fields into the point, and every apply returns 0, so the stepping goes on to the next transform.
 */
#include "generator/transforms/colour_transforms.h"

color_source_state color_source;

// Replaces the whole state: any loaded image is dropped, and the corner colours and palette
// coordinates go back to their defaults.
void reset_color_source() { color_source = color_source_state{}; }

namespace {

rgb_color corner_blend(float u, float v) {
  const corner_color_set& c = color_source.corner_colors;
  // Bilinear weights that sum to 1. At (0, 0) only color00 counts, at (1, 0) only color10, and at
  // (0.5, 0.5) each corner gives a quarter.
  const float w00 = (1.0f - u) * (1.0f - v), w01 = (1.0f - u) * v, w10 = u * (1.0f - v), w11 = v * u;
  return {w00 * c.color00.red + w01 * c.color01.red + w10 * c.color10.red + w11 * c.color11.red,
          w00 * c.color00.green + w01 * c.color01.green + w10 * c.color10.green + w11 * c.color11.green,
          w00 * c.color00.blue + w01 * c.color01.blue + w10 * c.color10.blue + w11 * c.color11.blue};
}

}  // namespace

rgb_color sample_color_image() {
  const raster_image& image = *color_source.color_image;
  const float fx = color_source.palette_uv.u * color_source.image_width;
  const float fy = color_source.palette_uv.v * color_source.image_height;
  const int32_t i = static_cast<int32_t>(fx), j = static_cast<int32_t>(fy);
  const float du = fx - static_cast<float>(i), dv = fy - static_cast<float>(j);
  // Both columns and both rows start at the last pixel, and a neighbour pair is used only when
  // both pixels exist. With width 4, u = 0.5 gives fx = 2 and columns 2 and 3, while u = 1 gives
  // fx = 4 and column 3 for both.
  int32_t x0 = image.width - 1, x1 = x0, y0 = image.height - 1, y1 = y0;
  if (i + 1 <= image.width - 1) { x0 = i; x1 = i + 1; }
  if (j + 1 <= image.height - 1) { y0 = j; y1 = j + 1; }
  const int32_t channels = image.channels;
  auto pixel = [&](int32_t x, int32_t y) {
    // Reads only the first three bytes of the pixel, so alpha is ignored, and scales each byte
    // from 0..255 to 0..1.
    const uint8_t* p = image.rows[static_cast<size_t>(y)].data() + static_cast<size_t>(channels) * x;
    return rgb_color{p[0] * 0.003921569f, p[1] * 0.003921569f, p[2] * 0.003921569f};
  };
  const rgb_color p11 = pixel(x1, y1), p10 = pixel(x1, y0), p01 = pixel(x0, y1), p00 = pixel(x0, y0);
  const float w11 = dv * du, w10 = (1.0f - dv) * du, w01 = (1.0f - du) * dv, w00 = (1.0f - du) * (1.0f - dv);
  return {w11 * p11.red + w10 * p10.red + w01 * p01.red + w00 * p00.red,
          w11 * p11.green + w10 * p10.green + w01 * p01.green + w00 * p00.green,
          w11 * p11.blue + w10 * p10.blue + w01 * p01.blue + w00 * p00.blue};
}

rgb_color palette_color() {
  // An image whose read failed stays installed without pixels; it is never sampled.
  if (color_source.color_image && color_source.color_image->loaded) return sample_color_image();
  return corner_blend(color_source.palette_uv.u, color_source.palette_uv.v);
}

int32_t load_color_image(const std::string& file_name) {
  color_source.color_image = std::make_unique<raster_image>();
  // image_width and image_height are set only after a successful load, so on -1 or 1 they keep
  // their earlier values.
  if (!read_png(file_name, *color_source.color_image)) return -1;
  if (color_source.color_image->channels == 0) {
    color_source.color_image.reset();
    return 1;
  }
  color_source.image_width = static_cast<float>(color_source.color_image->width);
  color_source.image_height = static_cast<float>(color_source.color_image->height);
  return 0;
}

uint32_t tf_color_palette::apply(ifs_point& p) {
  palette_coordinates& uv = color_source.palette_uv;
  // Moves halfway toward the target on each apply: from u = 0 with target 1 it goes to 0.5, then
  // 0.75, then 0.875.
  uv.u = (uv.u + target_u) * 0.5f;
  uv.v = (uv.v + target_v) * 0.5f;
  const rgb_color c = palette_color();
  p.red = c.red; p.green = c.green; p.blue = c.blue;
  return 0;
}

uint32_t tf_color_palette2::apply(ifs_point& p) {
  const rgb_color c = palette_color();
  p.red = c.red; p.green = c.green; p.blue = c.blue;
  return 0;
}

uint32_t tf_color_rgb::apply(ifs_point& p) {
  p.red = red; p.green = green; p.blue = blue;
  return 0;
}

uint32_t tf_sphere_size::apply(ifs_point& p) {
  // Averages with the incoming radius instead of replacing it, as tf_reflection does for
  // reflection.
  p.radius = (radius + p.radius) * 0.5f;
  return 0;
}

uint32_t tf_sphere_grow::apply(ifs_point& p) {
  p.radius = radius;
  return 0;
}

uint32_t tf_sphere_grow_max::apply(ifs_point& p) {
  p.radius = radius; p.max_radius = max_radius;
  return 0;
}

uint32_t tf_reflection::apply(ifs_point& p) {
  p.reflection = (reflection + p.reflection) * 0.5f;
  return 0;
}

uint32_t tf_drawsphere::apply(ifs_point& p) {
  p.draw = draw;
  return 0;
}
