// CPU shading of one light group of a ray pass: background of missed rays,
// ambient, Phong diffuse and specular light, and the reflected rays of the next pass.
#pragma once

#include <cstdint>

#include "renderer/gpu/gpu_records.h"

struct material_settings {
  float diffusion;
  float specular;
  float shininess;
  float ambience[3];  // red, green, blue
};

// Adds this group's light to the sample image (RGBA f32 per pixel). The i-th pixel
// in state ray_hit uses shadow point i, whose mask bits tell the blocked light
// samples of the group; the masks are cleared for the next group. With `first`,
// misses add their background and hits their ambient term; with `last`, hit rays
// whose reflection is at least 0.05 restart as reflected rays and all others finish.
void shade_pixels(hit_record* hits, float* sample_image, ray_vector* directions,
                  ray_vector* origins, shadow_point* shadow_points, const light_sample* lights,
                  uint32_t group_size, int32_t height, int32_t width,
                  const material_settings& material, bool first, bool last);
