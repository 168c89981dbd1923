// The light samples of one antialias sample: every light split into its
// light_diffusion samples, jittered by the light's radius.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/gpu/gpu_records.h"

struct light_source {
  float position[3];
  float intensity;
  float falloff;
  float color[3];
  float radius;         // jitter radius
  int32_t sample_count;  // 0 or less: the light gives no sample
};

// Reads lightsource, light_color and light_diffusion (at least one light).
std::vector<light_source> read_light_sources();

// In the first antialias sample (sample_index 0) each light keeps one sample at its
// position; every other sample is moved by three gaussian draws times the radius.
std::vector<light_sample> make_light_samples(const std::vector<light_source>& lights,
                                             int32_t sample_index);
