#include "renderer/gpu/opencl_ghost_pass.h"

#include <iostream>
#include <string>
#include <vector>

#include "renderer/config/bank_buffer.h"
#include "renderer/config/bank_stream.h"
#include "renderer/config/named_timers.h"
#include "renderer/gpu/gpu_error.h"
#include "renderer/gpu/gpu_slices.h"
#include "renderer/gpu/opencl_buffers.h"
#include "renderer/gpu/opencl_launch.h"
#include "renderer/gpu/opencl_setup.h"

namespace {

const char* const ghost_context = "ghostmap_work";

// Ghost rays are traced against the banks of the first pass only.
constexpr int32_t ghost_pass_number = 0;

size_t image_bytes() { return 16 * cl_buffer_set.pixel_count(); }

// The ghost input, made anew from what the host image holds now.
void upload_ghost_input(float* ghost_image) {
  cl_buffer_handles& b = cl_buffer_set;
  b.ghost_input = create_cl_buffer(b.ghost_input, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                                   image_bytes(), ghost_image);
}

}  // namespace

void create_ghost_buffers(ray_vector* directions, float* ghost_image, const float camera[4],
                          int32_t width, int32_t height) {
  cl_buffer_handles& b = cl_buffer_set;
  for (int k = 0; k < 4; ++k) b.ghost_camera[k] = camera[k];
  b.width = width;
  b.height = height;
  b.directions = create_cl_buffer(b.directions, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR,
                                  image_bytes(), directions);
  upload_ghost_input(ghost_image);
  b.ghost_output =
      create_cl_buffer(b.ghost_output, CL_MEM_WRITE_ONLY, image_bytes(), nullptr);
}

int cl_ghost_pass(float* ghost_image, int32_t slice_size) {
  cl_buffer_handles& b = cl_buffer_set;
  try {
    walk_banks(ghost_pass_number, [&](memory_manager_half& bank) {
      if (!bank_is_traceable(bank)) return;
      upload_bank_arrays(bank, true);
      // A bank without extras gets none: the handle of an earlier bank's extras
      // must not reach the kernel.
      if (extra_record_length(bank.header.flags) == 0) release_cl_buffer(b.extras, ghost_context);
      upload_ghost_input(ghost_image);
      cl_ghost_slices(ghost_image, slice_size);
    });
  } catch (const gpu_error& e) {
    std::cout << e.text() << std::endl;
    return -1;
  }
  return 0;
}

void cl_ghost_slices(float* ghost_image, int32_t slice_size) {
  const memory_manager_half& bank = *cl_buffer_set.bank;
  static const std::string timer_name = gpu_slice_timer;
  const std::vector<gpu_slice> slices =
      plan_gpu_slices(bank.cell_ends.get(), bank.cell_count, bank.sphere_count, slice_size);
  for (size_t i = 0; i < slices.size(); ++i) {
    const gpu_slice& slice = slices[i];
    timer_start(timer_name);
    cl_ghost_launch(ghost_image, slice.first_cell, slice.last_cell, slice.first_sphere,
                    slice.end_sphere);
    timer_stop(timer_name);
    // The next slice adds to what this one left.
    if (i + 1 < slices.size()) upload_ghost_input(ghost_image);
  }
}

void cl_ghost_launch(float* ghost_image, uint32_t first_cell, uint32_t last_cell,
                     uint32_t first_sphere, uint32_t end_sphere) {
  cl_buffer_handles& b = cl_buffer_set;
  const memory_manager_half& bank = *b.bank;
  const bank_header& h = bank.header;
  // Bank files carry flag bits 0 to 2 only; the kernel reads records by them.
  const uint32_t flags = h.flags & (bank_has_reflection | bank_has_radius | bank_has_color);
  const bool has_extras = extra_record_length(flags) > 0;
  cl_kernel kernel = opencl_state.ghostmap_kernel;

  auto arg = [&](cl_uint n, const auto& value) {
    set_kernel_arg(kernel, n, value, static_cast<int>(n), ghost_context);
  };
  const cl_float4 camera = {
      {b.ghost_camera[0], b.ghost_camera[1], b.ghost_camera[2], b.ghost_camera[3]}};
  const cl_float4 center = {{bank.center[0], bank.center[1], bank.center[2], bank.center[3]}};
  const cl_float4 defaults = {
      {h.default_color[0], h.default_color[1], h.default_color[2], h.default_reflection}};
  const cl_mem no_buffer = nullptr;
  arg(0, b.positions);
  arg(1, b.cells);
  arg(2, b.cell_ends);
  arg(3, has_extras ? b.extras : no_buffer);
  arg(4, camera);
  arg(5, center);
  arg(6, static_cast<cl_uint>(flags));
  arg(7, static_cast<cl_uint>(first_cell));
  arg(8, static_cast<cl_uint>(last_cell));
  arg(9, static_cast<cl_uint>(first_sphere));
  arg(10, static_cast<cl_uint>(end_sphere));
  arg(11, b.directions);
  arg(12, b.ghost_input);
  arg(13, b.ghost_output);
  arg(14, defaults);
  arg(15, static_cast<cl_float>(h.default_radius));

  cl_launch_queue queue(ghost_context);
  const size_t s = bank.sphere_count;
  void* positions = queue.map_read(b.positions, 2 * sphere_record_length(flags) * s);
  void* extras = has_extras ? queue.map_read(b.extras, 2 * extra_record_length(flags) * s) : nullptr;
  void* directions = queue.map_read(b.directions, image_bytes());
  queue.run(kernel, b.pixel_count());
  queue.read(b.ghost_output, image_bytes(), ghost_image);
  queue.unmap(b.directions, directions);
  if (has_extras) queue.unmap(b.extras, extras);
  queue.unmap(b.positions, positions);
  queue.finish();
  queue.release();
}
