// The CUDA back end: distance and shadow passes through the CUDA driver, with
// a new context and kernel.ptx loaded for every antialias sample. The
// background kernel stays with OpenCL, so the OpenCL back end of the job is
// kept alongside.
#pragma once

#include "renderer/gpu/gpu_backend.h"

class opencl_backend;

class cuda_backend final : public gpu_backend {
 public:
  // opencl runs the background pass and outlives this back end; its sample
  // buffers are made only when opencl_background is true (background kind opencl).
  cuda_backend(opencl_backend& opencl, bool opencl_background);
  ~cuda_backend() override;
  cuda_backend(const cuda_backend&) = delete;
  cuda_backend& operator=(const cuda_backend&) = delete;

  void begin_sample(const sample_rays& rays) override;
  int distance_pass(const sample_rays& rays, int32_t slice_size, int32_t pass_number) override;
  int shadow_pass(shadow_point* points, int32_t point_count, const light_sample* lights,
                  int32_t light_count, int32_t slice_size, int32_t pass_number) override;
  void background_pass(const sample_rays& rays, int32_t pass_number) override;
  void end_sample() override;

 private:
  opencl_backend& opencl_;
  bool opencl_background_;
};
