// Per-pixel records that the normal pipeline exchanges with the GPU passes and
// the CPU shading. The kernels read and write them byte for byte, so every
// layout here is fixed to the byte (little-endian, 32-bit words).
#pragma once

#include <cstddef>
#include <cstdint>

// Values of hit_record::state.
enum : std::uint32_t {
  ray_to_trace = 0,  // the ray still has to be traced
  ray_hit = 1,       // a distance kernel found a sphere
  ray_finished = 2,  // the shading has ended the ray
};

// Distance a ray gets whenever it is (re)started: "nothing hit yet".
inline constexpr float no_hit_distance = 999.0f;

// One per pixel, twelve 32-bit words.
struct hit_record {
  std::uint32_t state;   // word 0: ray_to_trace, ray_hit or ray_finished
  float distance;        // word 1: along the direction; no_hit_distance at a (re)start
  float weight;          // word 2: 1 for a primary ray, times each reflection it took
  std::uint32_t primary; // word 3: 1 once the primary rays are made; the host never reads it
  float center[3];       // words 4-6: centre of the sphere hit
  std::uint32_t kernel_word;  // word 7: written and read by the kernels only
  float color[3];        // words 8-10: colour of the sphere hit, or the background colour
  float reflection;      // word 11: reflection of the sphere hit (0..1), or background alpha
};
static_assert(sizeof(hit_record) == 48);
static_assert(offsetof(hit_record, state) == 0);
static_assert(offsetof(hit_record, distance) == 4);
static_assert(offsetof(hit_record, weight) == 8);
static_assert(offsetof(hit_record, primary) == 12);
static_assert(offsetof(hit_record, center) == 16);
static_assert(offsetof(hit_record, kernel_word) == 28);
static_assert(offsetof(hit_record, color) == 32);
static_assert(offsetof(hit_record, reflection) == 44);

// A hit point that the shadow pass tests against the light samples of one group.
struct shadow_point {
  std::uint32_t mask;  // bit i set: light sample i of the current group is blocked
  float point[3];      // x, y, z
};
static_assert(sizeof(shadow_point) == 16);
static_assert(offsetof(shadow_point, point) == 4);

// One sample of a light. The GPU passes receive the first 16 bytes as one
// four-component vector and use its first three.
struct light_sample {
  float position[3];
  float unused_w;    // never set by the host
  float intensity;   // the light's intensity divided by its sample count
  float falloff;     // exponent of the distance attenuation
  float color[3];
};
static_assert(sizeof(light_sample) == 36);
static_assert(offsetof(light_sample, intensity) == 16);
static_assert(offsetof(light_sample, falloff) == 20);
static_assert(offsetof(light_sample, color) == 24);

// A four-component ray vector as the kernels see it (float4).
struct ray_vector {
  float x, y, z, w;
};
static_assert(sizeof(ray_vector) == 16);
