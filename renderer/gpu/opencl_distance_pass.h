// The OpenCL buffers that every OpenCL pass shares, and the distance pass: the
// nearest sphere hit of every pixel's ray over all banks of one ray pass, run
// bank by bank in GPU slices. Main thread only.
#pragma once

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>

#include "renderer/ray_buffers.h"

class memory_manager_half;

// Buffer handles of the OpenCL passes; null when absent. Bank arrays are
// replaced per bank, the image buffers per sample (and per pass where rays change).
struct cl_buffer_handles {
  cl_mem positions = nullptr;
  cl_mem cells = nullptr;
  cl_mem cell_ends = nullptr;
  cl_mem extras = nullptr;
  cl_mem directions = nullptr;
  cl_mem origins = nullptr;
  cl_mem hits = nullptr;
  cl_mem shadow_points = nullptr;
  cl_mem ghost_input = nullptr;
  cl_mem ghost_output = nullptr;
  int32_t width = 0;   // image size stored by create_image_buffers
  int32_t height = 0;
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
// Stores the image size and creates the direction, origin and hit buffers from
// the host arrays (once per sample, after the primary rays are made).
void create_image_buffers(ray_vector* directions, hit_record* hits, ray_vector* origins,
                          int32_t width, int32_t height);

// Distance pass over every bank of pass_number; the host hit records hold the
// nearest hits afterwards. 0, or -1 after printing the GPU error line.
// The direction and origin buffers are made anew from the host arrays, since
// the shading rewrites the rays between passes.
int cl_distmap_pass(hit_record* hits, int32_t slice_size, ray_vector* directions,
                    ray_vector* origins, int32_t width, int32_t height, int32_t pass_number);
// The slices of the current bank, one launch each, timed as "GPU slice".
void cl_distmap_slices(cl_kernel kernel, hit_record* hits, int32_t slice_size);
// One launch over the current bank's cells first..last and spheres [first, end).
void cl_distmap_launch(cl_kernel kernel, hit_record* hits, uint32_t first_cell,
                       uint32_t last_cell, uint32_t first_sphere, uint32_t end_sphere);

// Creates the positions, cells and cell ends (and extras when asked and the
// bank has them) from the bank's arrays, and makes it the current bank.
void upload_bank_arrays(const memory_manager_half& bank, bool with_extras);
// Whether a loaded bank can be traced: it needs cells as well as spheres.
bool bank_is_traceable(const memory_manager_half& bank);

// Name under which every launch is timed.
inline constexpr const char* gpu_slice_timer = "GPU slice";
