// Colour sources: points in the scene that turn the hue, the saturation or the
// value of the surfaces they can see, with a strength that falls off with
// distance. Each acts on the sample image through a 3x3 matrix in YUV space.
#pragma once

#include <cstdint>
#include <vector>

#include "common/vector_math.h"
#include "renderer/gpu/gpu_backend.h"
#include "renderer/gpu/gpu_records.h"

enum hsv_mode : int32_t { hue_mode = 0, saturation_mode = 1, value_mode = 2 };

struct hsv_source {
  float position[3];
  float strength;
  float falloff;  // exponent of the distance
  hsv_mode mode;
};

// Every hue source, then every saturation source, then every value source, each
// kind in the order of its records (huesource, saturationsource, valuesource).
std::vector<hsv_source> read_colour_sources();

// Moves every source by three gaussian draws (x, then y, then z), each times
// the hue_diffusion, saturation_diffusion or value_diffusion entry of the same
// index. Sources in the order read_colour_sources gives them.
void jitter_colour_sources(std::vector<hsv_source>& sources);

// The analog YUV pair of BT.601.
const mat3& rgb_to_yuv();
const mat3& yuv_to_rgb();

// The matrix that a source of the given mode applies to an RGB colour, for the
// distance factor k: YUV-to-RGB x S x RGB-to-YUV, S turning U and V by the
// angle k x strength (hue) or scaling U and V (saturation) or all three
// (value) by (1 - k) + k x strength.
mat3 hsv_colour_matrix(hsv_mode mode, float k, float strength);

// The first pass of a sample as the colour sources see it: copies of the hit
// records and of the shadow points (one per hit, in pixel order).
struct first_pass_copy {
  std::vector<hit_record> hits;
  std::vector<shadow_point> points;
  uint32_t point_count = 0;
  bool made = false;  // no copy without a first pass

  // Copies the records of the first pass (pixel_count hits, point_count points).
  void save(const hit_record* hits, const shadow_point* points, size_t pixel_count,
            uint32_t point_count);
};

// Changes the colour of every pixel that was hit in the first pass and whose
// saved point can see the source (mask bit 0 clear). Masks that are set are
// cleared for the next source. The hit points are taken along the directions
// and origins given.
void apply_hsv_source(const hit_record* saved_hits, float* sample_image,
                      const ray_vector* directions, const ray_vector* origins,
                      shadow_point* saved_points, const float source[3], int32_t height,
                      int32_t width, hsv_mode mode, float strength, float falloff);

// For each source in order: a shadow pass from the saved points towards it
// (banks of pass 0), then apply_hsv_source. rays holds the primary rays made
// anew for the sources. 0, or the first non-zero result of a shadow pass.
int apply_colour_sources(gpu_backend& gpu, const std::vector<hsv_source>& sources,
                         first_pass_copy& saved, float* sample_image, const sample_rays& rays,
                         int32_t slice_size);
