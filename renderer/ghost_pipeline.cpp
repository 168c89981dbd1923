#include "renderer/ghost_pipeline.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/memory_limit.h"
#include "renderer/camera.h"
#include "renderer/config/parameter_store.h"
#include "renderer/config/png_writer.h"
#include "renderer/gpu/sample_scope.h"
#include "renderer/picture_accumulation.h"
#include "renderer/render_random.h"

namespace {

// What a ghost picture holds, traced whole: on the host the accumulated picture,
// the ghost image and the camera directions, on the device the directions, the
// ghost input and the ghost output, RGBA f32 or a direction (16 bytes) per pixel
// each. A CPU device keeps its buffers in host memory too.
constexpr uint64_t ghost_host_bytes_per_pixel = 3 * 16;
constexpr uint64_t ghost_device_bytes_per_pixel = 3 * 16;
// The OpenCL runtime beside them: libraries, kernel compiler, and a worker
// thread per core with its stack and heap (about 1 GiB on a CPU device of 8
// cores). A device buffer it cannot allocate aborts the process instead of
// failing the call, so the picture is refused before that can happen.
constexpr uint64_t opencl_runtime_bytes = uint64_t{1} << 30;

// Below this largest alpha a sample shows nothing worth scaling up.
constexpr float least_ghost_alpha = 0.001f;

// The largest alpha of the image, from 0; an alpha that is not a number is passed over.
float largest_alpha(const std::vector<float>& image) {
  float m = 0.0f;
  for (size_t k = 3; k < image.size(); k += 4)
    if (image[k] > m) m = image[k];
  return m;
}

}  // namespace

uint64_t ghost_picture_memory_bytes(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return opencl_runtime_bytes;
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  return bytes_plus(bytes_for(pixels, ghost_host_bytes_per_pixel + ghost_device_bytes_per_pixel),
                    opencl_runtime_bytes);
}

std::vector<float> ghost_antialias_offsets(int32_t count) {
  if (count == 1 || count == 4) return antialias_offsets(count, 0.0f);
  std::vector<float> offsets(2 * static_cast<size_t>(std::max(count, 0)), 0.0f);
  for (int32_t k = 0; k < count; ++k) {
    offsets[2 * static_cast<size_t>(k) + 1] = ghost_offset_component();
    offsets[2 * static_cast<size_t>(k)] = ghost_offset_component();
  }
  return offsets;
}

int render_ghost_sample(ghost_backend& ghost, float* ghost_image, const float offset[2]) {
  const std::array<float, 4> p = param_float4("camera_position");
  std::array<float, 4> d = camera_view_direction(p);
  const std::array<float, 4> up = param_float4("camera_up");
  const float field_of_view = param_float("field_of_view");
  const int32_t cl_iter = param_int("cl_iter");
  const int32_t height = param_int("pic_height");
  const int32_t width = param_int("pic_width");

  std::vector<ray_vector> directions(static_cast<size_t>(width) * height);
  // A picture of its own: no tile offsets, no larger picture.
  const picture_geometry picture{width, height, 0, 0, width, height};
  camera_basis basis = make_camera_basis(d.data(), up.data(), field_of_view, width, height);
  basis.screen_distance =
      (static_cast<float>(std::min(width, height)) * 0.5f) / std::tan(field_of_view * 0.5f);
  size_t pixel = 0;
  for (int32_t row = 0; row < height; ++row)
    for (int32_t column = 0; column < width; ++column, ++pixel)
      primary_direction(basis, picture, column, row, offset[0], offset[1], directions[pixel]);

  ghost_rays rays;
  rays.directions = directions.data();
  rays.image = ghost_image;
  for (int k = 0; k < 4; ++k) rays.camera[k] = p[k];
  rays.width = width;
  rays.height = height;
  return run_in_sample(ghost, [&] { ghost.begin_sample(rays); }, [&] { return ghost.ghost_pass(rays, cl_iter); });
}

int render_ghost_image(const std::string& output_file, ghost_backend& ghost) {
  const int32_t samples = param_int("antialias");
  const float gamma = param_float("gamma");
  const int32_t height = param_int("pic_height");
  const int32_t width = param_int("pic_width");
  const size_t pixel_count = static_cast<size_t>(width) * height;

  std::vector<float> accumulation(4 * pixel_count, 0.0f);
  // Zeroed once: each sample adds to what the samples before it left.
  std::vector<float> ghost_image(4 * pixel_count, 0.0f);
  const std::vector<float> offsets = ghost_antialias_offsets(samples);

  for (int32_t i = 0; i < samples; ++i) {
    int r = render_ghost_sample(ghost, ghost_image.data(), &offsets[2 * static_cast<size_t>(i)]);
    if (r != 0) return r;
    const float m = largest_alpha(ghost_image);
    if (m > least_ghost_alpha)
      accumulate_scaled_sample(accumulation.data(), ghost_image.data(), pixel_count, 1.0f / m);
  }
  finish_opaque_picture(accumulation.data(), pixel_count, samples, gamma);
  // A picture that could not be written is a failed run (the writer said why).
  if (write_png(output_file, width, height, accumulation.data()) != 0) return -1;
  return 0;
}
