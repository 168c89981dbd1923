/*
 * Turns the light parameters into light_source records, then into one antialias sample's light
 * samples, each light's samples following one another in light order.
 */
#include "renderer/light_samples.h"

#include <algorithm>

#include "renderer/config/parameter_store.h"
#include "renderer/render_random.h"

std::vector<light_source> read_light_sources() {
  // At least one light is read even when no lightsource is set, and each parameter list is asked
  // for that count.
  const uint32_t count = std::max<uint32_t>(param_count("lightsource"), 1);
  std::vector<float> values = param_float5_list("lightsource", count);
  std::vector<float> colors = param_float3_list("light_color", count);
  std::vector<diffusion_setting> jitter = param_diffusion_list("light_diffusion", count);
  std::vector<light_source> lights(count);
  for (uint32_t l = 0; l < count; ++l) {
    const float* v = &values[5 * l];
    light_source& light = lights[l];
    light = {{v[0], v[1], v[2]}, v[3], v[4], {colors[3 * l], colors[3 * l + 1], colors[3 * l + 2]},
             jitter[l].radius, jitter[l].samples};
  }
  return lights;
}

std::vector<light_sample> make_light_samples(const std::vector<light_source>& lights,
                                             int32_t sample_index) {
  size_t total = 0;
  for (const light_source& light : lights)
    if (light.sample_count > 0) total += static_cast<size_t>(light.sample_count);
  std::vector<light_sample> samples;
  samples.reserve(total);  // the render job has checked that they fit
  for (const light_source& light : lights) {
    const int32_t n = light.sample_count;
    for (int32_t j = 0; j < n; ++j) {
      light_sample s{};
      for (int k = 0; k < 3; ++k) s.position[k] = light.position[k];
      // A light's intensity is shared among its samples: intensity 2 with 4 samples gives 0.5 to
      // each.
      s.intensity = (1.0f / static_cast<float>(n)) * light.intensity;
      s.falloff = light.falloff;
      for (int k = 0; k < 3; ++k) s.color[k] = light.color[k];
      // Only each light's first sample in antialias sample 0 stays exactly at the light's
      // position.
      if (sample_index != 0 || j != 0) {
        for (int k = 0; k < 3; ++k)
          s.position[k] += static_cast<float>(gaussian_random()) * light.radius;
      }
      samples.push_back(s);
    }
  }
  return samples;
}
