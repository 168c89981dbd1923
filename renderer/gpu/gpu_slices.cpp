/*
 * Cuts a bank's spheres into consecutive launch ranges, each with the span of cells it touches.
 * There are two variants, and they differ only where a slice ends exactly at a cell boundary.
 */
#include "renderer/gpu/gpu_slices.h"

#include <algorithm>

std::vector<gpu_slice> plan_gpu_slices(const uint32_t* cell_ends, uint32_t cell_count,
                                       uint32_t sphere_count, int32_t slice_size) {
  std::vector<gpu_slice> slices;
  if (cell_count == 0 || sphere_count == 0) return slices;
  const uint32_t last = cell_count - 1;
  uint32_t b = 0;
  uint64_t s = 0;
  if (slice_size > 0 && static_cast<uint32_t>(slice_size) < sphere_count) {
    const uint64_t k = static_cast<uint32_t>(slice_size);
    uint64_t c = k;
    do {
      uint32_t l = b;
      while (l < last && cell_ends[l] <= c) ++l;
      slices.push_back({b, l, static_cast<uint32_t>(s), static_cast<uint32_t>(c)});
      b = l;
      s += k;
      c += k;
    } while (c < sphere_count);
  }
  slices.push_back({b, last, static_cast<uint32_t>(s), sphere_count});
  return slices;
}

std::vector<gpu_slice> plan_cuda_slices(const uint32_t* cell_ends, uint32_t cell_count,
                                        uint32_t sphere_count, int32_t slice_size) {
  std::vector<gpu_slice> slices;
  if (cell_count == 0 || sphere_count == 0) return slices;
  const uint32_t last = cell_count - 1;
  if (slice_size <= 0) {
    slices.push_back({0, last, 0, sphere_count});
    return slices;
  }
  // The 64-bit counters keep s + k from wrapping near the 32-bit limit.
  const uint64_t k = static_cast<uint32_t>(slice_size);
  uint32_t c = 0;
  for (uint64_t s = 0; s < sphere_count; s += k) {
    const uint64_t end = std::min<uint64_t>(sphere_count, s + k);
    uint32_t l = c;
    while (l < last && cell_ends[l] < end) ++l;
    slices.push_back({c, l, static_cast<uint32_t>(s), static_cast<uint32_t>(end)});
    c = l;
  }
  return slices;
}
