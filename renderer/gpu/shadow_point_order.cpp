#include "renderer/gpu/shadow_point_order.h"

#include <algorithm>

namespace {

// Spreads the low 10 bits of v to every third bit.
uint64_t spread_bits(uint32_t v) {
  uint64_t x = v & 1023u;
  x = (x | (x << 16)) & 0x30000ffull;
  x = (x | (x << 8)) & 0x300f00full;
  x = (x | (x << 4)) & 0x30c30c3ull;
  x = (x | (x << 2)) & 0x9249249ull;
  return x;
}

}  // namespace

// Puts the points in the order of a space-filling curve through their
// bounding box, so that each block of the kernels holds points close
// together, whose segments to a light share the cells they cross.
// keys[i] gets the index of the i-th point in that order in its low 32 bits.
void order_points_in_space(const shadow_point* points, int32_t count,
                           std::vector<uint64_t>& keys, std::vector<uint64_t>& swap) {
  float lo[3] = {points[0].point[0], points[0].point[1], points[0].point[2]};
  float hi[3] = {lo[0], lo[1], lo[2]};
  for (int32_t i = 1; i < count; ++i)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], points[i].point[a]);
      hi[a] = std::max(hi[a], points[i].point[a]);
    }
  float scale[3];
  for (int a = 0; a < 3; ++a) scale[a] = hi[a] > lo[a] ? 1023.0f / (hi[a] - lo[a]) : 0.0f;
  keys.resize(static_cast<size_t>(count));
  swap.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    uint32_t cell[3];
    for (int a = 0; a < 3; ++a) {
      float f = (points[i].point[a] - lo[a]) * scale[a];
      cell[a] = f >= 0.0f && f <= 1023.0f ? static_cast<uint32_t>(f) : 0u;  // NaN gives 0
    }
    uint64_t code = spread_bits(cell[0]) << 2 | spread_bits(cell[1]) << 1 | spread_bits(cell[2]);
    keys[static_cast<size_t>(i)] = code << 32 | static_cast<uint32_t>(i);
  }
  // Least significant digit first, 10 bits at a time, over the 30-bit codes.
  for (int shift = 32; shift < 62; shift += 10) {
    size_t counts[1025] = {};
    for (uint64_t k : keys) ++counts[((k >> shift) & 1023u) + 1];
    for (int d = 0; d < 1024; ++d) counts[d + 1] += counts[d];
    for (uint64_t k : keys) swap[counts[(k >> shift) & 1023u]++] = k;
    keys.swap(swap);
  }
}
