/*
 * Keeps the single global ray_buffer_set and manages its three host arrays in 4096-byte-aligned
 * blocks. alloc_ray_buffers allocates each missing array for the requested pixel count, reusing
 * the arrays when the count is unchanged and freeing them first when it differs. reset_ray_buffers
 * and the destructor free all three and null the pointers.
 */
#include "renderer/ray_buffers.h"

#include <cstdlib>

#include "renderer/config/fatal_text.h"

ray_buffer_set ray_buffers;

namespace {

// The GPU passes hand the ray buffers to the device over host memory, which
// drivers map without a copy only when it is well aligned.
constexpr std::size_t buffer_alignment = 4096;

void* alloc_aligned(std::size_t bytes) {
  // Rounds up to a whole number of blocks, because aligned_alloc needs a size that is a multiple
  // of the alignment: 100 bytes gives 4096, and 4097 gives 8192.
  std::size_t rounded = (bytes + buffer_alignment - 1) / buffer_alignment * buffer_alignment;
  // A zero count still asks for one block, since aligned_alloc of size 0 may return null, which
  // the next line would report as out of memory.
  if (rounded == 0) rounded = buffer_alignment;
  void* p = std::aligned_alloc(buffer_alignment, rounded);
  if (p == nullptr) throw fatal_text("Out of memory");
  return p;
}

void free_all(ray_buffer_set& b) {
  std::free(b.directions);
  std::free(b.origins);
  std::free(b.hits);
  // Nulling the pointers lets alloc_ray_buffers allocate them again and makes a second free_all
  // harmless.
  b.directions = nullptr;
  b.origins = nullptr;
  b.hits = nullptr;
}

}  // namespace

ray_buffer_set::~ray_buffer_set() { free_all(*this); }

void alloc_ray_buffers(int pixel_count) {
  ray_buffer_set& b = ray_buffers;
  // A changed count frees the old arrays, so the null checks below allocate arrays of the new
  // size.
  if (pixel_count != b.pixel_count && b.pixel_count != -1) free_all(b);
  b.pixel_count = pixel_count;
  // A negative count is treated as zero and still gets one block per array.
  std::size_t n = pixel_count > 0 ? static_cast<std::size_t>(pixel_count) : 0;
  // Each array is allocated only when its pointer is null. After a throw, a later call with the
  // same count allocates only the arrays that are still missing.
  if (b.directions == nullptr)
    b.directions = static_cast<ray_vector*>(alloc_aligned(n * sizeof(ray_vector)));
  if (b.origins == nullptr)
    b.origins = static_cast<ray_vector*>(alloc_aligned(n * sizeof(ray_vector)));
  if (b.hits == nullptr) b.hits = static_cast<hit_record*>(alloc_aligned(n * sizeof(hit_record)));
}

void reset_ray_buffers() {
  free_all(ray_buffers);
  ray_buffers.pixel_count = -1;
}
