#include "renderer/gpu/opencl_distance_pass.h"

#include <iostream>

#include "renderer/config/bank_buffer.h"
#include "renderer/config/bank_stream.h"
#include "renderer/config/named_timers.h"
#include "renderer/gpu/gpu_error.h"
#include "renderer/gpu/gpu_slices.h"
#include "renderer/gpu/opencl_buffers.h"
#include "renderer/gpu/opencl_launch.h"
#include "renderer/gpu/opencl_setup.h"

namespace {

const char* const distmap_context = "distmap_work";

// Halves per sphere record and per extra record of a bank.
uint32_t position_halves(const memory_manager_half& bank) {
  return sphere_record_length(bank.header.flags);
}
uint32_t extra_halves(const memory_manager_half& bank) {
  return extra_record_length(bank.header.flags);
}

}  // namespace

int cl_distmap_pass(hit_record* hits, int32_t slice_size, ray_vector* directions,
                    ray_vector* origins, int32_t width, int32_t height, int32_t pass_number) {
  cl_buffer_handles& b = cl_buffer_set;
  b.width = width;
  b.height = height;
  try {
    // The shading rewrites the rays in host memory between passes; buffers made
    // now take exactly what the host holds.
    const size_t n = b.pixel_count();
    b.directions = create_cl_buffer(b.directions, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR,
                                    16 * n, directions);
    b.origins =
        create_cl_buffer(b.origins, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, 16 * n, origins);
    walk_banks(pass_number, [&](memory_manager_half& bank) {
      if (!bank_is_traceable(bank)) return;
      upload_bank_arrays(bank, true);
      b.hits = create_cl_buffer(b.hits, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                48 * b.pixel_count(), hits);
      // Bank files carry flag bits 0 to 2 only; higher bits pick nothing.
      cl_distmap_slices(opencl_state.distmap_kernels[bank.header.flags & 7u], hits, slice_size);
    });
  } catch (const gpu_error& e) {
    std::cout << e.text() << std::endl;
    return -1;
  }
  return 0;
}

void cl_distmap_slices(cl_kernel kernel, hit_record* hits, int32_t slice_size) {
  const memory_manager_half& bank = *cl_buffer_set.bank;
  static const std::string timer_name = gpu_slice_timer;
  for (const gpu_slice& slice :
       plan_gpu_slices(bank.cell_ends.get(), bank.cell_count, bank.sphere_count, slice_size)) {
    timer_start(timer_name);
    cl_distmap_launch(kernel, hits, slice.first_cell, slice.last_cell, slice.first_sphere,
                      slice.end_sphere);
    timer_stop(timer_name);
  }
}

void cl_distmap_launch(cl_kernel kernel, hit_record* hits, uint32_t first_cell,
                       uint32_t last_cell, uint32_t first_sphere, uint32_t end_sphere) {
  cl_buffer_handles& b = cl_buffer_set;
  const memory_manager_half& bank = *b.bank;
  const bank_header& h = bank.header;
  const bool has_reflection = h.flags & bank_has_reflection;
  const bool has_radius = h.flags & bank_has_radius;
  const bool has_color = h.flags & bank_has_color;
  const bool has_extras = has_reflection || has_color;
  const size_t n = b.pixel_count();

  // Arguments a variant does not take are skipped; errors still name the
  // argument's number in the full table.
  cl_uint index = 0;
  auto arg = [&](int number, const auto& value) {
    set_kernel_arg(kernel, index++, value, number, distmap_context);
  };
  const cl_float4 center = {{bank.center[0], bank.center[1], bank.center[2], bank.center[3]}};
  arg(0, b.positions);
  arg(1, b.cells);
  arg(2, b.cell_ends);
  if (has_extras) arg(3, b.extras);
  arg(4, b.origins);
  arg(5, center);
  arg(6, static_cast<cl_uint>(first_cell));
  arg(7, static_cast<cl_uint>(last_cell));
  arg(8, static_cast<cl_uint>(first_sphere));
  arg(9, static_cast<cl_uint>(end_sphere));
  arg(10, b.directions);
  arg(11, b.hits);
  if (!(has_reflection && has_color)) {
    const cl_float4 defaults = {{h.default_color[0], h.default_color[1], h.default_color[2],
                                 h.default_reflection}};
    arg(12, defaults);
  }
  if (!has_radius) arg(13, static_cast<cl_float>(h.default_radius));
  arg(14, b.groups);

  cl_launch_queue queue(distmap_context);
  const size_t s = bank.sphere_count;
  const bool map_extras = extra_halves(bank) > 0;
  void* positions = queue.map_read(b.positions, 2 * position_halves(bank) * s);
  void* extras = map_extras ? queue.map_read(b.extras, 2 * extra_halves(bank) * s) : nullptr;
  void* origins = queue.map_read(b.origins, 16 * n);
  void* directions = queue.map_read(b.directions, 16 * n);
  queue.run(kernel, n, tracing_local_size(kernel, n));
  queue.unmap(b.directions, directions, "clEnqueueUnmaprdObject");
  queue.unmap(b.origins, origins);
  if (map_extras) queue.unmap(b.extras, extras);
  queue.unmap(b.positions, positions);
  queue.read(b.hits, 48 * n, hits);
  queue.finish();
  queue.release();
}
