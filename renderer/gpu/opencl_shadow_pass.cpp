/*
 * Runs the OpenCL shadow and background kernels on the buffers the distance pass keeps in
 * cl_buffer_set. cl_shadow_pass sorts the hit points along a space-filling curve and pads them to
 * whole work-groups. For each traceable bank of the pass, it uploads the bank, re-creates the
 * point buffer from the host copy and calls cl_shadow_slices. That launches cl_shadow_launch once
 * per slice and light, and each launch reads the points back, so masks build up across banks. The
 * background pair re-creates the hit and direction buffers and runs the background kernel once per
 * pixel.
 */
#include "renderer/gpu/opencl_shadow_pass.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

#include "renderer/config/bank_buffer.h"
#include "renderer/config/bank_stream.h"
#include "renderer/config/fatal_text.h"
#include "renderer/config/named_timers.h"
#include "renderer/gpu/gpu_error.h"
#include "renderer/gpu/gpu_slices.h"
#include "renderer/gpu/opencl_buffers.h"
#include "renderer/gpu/opencl_launch.h"
#include "renderer/gpu/opencl_setup.h"
#include "renderer/gpu/shadow_point_order.h"

namespace {

// These context words name the pass in the error lines of set_kernel_arg and the launch queue.
const char* const shadow_context = "shadow_work";
const char* const background_context = "background_work";

// Each point takes 16 bytes, as the point buffer holds it; a negative count gives 0 bytes.
size_t point_bytes(int32_t point_count) {
  return 16 * static_cast<size_t>(point_count > 0 ? point_count : 0);
}

// The kernels share work within work-groups of neighbouring work-items, whose
// size must divide the launch size: a point count with no divisor near the
// group size would give tiny work-groups. The device therefore gets the points
// padded to a whole number of groups, the padding marked as blocked for every
// light so that it costs nothing.
constexpr int32_t launch_multiple = static_cast<int32_t>(tracing_group_size);

// Host arrays of the shadow pass, kept from call to call so that their memory
// is reused.
struct shadow_pass_scratch {
  std::vector<shadow_point> padded;  // the points as the device sees them
  std::vector<uint64_t> keys;        // sort keys (high bits) with point indexes (low bits)
  std::vector<uint64_t> keys_swap;
};
shadow_pass_scratch shadow_scratch;

// Rounds up to a whole number of groups: with a multiple of 64, 100 points give 128, and 128 stay
// 128.
int32_t padded_count(int32_t point_count) {
  return (point_count + launch_multiple - 1) / launch_multiple * launch_multiple;
}

}  // namespace

// Assigning an empty set releases the vectors' storage, which clearing them would keep.
void release_shadow_scratch() { shadow_scratch = shadow_pass_scratch{}; }

int cl_shadow_pass(shadow_point* points, int32_t slice_size, int32_t point_count,
                   const light_sample* lights, int32_t light_count, int32_t pass_number) {
  // order_points_in_space needs at least one point, so an empty pass must return before it.
  if (point_count <= 0) return 0;
  cl_buffer_handles& b = cl_buffer_set;
  shadow_pass_scratch& scratch = shadow_scratch;
  std::vector<shadow_point>& padded = scratch.padded;
  const int32_t launch_count = padded_count(point_count);
  order_points_in_space(points, point_count, scratch.keys, scratch.keys_swap);
  padded.resize(static_cast<size_t>(launch_count));
  // The device sees the points in curve order; the masks go back through the same keys at the end.
  for (int32_t i = 0; i < point_count; ++i)
    padded[static_cast<size_t>(i)] = points[static_cast<uint32_t>(scratch.keys[static_cast<size_t>(i)])];
  // Every padding point has all mask bits set, so each light counts as blocked there already.
  std::fill(padded.begin() + point_count, padded.end(),
            shadow_point{0xffffffffu, {0.0f, 0.0f, 0.0f}});
  int result = 0;
  try {
    walk_banks(pass_number, [&](memory_manager_half& bank) {
      if (!bank_is_traceable(bank)) return;
      upload_bank_arrays(bank, false);
      // Starts from the masks so far, which carry the banks before.
      b.shadow_points = create_cl_buffer(b.shadow_points, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                         point_bytes(launch_count), padded.data());
      // Banks with per-sphere radii use the second kernel, which takes no default-radius argument.
      cl_kernel kernel = opencl_state.shadow_kernels[(bank.header.flags & bank_has_radius) ? 1 : 0];
      cl_shadow_slices(kernel, padded.data(), slice_size, lights, light_count, launch_count);
    });
  } catch (const gpu_error& e) {
    // Errors are printed, not raised, and the masks are still copied back below, holding whatever
    // the launches before the failure set.
    std::cout << e.text() << std::endl;
    result = -1;
  } catch (const fatal_text& e) {
    std::cout << e.what() << std::endl;
    result = -1;
  }
  // Scatters the masks back to the caller's order; the padding entries past point_count are
  // dropped.
  for (int32_t i = 0; i < point_count; ++i)
    points[static_cast<uint32_t>(scratch.keys[static_cast<size_t>(i)])].mask =
        padded[static_cast<size_t>(i)].mask;
  return result;
}

void cl_shadow_slices(cl_kernel kernel, shadow_point* points, int32_t slice_size,
                      const light_sample* lights, int32_t light_count, int32_t point_count) {
  const memory_manager_half& bank = *cl_buffer_set.bank;
  static const std::string timer_name = gpu_slice_timer;
  // A mask holds 32 bits: a larger group has no bit for its later samples.
  const int32_t lights_used = light_count < 32 ? light_count : 32;
  // Each slice covers a run of the bank's cells and spheres sized by slice_size, and every light
  // is launched over every slice.
  for (const gpu_slice& slice :
       plan_gpu_slices(bank.cell_ends.get(), bank.cell_count, bank.sphere_count, slice_size)) {
    // One timer span covers all the lights of a slice.
    timer_start(timer_name);
    for (int32_t l = 0; l < lights_used; ++l) {
      cl_float4 position;
      std::memcpy(&position, &lights[l], sizeof position);  // x, y, z and the word after
      // Light l owns mask bit 1 << l, so light 0 sets bit 0 and light 31 sets bit 31.
      cl_shadow_launch(kernel, points, slice.first_cell, slice.last_cell, slice.first_sphere,
                       slice.end_sphere, position, 1u << l, point_count);
    }
    timer_stop(timer_name);
  }
}

void cl_shadow_launch(cl_kernel kernel, shadow_point* points, uint32_t first_cell,
                      uint32_t last_cell, uint32_t first_sphere, uint32_t end_sphere,
                      const cl_float4& light_position, uint32_t mask_bit, int32_t point_count) {
  cl_buffer_handles& b = cl_buffer_set;
  const memory_manager_half& bank = *b.bank;
  const cl_float4 center = {{bank.center[0], bank.center[1], bank.center[2], bank.center[3]}};
  auto arg = [&](cl_uint n, const auto& value) { set_kernel_arg(kernel, n, value, n, shadow_context); };
  arg(0, b.positions);
  arg(1, b.cells);
  arg(2, b.cell_ends);
  arg(3, center);
  arg(4, static_cast<cl_uint>(first_cell));
  arg(5, static_cast<cl_uint>(last_cell));
  arg(6, static_cast<cl_uint>(first_sphere));
  arg(7, static_cast<cl_uint>(end_sphere));
  arg(8, light_position);
  arg(9, static_cast<cl_uint>(mask_bit));
  arg(10, b.shadow_points);
  // Argument 11 is the default radius only for banks without per-sphere radii; the groups buffer
  // then moves from argument 11 to argument 12.
  const bool has_radius = bank.header.flags & bank_has_radius;
  if (!has_radius) arg(11, static_cast<cl_float>(bank.header.default_radius));
  set_kernel_arg(kernel, has_radius ? 11 : 12, b.groups, 12, shadow_context);

  cl_launch_queue queue(shadow_context);
  // The positions buffer is mapped for reading around the run and unmapped before the points are
  // read back.
  void* positions =
      queue.map_read(b.positions, 2 * sphere_record_length(bank.header.flags) *
                                      static_cast<size_t>(bank.sphere_count));
  const size_t items = static_cast<size_t>(point_count);
  // The item count is the padded count, a whole number of groups.
  queue.run(kernel, items, tracing_local_size(kernel, items));
  queue.unmap(b.positions, positions);
  // Reading the points back on every launch lets the next bank's buffer start from the masks
  // gathered so far.
  queue.read(b.shadow_points, point_bytes(point_count), points);
  queue.release();
}

void run_cl_background(hit_record* hits, ray_vector* directions, int32_t pass_number) {
  cl_buffer_handles& b = cl_buffer_set;
  const size_t n = b.pixel_count();
  // A hit takes 48 bytes and a direction 16. The hits are copied in, while the direction buffer
  // uses the host array itself, which must stay valid during the pass.
  b.hits = create_cl_buffer(b.hits, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, 48 * n, hits);
  b.directions =
      create_cl_buffer(b.directions, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, 16 * n, directions);
  cl_background_pass(pass_number, hits);
}

void cl_background_pass(int32_t pass_number, hit_record* hits) {
  cl_buffer_handles& b = cl_buffer_set;
  cl_kernel kernel = opencl_state.background_kernel;
  const size_t n = b.pixel_count();
  set_kernel_arg(kernel, 0, b.directions, 0, background_context);
  set_kernel_arg(kernel, 1, b.hits, 1, background_context);
  set_kernel_arg(kernel, 2, static_cast<cl_uint>(pass_number), 2, background_context);
  cl_launch_queue queue(background_context);
  void* directions = queue.map_read(b.directions, 16 * n);
  queue.run(kernel, n);
  queue.unmap(b.directions, directions);
  // Only the hits come back, into the caller's array.
  queue.read(b.hits, 48 * n, hits);
  queue.finish();
  queue.release();
}
