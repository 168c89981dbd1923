/*
 * Adapts the gpu_backend interface to the CUDA passes. begin_sample sets up CUDA and, when the
 * background comes from OpenCL, that back end's sample buffers too. The distance and shadow passes
 * forward to the CUDA pass functions, and the background always goes to OpenCL. end_sample and the
 * destructor both detach the CUDA context.
 */
#include "renderer/gpu/cuda_backend.h"

#include "renderer/gpu/cuda_passes.h"
#include "renderer/gpu/cuda_setup.h"
#include "renderer/gpu/opencl_backend.h"

cuda_backend::cuda_backend(opencl_backend& opencl, bool opencl_background)
    : opencl_(opencl), opencl_background_(opencl_background) {}

// The destructor detaches as well, which covers a back end destroyed between begin_sample and
// end_sample.
cuda_backend::~cuda_backend() { detach_cuda_context(); }

void cuda_backend::begin_sample(const sample_rays& rays) {
  init_cuda();
  if (opencl_background_) opencl_.begin_sample(rays);
}

// The argument order follows cuda_distmap_pass, which takes slice_size second and the directions
// before the origins.
int cuda_backend::distance_pass(const sample_rays& rays, int32_t slice_size, int32_t pass_number) {
  return cuda_distmap_pass(rays.hits, slice_size, rays.directions, rays.origins, rays.width,
                           rays.height, pass_number);
}

int cuda_backend::shadow_pass(shadow_point* points, int32_t point_count,
                              const light_sample* lights, int32_t light_count,
                              int32_t slice_size, int32_t pass_number) {
  return cuda_shadow_pass(points, slice_size, point_count, lights, light_count, pass_number);
}

void cuda_backend::background_pass(const sample_rays& rays, int32_t pass_number) {
  // This goes to OpenCL whatever opencl_background_ says.
  opencl_.background_pass(rays, pass_number);
}

void cuda_backend::end_sample() {
  // The context goes also when the OpenCL release fails.
  struct detach_at_exit {
    ~detach_at_exit() { detach_cuda_context(); }
  } detach;
  if (opencl_background_) opencl_.end_sample();
}
