#include "renderer/normal_pipeline.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <vector>

#include "renderer/camera.h"
#include "renderer/colour_sources.h"
#include "renderer/config/background.h"
#include "renderer/config/parameter_store.h"
#include "renderer/config/png_writer.h"
#include "renderer/light_samples.h"
#include "renderer/picture_accumulation.h"
#include "renderer/ray_buffers.h"
#include "renderer/shading.h"

namespace {

constexpr uint32_t light_group_size = 32;  // one bit of a shadow mask per sample

picture_geometry read_picture_geometry() {
  picture_geometry g;
  g.height = param_int("pic_height");
  g.width = param_int("pic_width");
  g.height_offset = param_int("pic_height_offset");
  g.width_offset = param_int("pic_width_offset");
  g.total_height = std::max(param_int("pic_height_total"), g.height);
  g.total_width = std::max(param_int("pic_width_total"), g.width);
  return g;
}

material_settings read_material() {
  material_settings m;
  const float ambience = param_float("material_ambience");
  if (ambience == 0.0f) {
    m.ambience[0] = param_float("material_ambience_red");
    m.ambience[1] = param_float("material_ambience_green");
    m.ambience[2] = param_float("material_ambience_blue");
  } else {
    m.ambience[0] = m.ambience[1] = m.ambience[2] = ambience;
  }
  m.diffusion = param_float("material_diffusion");
  m.specular = param_float("material_specular");
  m.shininess = param_float("material_shininess");
  return m;
}

void start_primary_hits(hit_record* hits, size_t pixel_count) {
  for (size_t pixel = 0; pixel < pixel_count; ++pixel) {
    hits[pixel] = hit_record{};
    hits[pixel].state = ray_to_trace;
    hits[pixel].distance = no_hit_distance;
    hits[pixel].weight = 1.0f;
    hits[pixel].primary = 1;
  }
}

// The hit points of this pass in pixel order, pulled back a little towards the
// ray's origin so that they do not shadow themselves. Returns their count.
uint32_t make_shadow_points(const hit_record* hits, const ray_vector* directions,
                            const ray_vector* origins, size_t pixel_count, shadow_point* points) {
  uint32_t count = 0;
  for (size_t pixel = 0; pixel < pixel_count; ++pixel) {
    if (hits[pixel].state != ray_hit) continue;
    const float t = hits[pixel].distance;
    const ray_vector& d = directions[pixel];
    const ray_vector& o = origins[pixel];
    points[count++] = {
        0, {o.x + (t * d.x) * 0.99999f, o.y + (t * d.y) * 0.99999f, o.z + (t * d.z) * 0.99999f}};
  }
  return count;
}

// Background colour of every ray of this pass that missed (and still carries weight).
void cpu_background(hit_record* hits, const ray_vector* directions, size_t pixel_count,
                    int32_t pass_number) {
  for (size_t pixel = 0; pixel < pixel_count; ++pixel) {
    hit_record& hit = hits[pixel];
    if (hit.state != ray_to_trace || hit.weight <= 0.0f) continue;
    const float direction[3] = {directions[pixel].x, directions[pixel].y, directions[pixel].z};
    const std::array<float, 4> c = background_color(direction);
    hit.color[0] = c[0];
    hit.color[1] = c[1];
    hit.color[2] = c[2];
    hit.reflection = pass_number > 0 ? 1.0f : c[3];
  }
}

// The ray passes of one sample after the primary rays were made. With
// first_pass, the hits and shadow points of pass 0 are copied there.
int trace_passes(gpu_backend& gpu, const sample_rays& rays, float* sample_image,
                 shadow_point* shadow_points, const std::vector<light_sample>& lights,
                 const material_settings& material, int32_t max_recursion, int32_t cl_iter,
                 first_pass_copy* first_pass) {
  const size_t pixel_count = static_cast<size_t>(rays.width) * rays.height;
  hit_record* hits = rays.hits;
  ray_vector* directions = rays.directions;
  ray_vector* origins = rays.origins;
  const uint32_t total = static_cast<uint32_t>(lights.size());
  for (int32_t pass = 0; pass < max_recursion; ++pass) {
    int r = gpu.distance_pass(rays, cl_iter, pass);
    if (r != 0) return r;
    const uint32_t point_count =
        make_shadow_points(hits, directions, origins, pixel_count, shadow_points);
    if (pass == 0 && first_pass != nullptr)
      first_pass->save(hits, shadow_points, pixel_count, point_count);
    for (uint32_t first = 0; first < total; first += light_group_size) {
      const uint32_t size = std::min(first + light_group_size, total) - first;
      r = gpu.shadow_pass(shadow_points, static_cast<int32_t>(point_count), &lights[first],
                          static_cast<int32_t>(size), cl_iter, pass);
      if (r != 0) return r;
      if (first == 0) {
        if (background_state.background_kind == background_opencl)
          gpu.background_pass(rays, pass);
        else
          cpu_background(hits, directions, pixel_count, pass);
      }
      shade_pixels(hits, sample_image, directions, origins, shadow_points, &lights[first], size,
                   rays.height, rays.width, material, first == 0,
                   first + light_group_size >= total);
    }
  }
  return 0;
}

}  // namespace

int render_sample(gpu_backend& gpu, float* sample_image, shadow_point* shadow_points,
                  const float offset[2], int32_t sample_index) {
  std::array<float, 4> p = param_float4("camera_position");
  std::array<float, 4> d = param_float4("camera_direction");
  if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) {
    const std::array<float, 4> aim = param_float4("camera_aim_position");
    for (int k = 0; k < 4; ++k) d[k] = aim[k] - p[k];
  }
  const std::array<float, 4> up = param_float4("camera_up");
  const float field_of_view = param_float("field_of_view");
  const material_settings material = read_material();
  const int32_t max_recursion = param_int("max_recursion");

  const std::vector<light_source> light_sources = read_light_sources();
  const int32_t cl_iter = param_int("cl_iter");
  const std::vector<light_sample> lights = make_light_samples(light_sources, sample_index);
  std::vector<hsv_source> colour_sources = read_colour_sources();

  if (sample_index > 0) {
    apply_depth_of_field(p.data(), d.data(), param_float("focus_distance"),
                         param_float("focus_blur"));
    jitter_colour_sources(colour_sources);
  }

  const picture_geometry picture = read_picture_geometry();
  const camera_basis basis = make_camera_basis(d.data(), up.data(), field_of_view,
                                               picture.total_width, picture.total_height);
  const size_t pixel_count = static_cast<size_t>(picture.width) * picture.height;
  make_primary_rays(basis, picture, offset, p.data(), param_float("camera_shake"),
                    ray_buffers.directions, ray_buffers.origins);
  start_primary_hits(ray_buffers.hits, pixel_count);
  const sample_rays rays{ray_buffers.directions, ray_buffers.origins, ray_buffers.hits,
                         picture.width, picture.height};

  int result;
  try {
    gpu.begin_sample(rays);
    first_pass_copy first_pass;
    result = trace_passes(gpu, rays, sample_image, shadow_points, lights, material, max_recursion,
                          cl_iter, colour_sources.empty() ? nullptr : &first_pass);
    // The sources need the first pass; without one (max_recursion below 1) they have nothing to see.
    if (result == 0 && first_pass.made) {
      // Hit points along the primary rays, made anew (with new shake draws).
      make_primary_rays(basis, picture, offset, p.data(), param_float("camera_shake"),
                        ray_buffers.directions, ray_buffers.origins);
      result = apply_colour_sources(gpu, colour_sources, first_pass, sample_image, rays, cl_iter);
    }
  } catch (...) {
    // The error goes on to main; the sample's device resources must not outlive it.
    try {
      gpu.end_sample();
    } catch (...) {
    }
    throw;
  }
  gpu.end_sample();
  return result;
}

int render_image(const std::string& output_file, gpu_backend& gpu) {
  const int32_t samples = param_int("antialias");
  const float gamma = param_float("gamma");
  const float sharpness = param_float("aa_sharpness");
  const int32_t height = param_int("pic_height");
  const int32_t width = param_int("pic_width");
  const size_t pixel_count = static_cast<size_t>(width) * height;

  std::vector<float> accumulation(4 * pixel_count, 0.0f);
  std::vector<float> sample_image(4 * pixel_count);
  std::vector<shadow_point> shadow_points(pixel_count);
  const std::vector<float> offsets = antialias_offsets(samples, sharpness);
  alloc_ray_buffers(static_cast<int>(pixel_count));

  for (int32_t i = 0; i < samples; ++i) {
    std::fill(sample_image.begin(), sample_image.end(), 0.0f);
    std::cout << "aa " << i << "\n" << std::flush;
    int r = render_sample(gpu, sample_image.data(), shadow_points.data(), &offsets[2 * i], i);
    if (r != 0) return r;
    accumulate_sample(accumulation.data(), sample_image.data(), pixel_count);
  }
  finish_picture(accumulation.data(), pixel_count, samples, gamma);
  // A picture that could not be written is a failed run (the writer said why).
  if (write_png(output_file, width, height, accumulation.data()) != 0) return -1;
  return 0;
}
