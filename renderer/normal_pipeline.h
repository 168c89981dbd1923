// The normal pipeline: antialias samples of camera rays traced on the GPU in ray
// passes, shaded on the CPU, averaged, gamma-corrected and written as a PNG.
// Each sample is traced in bands of rows, so that only the picture grows with
// its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/gpu/gpu_backend.h"

// Renders the picture of the current parameters into output_file. Returns 0, the
// first non-zero result of a sample (a GPU pass failed and printed its line), or
// -1 when the picture could not be written. Every GPU step goes to `gpu`.
int render_image(const std::string& output_file, gpu_backend& gpu);

// The arrays of one band of rays: sample image (RGBA f32) and one shadow
// point per pixel of the largest band.
struct tile_buffers {
  std::vector<float> sample_image;
  std::vector<shadow_point> shadow_points;
};

// One antialias sample, traced band by band (ray_tiles.h) in the ray buffers,
// each band added to the accumulation picture once traced. Returns 0 or a
// failed pass's result.
int render_sample(gpu_backend& gpu, float* accumulation, tile_buffers& tile,
                  const float offset[2], int32_t sample_index);
