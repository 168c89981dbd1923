// The colour of rays that miss every sphere: a solid colour, a sky gradient or a
// skydome image on the CPU, or the OpenCL kernel "background" (computed by the GPU
// back end; this side only records the kind). Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "common/png_image.h"

enum : int32_t {
  background_solid = 0,
  background_gradient = 1,
  background_skydome = 2,
  background_opencl = 3,
};

struct background_settings {
  int32_t background_kind = background_solid;
  std::array<float, 4> solid_background_color = {0.0f, 0.0f, 0.0f, 0.0f};  // set for the solid kind only
  raster_image skydome_image;  // rows freed by reset and at exit

  // Solid black transparent, no image (tests; a run reads the settings once).
  void reset();
};

extern background_settings background_state;

// Reads background_type ("gradient", "skydome", "opencl", else solid, compared
// exactly), then per kind the solid colour or the skydome image named by
// background_skydome. An image that cannot be read stays not loaded.
void read_background();

// RGBA for a ray direction (need not be unit length): gradient or skydome by
// kind, the solid colour otherwise.
std::array<float, 4> background_color(const float direction[3]);
// Sky gradient by the height 2z/|d|; (0,0,0,1) for a zero or NaN direction. Not
// clamped: below the horizon the colour leaves [0, 1].
std::array<float, 4> gradient_color(const float direction[3]);
// The skydome image seen from inside, +y at the image centre; bilinear. (0,0,0,1)
// without a usable image (8-bit RGB or RGBA) or for a zero or NaN direction.
std::array<float, 4> skydome_color(const float direction[3]);
