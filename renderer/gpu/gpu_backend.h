// The seam between the normal pipeline and the device that traces its rays.
// The render job makes one back end and hands it to the pipeline, which calls
// nothing else of the GPU side. Main thread only.
#pragma once

#include <cstdint>

#include "renderer/gpu/gpu_records.h"

// The host ray buffers of one band of an antialias sample (the whole picture,
// or a band of its rows): pixels row by row, top row first, width x height of
// them. The back end may keep device copies of them
// from begin_sample to end_sample; the shading rewrites the host rays between
// passes.
struct sample_rays {
  ray_vector* directions = nullptr;
  ray_vector* origins = nullptr;
  hit_record* hits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

class gpu_backend {
 public:
  virtual ~gpu_backend() = default;

  // Start of an antialias sample's band of rays, once the host buffers hold its
  // primary rays (a "sample" below is one such band).
  // A failure raises gpu_error (or fatal_text); end_sample is called all the same.
  virtual void begin_sample(const sample_rays& rays) = 0;
  // Nearest sphere hit of every ray over the banks of pass_number, into the host
  // hit records. Banks are traced in slices of about slice_size spheres (0: a
  // bank at once). 0, or -1 after printing the error line.
  virtual int distance_pass(const sample_rays& rays, int32_t slice_size,
                            int32_t pass_number) = 0;
  // For every point and light sample l of the group (at most 32), sets bit l of
  // the point's mask when a sphere of a bank of pass_number blocks the way to
  // the light; bits already set stay set. 0, or -1 after printing the error line.
  virtual int shadow_pass(shadow_point* points, int32_t point_count, const light_sample* lights,
                          int32_t light_count, int32_t slice_size, int32_t pass_number) = 0;
  // The background kernel over every pixel (background type "opencl"): colours
  // and reflections of the rays that missed. A failure raises gpu_error.
  virtual void background_pass(const sample_rays& rays, int32_t pass_number) = 0;
  // End of the sample: everything begin_sample or the passes made is released.
  // Also called after a failure; a failed release raises gpu_error.
  virtual void end_sample() = 0;
};
