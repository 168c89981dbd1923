/*
 * shade_pixels walks a band's pixels in index order and adds one light group's contribution to
 * each pixel's RGBA sample. Missed rays add their stored colour on the first group and are
 * finished then, so later groups skip them. Hit rays take direct light from direct_light, plus
 * ambient on the first group, and reflective hits become new rays only on the last group. Shadow
 * points are taken one per hit pixel, in pixel order, so they must have been written in that same
 * order.
 */
#include "renderer/shading.h"

#include <algorithm>
#include <cmath>

#include "common/vector_math.h"

namespace {

// This threshold is compared with the hit's reflection, not with its accumulated weight.
constexpr float reflection_threshold = 0.05f;

// Diffuse and specular light of the unblocked samples of the group at hit point X.
vec3 direct_light(vec3 X, vec3 normal, vec3 direction, uint32_t mask, const light_sample* lights,
                  uint32_t group_size, const material_settings& m, float k, float weight,
                  vec3 color) {
  // Sums over the group's light samples, skipping those whose mask bit is set. group_size must not
  // exceed 32, the width of the mask.
  vec3 sum{0.0f, 0.0f, 0.0f};
  for (uint32_t l = 0; l < group_size; ++l) {
    if (mask & (1u << l)) continue;
    const light_sample& light = lights[l];
    vec3 to_light = vec3{light.position[0], light.position[1], light.position[2]} - X;
    float distance = length(to_light);
    vec3 e = to_light / distance;
    float t = dot(e, normal);
    // The divisor blend keeps it positive at distance 0. For distance 2, falloff 2 and intensity
    // 1, a ≈ 1 / 4 = 0.25.
    float a = light.intensity / (std::pow(distance, light.falloff) * 0.99999f + 0.00001f);
    // Diffuse light is scaled by the non-reflected share k and the ray weight; a light behind the
    // surface (t < 0) adds no diffuse.
    float q = a * (k * m.diffusion * std::max(t, 0.0f)) * weight;
    // The light direction mirrored about the normal. The specular term is its alignment with the
    // ray direction raised to the shininess, added without the surface colour.
    vec3 mirrored = e - normal * (2.0f * t);
    float h = std::pow(std::max(dot(mirrored, direction), 0.0f), m.shininess) * m.specular *
              light.intensity;
    sum.x += (q * color.x + h) * light.color[0];
    sum.y += (q * color.y + h) * light.color[1];
    sum.z += (q * color.z + h) * light.color[2];
  }
  return sum;
}

}  // namespace

void shade_pixels(hit_record* hits, float* sample_image, ray_vector* directions,
                  ray_vector* origins, shadow_point* shadow_points, const light_sample* lights,
                  uint32_t group_size, int32_t height, int32_t width,
                  const material_settings& material, bool first, bool last) {
  const size_t pixel_count = static_cast<size_t>(height) * static_cast<size_t>(width);
  // Counts only hit pixels, because shadow points exist only for those.
  size_t point_index = 0;
  for (size_t pixel = 0; pixel < pixel_count; ++pixel) {
    hit_record& hit = hits[pixel];
    float* out = sample_image + 4 * pixel;
    // A ray still waiting to be traced after the trace pass found nothing; its hit record holds
    // the background colour.
    if (hit.state == ray_to_trace) {
      if (first) {
        out[0] += hit.weight * hit.color[0];
        out[1] += hit.weight * hit.color[1];
        out[2] += hit.weight * hit.color[2];
        out[3] += hit.weight * hit.reflection;
      }
      hit.state = ray_finished;
      continue;
    }
    // Finished rays add nothing and take no shadow point.
    if (hit.state != ray_hit) continue;

    shadow_point& point = shadow_points[point_index++];
    const float weight = hit.weight;
    const float reflection = hit.reflection;
    const float k = 1.0f - reflection;
    const vec3 color{hit.color[0], hit.color[1], hit.color[2]};
    ray_vector& d = directions[pixel];
    ray_vector& o = origins[pixel];
    const vec3 direction{d.x, d.y, d.z};
    // Scaling the distance by 0.99999 puts X just short of the surface, on the side the ray came
    // from.
    const vec3 X = vec3{o.x, o.y, o.z} + direction * (hit.distance * 0.99999f);
    const vec3 to_surface = X - vec3{hit.center[0], hit.center[1], hit.center[2]};
    // The sphere normal is the unit vector from the centre to X.
    const vec3 normal = to_surface / length(to_surface);

    vec3 light = direct_light(X, normal, direction, point.mask, lights, group_size, material, k,
                              weight, color);
    if (point.mask != 0) point.mask = 0;
    if (first) {
      light.x += k * material.ambience[0] * weight * color.x;
      light.y += k * material.ambience[1] * weight * color.y;
      light.z += k * material.ambience[2] * weight * color.z;
    }
    out[0] += light.x;
    out[1] += light.y;
    out[2] += light.z;
    out[3] += 1.0f;

    // Reflections are made only after the last group, so every group shades the same ray.
    if (!last) continue;
    if (reflection >= reflection_threshold) {
      // Mirrors the ray about the normal: direction (0, -1, 0) with normal (0, 1, 0) gives (0, 1,
      // 0).
      vec3 reflected = direction - normal * (2.0f * dot(direction, normal));
      // The new origin's w keeps the hit distance, and the direction's w is 0.
      o = {X.x, X.y, X.z, hit.distance};
      d = {reflected.x, reflected.y, reflected.z, 0.0f};
      hit.state = ray_to_trace;
      hit.distance = no_hit_distance;
      // Weights multiply along bounces: reflection 0.5 at weight 0.5 gives the next ray 0.25.
      hit.weight = reflection * weight;
    } else {
      hit.state = ray_finished;
    }
  }
}
