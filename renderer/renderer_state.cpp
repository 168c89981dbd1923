/*
 * Resets every renderer global in a fixed order so a test can start as a fresh run would: host
 * state, the random streams and the band size first, then the OpenCL buffers and set-up, the
 * shadow scratch arrays and the CUDA state.
 */
#include "renderer/renderer_state.h"

#include "common/common_state.h"
#include "renderer/config/background.h"
#include "renderer/config/bank_stream.h"
#include "renderer/config/named_timers.h"
#include "renderer/gpu/cuda_passes.h"
#include "renderer/gpu/cuda_setup.h"
#include "renderer/gpu/gpu_error.h"
#include "renderer/gpu/opencl_buffers.h"
#include "renderer/gpu/opencl_setup.h"
#include "renderer/gpu/opencl_shadow_pass.h"
#include "renderer/ray_buffers.h"
#include "renderer/ray_tiles.h"
#include "renderer/render_random.h"

void reset_renderer_globals() {
  reset_common_globals();
  background_state.reset();
  banks.reset();
  timer_table.reset();
  reset_ray_buffers();
  tile_pixel_limit = default_tile_pixel_limit;
  reset_render_random();
  // Without this catch, a gpu_error would skip the OpenCL and CUDA releases below.
  try {
    release_cl_buffers();  // cl_buffer_set
  } catch (const gpu_error&) {
    clear_cl_buffers();  // a failed release leaves nothing to retry
  }
  release_opencl();  // opencl_state
  // The limit is zeroed only after the set-up it belongs to has been released.
  opencl_local_memory_limit = 0;
  release_shadow_scratch();
  reset_cuda_state();  // cuda_state and the driver binding
  release_cuda_shadow_scratch();
}
