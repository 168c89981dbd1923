/*
 * Adapts the OpenCL set-up, buffer and pass functions to the gpu_backend interface. Each method
 * forwards to a free function that works on shared global state.
 */
#include "renderer/gpu/opencl_backend.h"

#include "renderer/gpu/opencl_buffers.h"
#include "renderer/gpu/opencl_distance_pass.h"
#include "renderer/gpu/opencl_setup.h"
#include "renderer/gpu/opencl_shadow_pass.h"

opencl_session::opencl_session(const opencl_backend_settings& settings) {
  try {
    setup_opencl(settings.platform_index, settings.device_index, settings.background_kernel_file,
                 settings.anim, settings.width, settings.height);
  } catch (...) {
    release_opencl();
    throw;
  }
}

opencl_session::~opencl_session() { release_opencl(); }

// The session is the only member, so the set-up is built here and is released when the back end is
// destroyed.
opencl_backend::opencl_backend(const opencl_backend_settings& settings) : session_(settings) {}

opencl_backend::~opencl_backend() = default;

void opencl_backend::begin_sample(const sample_rays& rays) {
  // The handles are nulled without a release first, so create_cl_buffer finds no stale handle to
  // free; the previous sample's end_sample already released them.
  clear_cl_buffers();
  create_image_buffers(rays.directions, rays.hits, rays.origins, rays.width, rays.height);
}

int opencl_backend::distance_pass(const sample_rays& rays, int32_t slice_size,
                                  int32_t pass_number) {
  return cl_distmap_pass(rays.hits, slice_size, rays.directions, rays.origins, rays.width,
                         rays.height, pass_number);
}

int opencl_backend::shadow_pass(shadow_point* points, int32_t point_count,
                                const light_sample* lights, int32_t light_count,
                                int32_t slice_size, int32_t pass_number) {
  return cl_shadow_pass(points, slice_size, point_count, lights, light_count, pass_number);
}

void opencl_backend::background_pass(const sample_rays& rays, int32_t pass_number) {
  run_cl_background(rays.hits, rays.directions, pass_number);
}

void opencl_backend::end_sample() { release_cl_buffers(); }
