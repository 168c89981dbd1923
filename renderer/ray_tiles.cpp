#include "renderer/ray_tiles.h"

#include <algorithm>

#include "common/memory_limit.h"

size_t tile_pixel_limit = default_tile_pixel_limit;

namespace {

// The accumulated picture: RGBA f32.
constexpr uint64_t picture_bytes_per_pixel = 16;
// One ray of a band on the host: direction, origin and hit record (80), sample
// image (16) and shadow point (16); and on the device the copies the passes
// make of the hit record (48) and of the direction and origin (32).
constexpr uint64_t working_bytes_per_ray = 80 + 16 + 16 + 48 + 32;

}  // namespace

int32_t tile_rows(int32_t width, int32_t height, size_t pixel_limit) {
  if (width <= 0 || height <= 0) return std::max(height, 0);
  size_t rows = pixel_limit / static_cast<size_t>(width);
  if (rows >= 8) rows -= rows % 8;
  rows = std::clamp<size_t>(rows, 1, static_cast<size_t>(height));
  return static_cast<int32_t>(rows);
}

uint64_t picture_memory_bytes(int32_t width, int32_t height, size_t pixel_limit) {
  if (width <= 0 || height <= 0) return 0;
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  const uint64_t band = uint64_t(width) * uint64_t(tile_rows(width, height, pixel_limit));
  const uint64_t picture = bytes_for(pixels, picture_bytes_per_pixel);
  const uint64_t working = bytes_for(band, working_bytes_per_ray);
  return picture > UINT64_MAX - working ? UINT64_MAX : picture + working;
}
