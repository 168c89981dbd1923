// The OpenCL back end: the OpenCL set-up for the job's lifetime, the OpenCL
// buffer set for a sample's, and the OpenCL passes.
#pragma once

#include <cstdint>
#include <string>

#include "renderer/gpu/gpu_backend.h"

// What the OpenCL set-up needs; the render job reads it from the parameters.
struct opencl_backend_settings {
  int32_t platform_index = 0;
  int32_t device_index = 0;
  std::string background_kernel_file;  // empty: no background kernel
  int32_t anim = 0;                    // frame number
  int32_t width = 0;                   // picture size, for the program's build options
  int32_t height = 0;
};

// The OpenCL set-up (program, kernels, queue) held for the job: made by the
// constructor, which releases what it made when it fails, and released by the
// destructor. Both OpenCL back ends hold one.
class opencl_session {
 public:
  explicit opencl_session(const opencl_backend_settings& settings);
  ~opencl_session();
  opencl_session(const opencl_session&) = delete;
  opencl_session& operator=(const opencl_session&) = delete;
};

class opencl_backend final : public gpu_backend {
 public:
  // Builds the program and its kernels; raises gpu_error (or fatal_text) on
  // failure, with everything made so far released.
  explicit opencl_backend(const opencl_backend_settings& settings);
  ~opencl_backend() override;
  opencl_backend(const opencl_backend&) = delete;
  opencl_backend& operator=(const opencl_backend&) = delete;

  void begin_sample(const sample_rays& rays) override;
  int distance_pass(const sample_rays& rays, int32_t slice_size, int32_t pass_number) override;
  int shadow_pass(shadow_point* points, int32_t point_count, const light_sample* lights,
                  int32_t light_count, int32_t slice_size, int32_t pass_number) override;
  void background_pass(const sample_rays& rays, int32_t pass_number) override;
  void end_sample() override;

 private:
  opencl_session session_;
};
