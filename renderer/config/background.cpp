/*
 * Chooses how missed rays are coloured from background_type and keeps that choice, plus any
 * skydome image, in the global background_state. background_color then colours a ray direction
 * from that state, so read_background must run first. read_background replaces any earlier skydome
 * image. It reports problems on stderr instead of failing, so a bad image leaves a black sky.
 * skydome_color maps a direction to a point on a disc inside the image and samples it bilinearly.
 * It checks the length of every row it reads.
 */
#include "renderer/config/background.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <string>

#include "common/vector_math.h"
#include "renderer/config/parameter_store.h"

background_settings background_state;

namespace {

// The render goes on without the image; one line on stderr says why.
void report_unreadable_skydome(const std::string& file_name) {
  struct stat status;
  std::string reason = "is not a readable PNG image";
  // stat tells a file that is missing or cannot be opened (errno gives the cause) from one that
  // exists but did not decode.
  if (stat(file_name.c_str(), &status) != 0)
    reason = std::string("cannot be opened (") + std::strerror(errno) + ")";
  std::fprintf(stderr, "Skydome image %s %s; the sky is black.\n", file_name.c_str(),
               reason.c_str());
}

}  // namespace

void background_settings::reset() {
  background_kind = background_solid;
  solid_background_color = {0.0f, 0.0f, 0.0f, 0.0f};
  // The old rows are released before the image is replaced; a default raster_image is not loaded.
  release_raster_image(skydome_image);
  skydome_image = raster_image{};
}

void read_background() {
  const std::string type = param_string("background_type");
  if (type == "gradient") {
    background_state.background_kind = background_gradient;
  } else if (type == "skydome") {
    background_state.background_kind = background_skydome;
    // The previous image is freed first, so a failed read leaves an empty, not-loaded image, never
    // the old one.
    release_raster_image(background_state.skydome_image);
    background_state.skydome_image = raster_image{};
    const std::string file_name = param_string("background_skydome");
    if (!read_png(file_name, background_state.skydome_image)) {
      report_unreadable_skydome(file_name);
    } else if (background_state.skydome_image.channels != 3 &&
               background_state.skydome_image.channels != 4) {
      std::fprintf(stderr, "Skydome image %s is not an RGB or RGBA image; the sky is black.\n",
                   file_name.c_str());
    }
  } else if (type == "opencl") {
    background_state.background_kind = background_opencl;
  } else {
    background_state.background_kind = background_solid;
    // Only this branch sets the colour; the other kinds keep whatever colour was stored before.
    background_state.solid_background_color = param_float4("background_solid_color");
  }
}

std::array<float, 4> background_color(const float direction[3]) {
  switch (background_state.background_kind) {
    case background_gradient:
      return gradient_color(direction);
    case background_skydome:
      return skydome_color(direction);
    // The opencl kind also lands here and returns the stored solid colour.
    default:
      return background_state.solid_background_color;
  }
}

std::array<float, 4> gradient_color(const float direction[3]) {
  const float length = ::length(load3(direction));
  // The negated comparison catches NaN as well as zero.
  if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f, 1.0f};
  // t is twice the sine of the elevation: 0 at the horizon, 1 at 30 degrees up, 2 straight up.
  const float t = 2.0f * direction[2] / length;
  // Above t = 1 the colour rises from black at t = 1 to the fixed tint at t = 2; alpha a + q is 1
  // for any a.
  if (t > 1.0f) {
    const float a = t - 1.0f;
    const float q = 1.0f - a;
    return {a * 0.30588236f, a * 0.19215687f, a * 0.17254902f, a + q};
  }
  // Below t = 1 the two end colours mix linearly; at t = 0.5 each channel is their mean, and for
  // negative t the weights extrapolate.
  const float q = 1.0f - t;
  return {t * 0.93333334f + q * 0.17254902f, t * 0.93333334f + q * 0.41568628f, t * 1.0f + q * 0.7607843f,
          t + q};
}

// Only 8-bit RGB or RGBA images are looked up. Cheap enough for every missed ray:
// the rows themselves are checked where they are read.
static bool usable_skydome(const raster_image& image) {
  return image.loaded && image.bit_depth == 8 && (image.channels == 3 || image.channels == 4) &&
         image.width > 0 && image.height > 0 && image.rows.size() >= static_cast<size_t>(image.height);
}

std::array<float, 4> skydome_color(const float direction[3]) {
  const raster_image& image = background_state.skydome_image;
  const float length = ::length(load3(direction));
  if (!usable_skydome(image) || !(length > 0.0f)) return {0.0f, 0.0f, 0.0f, 1.0f};

  // theta is the angle from +y: 0 straight up, pi/2 at the horizon, pi straight down.
  const float theta = std::acos(direction[1] / length);
  float phi = std::atan2(direction[2], direction[0]);
  // Only the upper hemisphere turns phi by a quarter turn.
  if (theta < 1.5707964f) phi = phi + 1.5707964f;
  const float wf = static_cast<float>(image.width);
  const float hf = static_cast<float>(image.height);
  const float s = std::sin(theta);
  // The disc radius is 0.49 of each image dimension times sin(theta), so straight up and straight
  // down both land at the centre. For width 1000, theta pi/2 and phi pi/2: u = 490 + 500 = 990.
  float u = std::sin(phi) * (s * wf * 0.49f) + wf * 0.5f;
  float v = std::cos(phi) * (s * hf * 0.49f) + hf * 0.5f;
  // Clamping to [0, size - 1] keeps ix and iy inside the image; NaN fails the >= test and becomes
  // 0.
  u = u >= 0.0f ? std::min(wf - 1.0f, u) : 0.0f;
  v = v >= 0.0f ? std::min(hf - 1.0f, v) : 0.0f;
  const int32_t ix = static_cast<int32_t>(u);
  const int32_t iy = static_cast<int32_t>(v);
  const float fx = u - static_cast<float>(ix);
  const float fy = v - static_cast<float>(iy);
  const size_t channels = static_cast<size_t>(image.channels);
  // The bottom row has no row below it, so it is not blended vertically.
  const bool blend_rows = iy + 1 < image.height;
  // A row that does not hold every pixel is never read into.
  const size_t row_bytes = static_cast<size_t>(image.width) * channels;
  // Checking both rows here lets row_color read width x channels bytes with no further bounds
  // checks.
  if (image.rows[iy].size() < row_bytes || (blend_rows && image.rows[iy + 1].size() < row_bytes))
    return {0.0f, 0.0f, 0.0f, 1.0f};

  // One row's colour at ix, blended with its right neighbour when there is one.
  auto row_color = [&](int32_t row_index, float out[3]) {
    const uint8_t* row = image.rows[row_index].data();
    const uint8_t* pixel = row + static_cast<size_t>(ix) * channels;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(pixel[c]);
    // The last column is used as is, since it has no right neighbour.
    if (ix + 1 < image.width) {
      const uint8_t* right = pixel + channels;
      for (int c = 0; c < 3; ++c) out[c] = fx * static_cast<float>(right[c]) + (1.0f - fx) * out[c];
    }
  };
  float k[3];
  row_color(iy, k);
  if (blend_rows) {
    float lower[3];
    row_color(iy + 1, lower);
    for (int c = 0; c < 3; ++c) k[c] = (1.0f - fy) * k[c] + fy * lower[c];
  }
  // k holds byte values from 0 to 255, and the factor brings 255 to 1; alpha is always 1.
  return {k[0] * 0.003921569f, k[1] * 0.003921569f, k[2] * 0.003921569f, 1.0f};
}
