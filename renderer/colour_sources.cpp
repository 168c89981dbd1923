/*
 * Reads hue, saturation and value sources from the parameter store into one list, moves their
 * positions by gaussian draws, and recolours the sample image with them. apply_colour_sources
 * handles one source at a time. It runs a GPU shadow pass from the points saved by
 * first_pass_copy::save towards the source, then calls apply_hsv_source. That function walks the
 * pixels in index order beside the saved points and multiplies the RGB of each visible hit pixel
 * by hsv_colour_matrix. The saved hits and points must come from the same first pass.
 */
#include "renderer/colour_sources.h"

#include <cmath>

#include "renderer/config/parameter_store.h"
#include "renderer/render_random.h"

namespace {

// The parameters of each kind, in the order the kinds act.
struct colour_source_kind {
  const char* name;
  const char* diffusion;
  hsv_mode mode;
};
// Both read_colour_sources and jitter_colour_sources walk this table the same way, so it fixes the
// list order and the parameter names for both at once.
constexpr colour_source_kind colour_source_kinds[] = {
    {"huesource", "hue_diffusion", hue_mode},
    {"saturationsource", "saturation_diffusion", saturation_mode},
    {"valuesource", "value_diffusion", value_mode},
};

// The distance factor: 1 / (d^falloff x 0.99999 + 0.00001), at most 100000.
float distance_factor(float distance, float falloff) {
  // The 0.00001 term keeps the divisor positive at distance 0, which gives the cap of 100000. At d
  // = 1 the factor is 1; with falloff 2 at d = 10 it is 1/(99.999 + 0.00001), about 0.01.
  return 1.0f / (std::pow(distance, falloff) * 0.99999f + 0.00001f);
}

}  // namespace

std::vector<hsv_source> read_colour_sources() {
  std::vector<hsv_source> sources;
  for (const colour_source_kind& kind : colour_source_kinds) {
    // A kind without records adds nothing; each record is five floats: x, y, z, strength and
    // falloff, in hsv_source field order.
    const uint32_t count = param_count(kind.name);
    if (count == 0) continue;
    const std::vector<float> values = param_float5_list(kind.name, count);
    for (uint32_t i = 0; i < count; ++i) {
      const float* v = &values[5 * static_cast<size_t>(i)];
      sources.push_back({{v[0], v[1], v[2]}, v[3], v[4], kind.mode});
    }
  }
  return sources;
}

void jitter_colour_sources(std::vector<hsv_source>& sources) {
  // next runs across all kinds, so sources must hold exactly the entries read_colour_sources
  // built, in its order; the counts are read again here, not taken from the list.
  size_t next = 0;
  for (const colour_source_kind& kind : colour_source_kinds) {
    const uint32_t count = param_count(kind.name);
    if (count == 0) continue;
    const std::vector<float> diffusion = param_float_list(kind.diffusion, count);
    // A diffusion of 0 leaves the position unchanged, but the three draws are still taken from the
    // random stream.
    for (uint32_t i = 0; i < count; ++i, ++next)
      for (float& coordinate : sources[next].position)
        coordinate += static_cast<float>(gaussian_random()) * diffusion[i];
  }
}

const mat3& rgb_to_yuv() {
  static const mat3 m{{{0.299f, 0.587f, 0.114f},
                       {-0.14713f, -0.28886f, 0.436f},
                       {0.615f, -0.51499f, -0.10001f}}};
  return m;
}

const mat3& yuv_to_rgb() {
  static const mat3 m{{{1.0f, 0.0f, 1.13983f}, {1.0f, -0.39465f, -0.5806f}, {1.0f, 2.03211f, 0.0f}}};
  return m;
}

mat3 hsv_colour_matrix(hsv_mode mode, float k, float strength) {
  mat3 s;
  if (mode == hue_mode) {
    const float angle = k * strength;  // radians
    const float c = std::cos(angle), n = std::sin(angle);
    s = {{{1.0f, 0.0f, 0.0f}, {0.0f, c, n}, {0.0f, -n, c}}};
  } else {
    // f blends 1 and strength by k: k = 0.5 and strength 2 give f = 1.5. A k above 1 (closer than
    // distance 1) goes past strength: k = 4 gives f = 5.
    const float f = (1.0f - k) + k * strength;
    const float y = mode == value_mode ? f : 1.0f;
    s = {{{y, 0.0f, 0.0f}, {0.0f, f, 0.0f}, {0.0f, 0.0f, f}}};
  }
  // Putting S between the YUV pair makes it act on RGB: the colour goes to YUV, is changed, and
  // comes back.
  return (yuv_to_rgb() * s) * rgb_to_yuv();
}

void first_pass_copy::save(const hit_record* first_hits, const shadow_point* first_points,
                           size_t pixel_count, uint32_t count) {
  hits.assign(first_hits, first_hits + pixel_count);
  points.assign(first_points, first_points + pixel_count);
  point_count = count;
  made = true;
}

void apply_hsv_source(const hit_record* saved_hits, float* sample_image,
                      const ray_vector* directions, const ray_vector* origins,
                      shadow_point* saved_points, const float source[3], int32_t height,
                      int32_t width, hsv_mode mode, float strength, float falloff) {
  const size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const vec3 at = load3(source);
  // point advances only on hit pixels, so saved_points must hold one entry per hit in pixel order,
  // as save was given them.
  size_t point = 0;
  for (size_t pixel = 0; pixel < pixel_count; ++pixel) {
    if (saved_hits[pixel].state != ray_hit) continue;
    shadow_point& seen = saved_points[point++];
    // Clearing the mask here leaves the point ready for the next source's shadow pass.
    if (seen.mask == 1) {  // the source is hidden from this point
      seen.mask = 0;
      continue;
    }
    const ray_vector& d = directions[pixel];
    const ray_vector& o = origins[pixel];
    // Scaling the hit distance by 0.99999 places the point slightly before the surface along the
    // ray.
    const float t = saved_hits[pixel].distance * 0.99999f;
    const vec3 x{o.x + d.x * t, o.y + d.y * t, o.z + d.z * t};
    const float k = distance_factor(length(x - at), falloff);
    float* c = sample_image + 4 * pixel;
    // Only the first three floats of each four-float pixel change; the fourth is left as is.
    store3(hsv_colour_matrix(mode, k, strength) * load3(c), c);
  }
}

int apply_colour_sources(gpu_backend& gpu, const std::vector<hsv_source>& sources,
                         first_pass_copy& saved, float* sample_image, const sample_rays& rays,
                         int32_t slice_size) {
  for (const hsv_source& source : sources) {
    light_sample light{};  // the unset word and the colour stay 0
    for (int k = 0; k < 3; ++k) light.position[k] = source.position[k];
    // Only the position of the light matters here; the pass sends one light and uses pass number
    // 0.
    int r = gpu.shadow_pass(saved.points.data(), static_cast<int32_t>(saved.point_count), &light,
                            1, slice_size, 0);
    // A failing shadow pass stops the loop, and the sources applied before it stay in the image.
    if (r != 0) return r;
    apply_hsv_source(saved.hits.data(), sample_image, rays.directions, rays.origins,
                     saved.points.data(), source.position, rays.height, rays.width, source.mode,
                     source.strength, source.falloff);
  }
  return 0;
}
