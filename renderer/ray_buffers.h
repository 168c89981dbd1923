// The host ray buffers of the normal pipeline, allocated for the GPU passes.
#pragma once

#include "renderer/gpu/gpu_records.h"

// The ray buffers of the normal pipeline: pixels row by row, top row first,
// pixel index = row * width + column. Lent to the GPU passes and the shading.
struct ray_buffer_set {
  ray_vector* directions = nullptr;  // x, y, z unit length; w as the camera sets it
  ray_vector* origins = nullptr;
  hit_record* hits = nullptr;
  int pixel_count = -1;  // the count the buffers were made for; -1 before the first call

  ray_buffer_set() = default;
  ray_buffer_set(const ray_buffer_set&) = delete;
  ray_buffer_set& operator=(const ray_buffer_set&) = delete;
  ~ray_buffer_set();
};

extern ray_buffer_set ray_buffers;

// Makes the three buffers hold pixel_count pixels. Buffers made for another
// count are freed first; buffers of the same count are kept as they are.
// Raises the fatal text "Out of memory" when an allocation fails.
void alloc_ray_buffers(int pixel_count);

// Frees the three buffers and forgets the count (tests; the process end does the same).
void reset_ray_buffers();
