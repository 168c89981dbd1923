#include "renderer/gpu/opencl_ghost_backend.h"

#include "renderer/gpu/opencl_buffers.h"
#include "renderer/gpu/opencl_ghost_pass.h"

opencl_ghost_backend::opencl_ghost_backend(const opencl_backend_settings& settings) : session_(settings) {}

opencl_ghost_backend::~opencl_ghost_backend() = default;

void opencl_ghost_backend::begin_sample(const ghost_rays& rays) {
  clear_cl_buffers();
  create_ghost_buffers(rays.directions, rays.image, rays.camera, rays.width, rays.height);
}

int opencl_ghost_backend::ghost_pass(const ghost_rays& rays, int32_t slice_size) {
  return cl_ghost_pass(rays.image, slice_size);
}

void opencl_ghost_backend::end_sample() { release_cl_buffers(); }
