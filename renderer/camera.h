// Camera: antialias offsets, the camera basis, depth of field and primary rays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "renderer/gpu/gpu_records.h"

// A picture, possibly one tile of a larger picture of size total_width x total_height.
struct picture_geometry {
  int32_t width;
  int32_t height;
  int64_t width_offset;   // 64-bit: a band's offset adds its first row to the picture's
  int64_t height_offset;
  int32_t total_width;   // at least width
  int32_t total_height;  // at least height
};

struct camera_basis {
  float forward[4];  // viewing direction over all four components, unit length
  float right[3];    // forward x up (not normalised)
  float upward[3];   // right x forward (not normalised)
  float screen_distance;
};

// The direction the camera looks in: `camera_direction`, or when that is zero the
// way from `position` to `camera_aim_position`.
std::array<float, 4> camera_view_direction(const std::array<float, 4>& position);

camera_basis make_camera_basis(const float direction[4], const float up[4], float field_of_view,
                               int32_t total_width, int32_t total_height);

// One sub-pixel offset (x, y) per antialias sample; draws from the jitter stream
// for any count other than 1 and 4.
std::vector<float> antialias_offsets(int32_t count, float sharpness);

// Moves the camera position on the lens and aims it at the focal point (x, y, z only).
// Draws twelve jitter values when both distances exceed 1e-5, nothing otherwise.
void apply_depth_of_field(float position[4], float direction[4], float focus_distance,
                          float focus_blur);

// The ray through pixel (column, row) with the sample offset: unit x, y, z and
// the unnormalised fourth component.
void primary_direction(const camera_basis& basis, const picture_geometry& picture, int32_t column,
                       int32_t row, float offset_x, float offset_y, ray_vector& out);

// Directions and origins of every pixel in index order. Draws three jitter values
// per pixel for the camera shake (also when the shake is 0).
void make_primary_rays(const camera_basis& basis, const picture_geometry& picture,
                       const float offset[2], const float position[4], float camera_shake,
                       ray_vector* directions, ray_vector* origins);
