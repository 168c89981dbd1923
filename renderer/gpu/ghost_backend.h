// The seam between the ghost pipeline and the device that accumulates its
// see-through image. The render job makes one ghost back end and hands it to
// the ghost pipeline, which calls nothing else of the GPU side. Main thread only.
#pragma once

#include <cstdint>

#include "renderer/gpu/gpu_records.h"

// The host arrays of one ghost sample: pixels row by row, top row first,
// width x height of them. Every ray starts at the camera position.
struct ghost_rays {
  ray_vector* directions = nullptr;  // unit x, y, z per pixel
  float* image = nullptr;            // RGBA f32 per pixel: the running ghost image
  float camera[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t width = 0;
  int32_t height = 0;
};

class ghost_backend {
 public:
  virtual ~ghost_backend() = default;

  // Start of a ghost sample, once the host directions are made. A failure
  // raises gpu_error (or fatal_text); end_sample is called all the same.
  virtual void begin_sample(const ghost_rays& rays) = 0;
  // Adds what every ray passes through in the banks of pass 0 to the ghost
  // image, in slices of about slice_size spheres (0: a bank at once).
  // 0, or -1 after printing the error line.
  virtual int ghost_pass(const ghost_rays& rays, int32_t slice_size) = 0;
  // End of the sample: everything begin_sample or the pass made is released.
  // Also called after a failure; a failed release raises gpu_error.
  virtual void end_sample() = 0;
};
