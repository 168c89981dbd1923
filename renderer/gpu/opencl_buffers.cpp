/*
 * Holds the one global set of OpenCL buffer handles and creates and releases those buffers. Each
 * handle is nulled the moment its buffer goes, so no path releases a buffer twice.
 */
#include "renderer/gpu/opencl_buffers.h"

#include "renderer/config/bank_buffer.h"
#include "renderer/gpu/opencl_setup.h"

cl_buffer_handles cl_buffer_set;

void clear_cl_buffers() {
  cl_buffer_handles& b = cl_buffer_set;
  // Nothing is released here, and the stored width, height and ghost camera stay as they were.
  b.positions = b.cells = b.cell_ends = b.extras = b.groups = nullptr;
  b.directions = b.origins = b.hits = nullptr;
  b.shadow_points = b.ghost_input = b.ghost_output = nullptr;
  b.bank = nullptr;
}

void release_cl_buffers() {
  cl_buffer_handles& b = cl_buffer_set;
  cl_int combined = CL_SUCCESS;
  for (cl_mem* handle : {&b.positions, &b.cells, &b.cell_ends, &b.extras, &b.groups, &b.directions,
                         &b.origins, &b.hits, &b.shadow_points, &b.ghost_input, &b.ghost_output}) {
    // A failing release does not stop the loop: every handle is still tried and nulled. One report
    // follows, with the failing codes OR-ed together.
    if (*handle != nullptr) combined |= clReleaseMemObject(*handle);
    *handle = nullptr;
  }
  b.bank = nullptr;
  if (combined != CL_SUCCESS) report_cl_error(combined, "kill", "clReleaseMemObject");
}

cl_mem create_cl_buffer(cl_mem& old, cl_mem_flags flags, size_t size, void* host) {
  if (old != nullptr) {
    // Forgotten at once: should the new buffer fail, the end of the sample
    // must not release this one a second time.
    cl_mem released = old;
    old = nullptr;
    cl_int code = clReleaseMemObject(released);
    if (code != CL_SUCCESS) report_cl_error(code, "create_buffer", "clReleaseMemObject");
  }
  cl_int code = CL_SUCCESS;
  cl_mem buffer = clCreateBuffer(opencl_state.context, flags, size, host, &code);
  // A failure raises through report_cl_error, so the return is reached only with a created buffer.
  if (code != CL_SUCCESS) report_cl_error(code, "create_buffer", "clCreateBuffer");
  return buffer;
}

void release_cl_buffer(cl_mem& handle, const char* context_word) {
  if (handle == nullptr) return;
  cl_mem released = handle;
  handle = nullptr;
  cl_int code = clReleaseMemObject(released);
  if (code != CL_SUCCESS) report_cl_error(code, context_word, "clReleaseMemObject");
}

void create_image_buffers(ray_vector* directions, hit_record* hits, ray_vector* origins,
                          int32_t width, int32_t height) {
  cl_buffer_handles& b = cl_buffer_set;
  b.width = width;
  b.height = height;
  // pixel_count is 0 when either size is not positive. Example: 640 x 480 gives n = 307200, so
  // 4915200 bytes for each ray buffer and 14745600 bytes for the hits.
  const size_t n = b.pixel_count();
  // Each handle is set as soon as its buffer exists, so a failure part way
  // leaves nothing that release_cl_buffers would miss.
  b.directions = create_cl_buffer(b.directions, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR,
                                  16 * n, directions);
  b.origins = create_cl_buffer(b.origins, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, 16 * n, origins);
  // The hits are copied when the buffer is created, unlike the ray buffers, which are built on the
  // host arrays. Later host writes to the hits therefore do not reach this buffer.
  b.hits = create_cl_buffer(b.hits, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, 48 * n, hits);
}

void upload_bank_arrays(const memory_manager_half& bank, bool with_extras) {
  cl_buffer_handles& b = cl_buffer_set;
  const size_t s = bank.sphere_count;
  const size_t c = bank.cell_count;
  // The bank is recorded before any buffer is made; release_cl_buffers clears it again.
  b.bank = &bank;
  b.positions = create_cl_buffer(b.positions, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR,
                                 2 * sphere_record_length(bank.header.flags) * s, bank.spheres.get());
  b.cells = create_cl_buffer(b.cells, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, 8 * c,
                             bank.cells.get());
  b.cell_ends = create_cl_buffer(b.cell_ends, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, 4 * c,
                                 bank.cell_ends.get());
  b.groups = create_cl_buffer(b.groups, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, bank.groups.bytes(),
                             const_cast<uint32_t*>(bank.groups.data()));
  if (with_extras && extra_record_length(bank.header.flags) > 0)
    b.extras = create_cl_buffer(b.extras, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR,
                                2 * extra_record_length(bank.header.flags) * s, bank.extras.get());
}
