/*
 * Builds the camera's orientation and the primary rays of a picture tile. make_camera_basis turns
 * a view direction and an up vector into unit forward, right and upward axes, plus a screen
 * distance derived from the field of view. primary_direction places one pixel, shifted by a
 * sub-pixel offset from antialias_offsets, on that screen. make_primary_rays fills the direction
 * and origin arrays pixel by pixel. apply_depth_of_field then bends a single ray through a
 * jittered lens point. All randomness comes from jitter_uniform, so the order of the calls fixes
 * the sequence of draws.
 */
#include "renderer/camera.h"

#include <algorithm>
#include <cmath>

#include "common/vector_math.h"
#include "renderer/config/parameter_store.h"
#include "renderer/render_random.h"

// forward keeps all four components normalized, but right and upward come from 3D cross products
// of the first three components of forward and up.
camera_basis make_camera_basis(const float d[4], const float up[4], float field_of_view,
                               int32_t total_width, int32_t total_height) {
  camera_basis b;
  float d_length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
  for (int k = 0; k < 4; ++k) b.forward[k] = d[k] / d_length;
  float up_length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2] + up[3] * up[3]);
  const vec3 u{up[0] / up_length, up[1] / up_length, up[2] / up_length};
  const vec3 forward = load3(b.forward);
  const vec3 right = cross(forward, u);
  store3(right, b.right);
  store3(cross(right, forward), b.upward);
  float smaller = static_cast<float>(std::min(total_width, total_height));
  // Example: for a 800 by 600 picture with a field of view of pi/2 radians, the smaller side is
  // 600, tan(pi/4) is 1, and the screen distance is 300.
  b.screen_distance = (smaller / std::tan(field_of_view * 0.5f)) * 0.5f;
  return b;
}

// Returns count pairs of (x, y). A negative or zero count gives an empty vector, and a count of 1
// gives a single zero offset at the pixel centre.
std::vector<float> antialias_offsets(int32_t count, float sharpness) {
  std::vector<float> offsets(2 * static_cast<size_t>(std::max(count, 0)), 0.0f);
  if (count == 1) return offsets;
  if (count == 4) {
    // A square of four points, turned so that no two share a row or a column.
    const float corners[8] = {0.25f, 0.25f, 0.25f, -0.25f, -0.25f, -0.25f, -0.25f, 0.25f};
    for (int k = 0; k < 4; ++k) {
      float x = corners[2 * k], y = corners[2 * k + 1];
      // Every corner turns by the same angle while keeping its distance of 0.25 times sqrt 2 from
      // the centre.
      float angle = std::atan2(y, x) + 0.4642576f;
      float length = std::sqrt(x * x + y * y);
      offsets[2 * k] = std::cos(angle) * length;
      offsets[2 * k + 1] = std::sin(angle) * length;
    }
    return offsets;
  }
  // Any count other than 1 or 4 draws random pairs. The first draw goes to y and the second to x.
  for (int32_t k = 0; k < count; ++k) {
    float u1 = jitter_uniform();
    float u2 = jitter_uniform();
    offsets[2 * k] = u2 * sharpness;
    offsets[2 * k + 1] = u1 * sharpness;
  }
  return offsets;
}

void apply_depth_of_field(float p[4], float d[4], float focus_distance, float focus_blur) {
  // Does nothing when either the focus distance or the blur is within 1e-5 of zero, leaving p and
  // d untouched.
  if (!(std::fabs(focus_distance) > 1e-5f && std::fabs(focus_blur) > 1e-5f)) return;
  const vec3 position = load3(p);
  const vec3 direction = load3(d);
  const vec3 focal = position + (direction / length(direction)) * focus_distance;
  float u[12];
  for (float& value : u) value = jitter_uniform();
  // Four draws per axis, summed, approximate a bell-shaped lens.
  float jz = 0.25f * u[0] + 0.25f * u[3] + 0.25f * u[6] + 0.25f * u[9];
  float jy = 0.25f * u[1] + 0.25f * u[4] + 0.25f * u[7] + 0.25f * u[10];
  float jx = 0.25f * u[2] + 0.25f * u[5] + 0.25f * u[8] + 0.25f * u[11];
  const vec3 lens = position + vec3{jx, jy, jz} * focus_blur;
  const vec3 to_focal = focal - lens;
  const vec3 n = to_focal / length(to_focal);
  // The new origin lies focus_distance back from the focal point along the new direction, so every
  // jittered ray still meets the same focal point. Only the first three components of p and d are
  // rewritten.
  store3(focal - n * focus_distance, p);
  store3(n, d);
}

// x and y measure the pixel from the centre of the whole picture. For example, a width_offset of
// 390, column 10, an offset of 0.5 and a total width of 800 give x = 0.5. y is subtracted along
// upward, so rows run downward.
void primary_direction(const camera_basis& b, const picture_geometry& g, int32_t column,
                       int32_t row, float offset_x, float offset_y, ray_vector& out) {
  // The pixel's place in the whole picture, summed in 64 bits: an offset near the
  // end of the 32-bit range must not wrap.
  const int64_t place_x = int64_t{column} + g.width_offset;
  const int64_t place_y = int64_t{row} + g.height_offset;
  float x = (static_cast<float>(place_x) + offset_x) - static_cast<float>(g.total_width) * 0.5f;
  float y = (static_cast<float>(place_y) + offset_y) - static_cast<float>(g.total_height) * 0.5f;
  const float D = b.screen_distance;
  const vec3 e = (load3(b.forward) * D - load3(b.upward) * y) + load3(b.right) * x;
  const vec3 unit = e / length(e);
  out.x = unit.x;
  out.y = unit.y;
  out.z = unit.z;
  out.w = (D * b.forward[3] - y) + x;
}

void make_primary_rays(const camera_basis& basis, const picture_geometry& g, const float offset[2],
                       const float p[4], float camera_shake, ray_vector* directions,
                       ray_vector* origins) {
  // Each pixel draws its direction first, then z, y and x for its origin. Every origin axis moves
  // by 2 times camera_shake times its draw. Both arrays need width times height entries, filled
  // row by row.
  const float shake = 2.0f * camera_shake;
  size_t pixel = 0;
  for (int32_t row = 0; row < g.height; ++row) {
    for (int32_t column = 0; column < g.width; ++column, ++pixel) {
      primary_direction(basis, g, column, row, offset[0], offset[1], directions[pixel]);
      float sz = jitter_uniform();
      float sy = jitter_uniform();
      float sx = jitter_uniform();
      origins[pixel] = {p[0] + shake * sx, p[1] + shake * sy, p[2] + shake * sz, p[3]};
    }
  }
}

std::array<float, 4> camera_view_direction(const std::array<float, 4>& position) {
  std::array<float, 4> d = param_float4("camera_direction");
  // Only the first three components decide whether the direction is unset; in that case the camera
  // aims from position at camera_aim_position, w included.
  if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) {
    const std::array<float, 4> aim = param_float4("camera_aim_position");
    for (int k = 0; k < 4; ++k) d[k] = aim[k] - position[k];
  }
  return d;
}
