// The OpenCL buffers that every OpenCL pass shares: the bank arrays of the bank
// being processed and the image buffers of the sample. Main thread only.
#pragma once

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>

#include "renderer/gpu/gpu_records.h"

class memory_manager_half;

// Buffer handles of the OpenCL passes; null when absent. Bank arrays are
// replaced per bank, the image buffers per sample (and per pass where rays change).
struct cl_buffer_handles {
  cl_mem positions = nullptr;
  cl_mem cells = nullptr;
  cl_mem cell_ends = nullptr;
  cl_mem extras = nullptr;
  cl_mem groups = nullptr;  // the bank's sphere groups, for the distance and shadow kernels
  cl_mem directions = nullptr;
  cl_mem origins = nullptr;
  cl_mem hits = nullptr;
  cl_mem shadow_points = nullptr;
  cl_mem ghost_input = nullptr;
  cl_mem ghost_output = nullptr;
  int32_t width = 0;   // image size stored by create_image_buffers (or create_ghost_buffers)
  int32_t height = 0;
  float ghost_camera[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // where every ghost ray starts
  // The bank whose arrays the bank buffers hold, while a pass processes it.
  const memory_manager_half* bank = nullptr;

  size_t pixel_count() const {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
  }
};

extern cl_buffer_handles cl_buffer_set;

// Forgets every handle (start of a sample, before anything is created).
void clear_cl_buffers();
// Releases every handle that exists; a failure raises gpu_error (context "kill").
void release_cl_buffers();
// Releases `old` when it exists (and nulls it), then creates a buffer in the
// set-up's context. Callers store the result in the handle they passed.
cl_mem create_cl_buffer(cl_mem& old, cl_mem_flags flags, size_t size, void* host);
// Releases `handle` when it exists and nulls it; a failure raises gpu_error
// (call "clReleaseMemObject", the given context word).
void release_cl_buffer(cl_mem& handle, const char* context_word);
// Stores the image size and creates the direction, origin and hit buffers from
// the host arrays (once per sample, after the primary rays are made).
void create_image_buffers(ray_vector* directions, hit_record* hits, ray_vector* origins,
                          int32_t width, int32_t height);

// Creates the positions, cells, cell ends and sphere groups (and extras when
// asked and the bank has them) from the bank's arrays, and makes it the
// current bank.
void upload_bank_arrays(const memory_manager_half& bank, bool with_extras);
