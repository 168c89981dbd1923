// The OpenCL ghost back end: the OpenCL set-up for the job's lifetime, the
// ghost buffers for a sample's, and the OpenCL ghost pass.
#pragma once

#include <cstdint>

#include "renderer/gpu/ghost_backend.h"
#include "renderer/gpu/opencl_backend.h"

class opencl_ghost_backend final : public ghost_backend {
 public:
  // Builds the program and its kernels; raises gpu_error (or fatal_text) on
  // failure, with everything made so far released.
  explicit opencl_ghost_backend(const opencl_backend_settings& settings);
  ~opencl_ghost_backend() override;
  opencl_ghost_backend(const opencl_ghost_backend&) = delete;
  opencl_ghost_backend& operator=(const opencl_ghost_backend&) = delete;

  void begin_sample(const ghost_rays& rays) override;
  int ghost_pass(const ghost_rays& rays, int32_t slice_size) override;
  void end_sample() override;

 private:
  opencl_session session_;
};
