#include "renderer/normal_pipeline.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <vector>

#include "common/random.h"
#include "renderer/camera.h"
#include "renderer/colour_sources.h"
#include "renderer/config/background.h"
#include "renderer/config/parameter_store.h"
#include "renderer/config/png_writer.h"
#include "renderer/gpu/sample_scope.h"
#include "renderer/light_samples.h"
#include "renderer/picture_accumulation.h"
#include "renderer/ray_buffers.h"
#include "renderer/ray_tiles.h"
#include "renderer/render_random.h"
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

bool any_ray_to_trace(const hit_record* hits, size_t pixel_count) {
  for (size_t pixel = 0; pixel < pixel_count; ++pixel)
    if (hits[pixel].state == ray_to_trace) return true;
  return false;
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
  const size_t total = lights.size();
  for (int32_t pass = 0; pass < max_recursion; ++pass) {
    int r = gpu.distance_pass(rays, cl_iter, pass);
    if (r != 0) return r;
    const uint32_t point_count =
        make_shadow_points(hits, directions, origins, pixel_count, shadow_points);
    if (pass == 0 && first_pass != nullptr)
      first_pass->save(hits, shadow_points, pixel_count, point_count);
    for (size_t first = 0; first < total; first += light_group_size) {
      const uint32_t size =
          static_cast<uint32_t>(std::min<size_t>(first + light_group_size, total) - first);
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
    // The passes after this one could only trace rays that are left: once
    // every ray has finished they would change nothing. Without light samples
    // nothing is shaded, so every later pass would leave the picture as empty
    // as this one.
    if (total == 0 || !any_ray_to_trace(hits, pixel_count)) break;
  }
  return 0;
}

// The jitter stream moved on by `draws` draws.
uint64_t jitter_state_after(uint64_t state, uint64_t draws) {
  for (uint64_t k = 0; k < draws; ++k) state = xorshift_step(state);
  return state;
}

}  // namespace

int render_sample(gpu_backend& gpu, float* accumulation, tile_buffers& tile,
                  const float offset[2], int32_t sample_index) {
  // Everything drawn once per sample comes first, in the order of an untiled
  // sample: light jitter, then depth of field and source jitter.
  std::array<float, 4> p = param_float4("camera_position");
  std::array<float, 4> d = camera_view_direction(p);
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
  const float camera_shake = param_float("camera_shake");
  const int32_t band_rows = tile_rows(picture.width, picture.height, tile_pixel_limit);

  // The camera shake draws three values a pixel, in pixel order, for the
  // primary rays of the whole picture; the colour sources then draw again for
  // the whole picture. Band by band, the primary rays take their draws from one
  // cursor of the stream and the sources' rays from a second one that starts
  // where the whole picture's primary draws end, so every pixel gets the draws
  // of an untiled sample.
  const bool sources_draw = !colour_sources.empty() && max_recursion >= 1;
  uint64_t primary_cursor = render_random.jitter_rng_state;
  uint64_t source_cursor = primary_cursor;
  if (sources_draw && band_rows < picture.height)
    source_cursor = jitter_state_after(
        primary_cursor, 3 * static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height));

  for (int32_t first_row = 0; first_row < picture.height; first_row += band_rows) {
    picture_geometry band = picture;
    band.height = std::min(band_rows, picture.height - first_row);
    band.height_offset = picture.height_offset + first_row;
    const size_t pixel_count = static_cast<size_t>(band.width) * static_cast<size_t>(band.height);

    std::fill(tile.sample_image.begin(), tile.sample_image.begin() + 4 * pixel_count, 0.0f);
    render_random.jitter_rng_state = primary_cursor;
    make_primary_rays(basis, band, offset, p.data(), camera_shake, ray_buffers.directions,
                      ray_buffers.origins);
    primary_cursor = render_random.jitter_rng_state;
    if (band_rows >= picture.height) source_cursor = primary_cursor;
    start_primary_hits(ray_buffers.hits, pixel_count);
    const sample_rays rays{ray_buffers.directions, ray_buffers.origins, ray_buffers.hits,
                           band.width, band.height};

    const int result = run_in_sample(gpu, [&] { gpu.begin_sample(rays); }, [&] {
      first_pass_copy first_pass;
      int traced = trace_passes(gpu, rays, tile.sample_image.data(), tile.shadow_points.data(), lights,
                                material, max_recursion, cl_iter,
                                colour_sources.empty() ? nullptr : &first_pass);
      // The sources need the first pass; without one (max_recursion below 1) they have nothing to see.
      if (traced == 0 && first_pass.made) {
        // Hit points along the primary rays, made anew (with new shake draws).
        render_random.jitter_rng_state = source_cursor;
        make_primary_rays(basis, band, offset, p.data(), camera_shake, ray_buffers.directions,
                          ray_buffers.origins);
        source_cursor = render_random.jitter_rng_state;
        traced = apply_colour_sources(gpu, colour_sources, first_pass, tile.sample_image.data(), rays, cl_iter);
      }
      return traced;
    });
    if (result != 0) return result;
    accumulate_sample(accumulation + 4 * static_cast<size_t>(first_row) * band.width,
                      tile.sample_image.data(), pixel_count);
  }
  // The stream goes on after the sample's last draw, as after an untiled sample.
  render_random.jitter_rng_state = sources_draw ? source_cursor : primary_cursor;
  return 0;
}

int render_image(const std::string& output_file, gpu_backend& gpu) {
  const int32_t samples = param_int("antialias");
  const float gamma = param_float("gamma");
  const float sharpness = param_float("aa_sharpness");
  const int32_t height = param_int("pic_height");
  const int32_t width = param_int("pic_width");
  const size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const size_t band_pixels =
      static_cast<size_t>(width) * static_cast<size_t>(tile_rows(width, height, tile_pixel_limit));

  std::vector<float> accumulation(4 * pixel_count, 0.0f);
  tile_buffers tile;
  tile.sample_image.resize(4 * band_pixels);
  tile.shadow_points.resize(band_pixels);
  const std::vector<float> offsets = antialias_offsets(samples, sharpness);
  alloc_ray_buffers(static_cast<int>(band_pixels));

  for (int32_t i = 0; i < samples; ++i) {
    std::cout << "aa " << i << "\n" << std::flush;
    int r = render_sample(gpu, accumulation.data(), tile, &offsets[2 * i], i);
    if (r != 0) return r;
  }
  finish_picture(accumulation.data(), pixel_count, samples, gamma);
  // A picture that could not be written is a failed run (the writer said why).
  if (write_png(output_file, width, height, accumulation.data()) != 0) return -1;
  return 0;
}
