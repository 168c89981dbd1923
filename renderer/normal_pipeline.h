// The normal pipeline: antialias samples of camera rays traced on the GPU in ray
// passes, shaded on the CPU, averaged, gamma-corrected and written as a PNG.
#pragma once

#include <cstdint>
#include <string>

#include "renderer/gpu/gpu_backend.h"

// Renders the picture of the current parameters into output_file. Returns 0, the
// first non-zero result of a sample (a GPU pass failed and printed its line), or
// -1 when the picture could not be written. Every GPU step goes to `gpu`.
int render_image(const std::string& output_file, gpu_backend& gpu);

// One antialias sample into sample_image (RGBA f32, zeroed by the caller);
// shadow_points holds one entry per pixel. Returns 0 or a failed pass's result.
int render_sample(gpu_backend& gpu, float* sample_image, shadow_point* shadow_points,
                  const float offset[2], int32_t sample_index);
